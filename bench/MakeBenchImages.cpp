// Writes the benchmark inputs: a smooth, noisy picture of the given size at
// 24, 32 and 16 bits, and at 8 bits on a palette of 256 colours spread over the
// colour cube.
//
//   make_bench_images FOLDER [WIDTH HEIGHT]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bmp/BmpWriter.h"
#include "image/BitmapImage.h"

namespace {

using quindle::BitmapImage;
using quindle::ColorQuad;

// Clamps before narrowing, so noise that pushes a value to -5 gives 0 and 300 gives 255 instead of
// wrapping; fractions are truncated.
std::uint8_t Channel(double value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
}

// The fixed seed 2026 makes the same picture on every run: smooth waves over the image with noise
// of up to 12 either way on each channel.
void Paint(BitmapImage& image, std::int32_t width, std::int32_t height) {
  image.SetDimensions(width, height);
  std::mt19937 random(2026);
  std::uniform_int_distribution<int> noise(-12, 12);
  for (std::int32_t x = 0; x < width; ++x) {
    for (std::int32_t y = 0; y < height; ++y) {
      const double u = static_cast<double>(x) / width;
      const double v = static_cast<double>(y) / height;
      // The fourth byte is x + y wrapped to eight bits, for example 300 becomes 44.
      image.PixelAt(x, y) = ColorQuad{
          Channel(128 + 100 * std::sin(6 * u + 2 * v) + noise(random)),
          Channel(255 * v * (1 - u) + 60 * std::cos(9 * u) + noise(random)),
          Channel(255 * u + 40 * std::sin(13 * v) + noise(random)),
          static_cast<std::uint8_t>(x + y)};
    }
  }
}

// 256 pseudo-random entries from seed 7 fill a whole 8-bit palette.
void SpreadPalette(BitmapImage& image) {
  std::mt19937 random(7);
  for (std::int32_t i = 0; i < 256; ++i) {
    image.SetPaletteEntry(i, ColorQuad{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                       static_cast<std::uint8_t>(random()), 0});
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: %s FOLDER [WIDTH HEIGHT]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // Without size arguments the picture is 6000 by 4000; atoi gives 0 for text that is not a
  // number.
  const std::int32_t width = argc == 4 ? std::atoi(argv[2]) : 6000;
  const std::int32_t height = argc == 4 ? std::atoi(argv[3]) : 4000;
  std::filesystem::create_directories(folder);
  BitmapImage image;
  Paint(image, width, height);
  // The same pixels are saved at 24, 32, 16 and then 8 bits; through the && each save runs only
  // while all earlier ones succeeded.
  bool ok = quindle::Save(image, (folder / "input-24.bmp").c_str());
  image.SetDepth(32);
  ok = ok && quindle::Save(image, (folder / "input-32.bmp").c_str());
  image.SetDepth(16);
  ok = ok && quindle::Save(image, (folder / "input-16.bmp").c_str());
  // The palette is filled after the switch to 8 bits and before the last save.
  image.SetDepth(8);
  SpreadPalette(image);
  ok = ok && quindle::Save(image, (folder / "input-8.bmp").c_str());
  if (!ok) {
    std::fprintf(stderr, "cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
