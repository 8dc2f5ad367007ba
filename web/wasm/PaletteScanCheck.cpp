// The SIMD128 palette search against the straightforward scan, built with
// SIMD128 and run under Node: palettes of every indexed depth, coarse ones
// full of ties and duplicates, the corners of the cube, and fine random ones,
// each against random colours in batches that leave every remainder.
// Prints "N passed, N failed" and exits 1 on any difference.

#include <cstdio>
#include <random>
#include <vector>

#include "bmp/NearestPaletteIndex.h"

namespace {

using quindle::BitmapImage;
using quindle::ColorQuad;
using quindle::MakeColor;
using quindle::PaletteScan;
using quindle::PaletteSearch;

}  // namespace

int main() {
  if (!quindle::ProcessorRuns(PaletteScan::Simd128) ||
      quindle::FastestPaletteScan() != PaletteScan::Simd128) {
    std::puts("the SIMD128 scan is not built in\n0 passed, 1 failed");
    return 1;
  }
  std::mt19937 random(2718);
  const auto byte = [&] { return static_cast<std::uint8_t>(random()); };
  int passed = 0;
  int failed = 0;
  for (const int depth : {1, 4, 8}) {
    BitmapImage image;
    image.SetDepth(depth);
    for (int round = 0; round < 120; ++round) {
      const int kind = round % 3;
      for (int i = 0; i < image.PaletteSize(); ++i) {
        ColorQuad entry = MakeColor(byte(), byte(), byte(), byte());
        if (kind == 0) entry = MakeColor(byte() & 0xC0, byte() & 0xC0, byte() & 0xC0);
        if (kind == 1) entry = MakeColor(byte() & 1 ? 255 : 0, byte() & 1 ? 255 : 0, byte() & 1 ? 255 : 0);
        if (kind == 2 && i > 0 && byte() % 4 == 0) entry = image.PaletteEntry(static_cast<int>(random() % static_cast<unsigned>(i)));
        image.SetPaletteEntry(i, entry);
      }
      std::vector<ColorQuad> colors;
      for (int n = 0; n < 1 + 37 * (round % 7); ++n) colors.push_back(MakeColor(byte(), byte(), byte(), byte()));
      // Exact matches for every entry too.
      for (const ColorQuad entry : image.Palette()) colors.push_back(entry);
      const PaletteSearch simd(image, PaletteScan::Simd128);
      std::vector<std::uint8_t> batch(colors.size());
      simd.NearestMany(colors.data(), colors.size(), batch.data());
      bool same = simd.Scan() == PaletteScan::Simd128;
      for (std::size_t k = 0; k < colors.size(); ++k) {
        const std::uint8_t expected = quindle::NearestPaletteIndex(image, colors[k]);
        same = same && batch[k] == expected && simd.Nearest(colors[k]) == expected;
      }
      if (same) {
        ++passed;
      } else {
        ++failed;
        std::printf("depth %d, round %d: the SIMD128 scan differs\n", depth, round);
      }
    }
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
