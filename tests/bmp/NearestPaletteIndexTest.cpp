#include "bmp/NearestPaletteIndex.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <vector>

namespace quindle {
namespace {

constexpr PaletteScan kAllScans[] = {PaletteScan::Portable, PaletteScan::Avx2, PaletteScan::Avx2Vnni,
                                     PaletteScan::Avx512, PaletteScan::Avx512Vnni, PaletteScan::Neon};

// The scans this processor runs; each is proven on its own.
std::vector<PaletteScan> RunnableScans() {
  std::vector<PaletteScan> scans;
  for (const PaletteScan scan : kAllScans) {
    if (ProcessorRuns(scan)) scans.push_back(scan);
  }
  return scans;
}

// The straightforward scan: a strictly smaller distance wins, stop at 0.
std::uint8_t ReferenceScan(const BitmapImage& image, ColorQuad color) {
  int best = 999999;
  int result = 0;
  for (int i = 0; i < image.PaletteSize(); ++i) {
    const ColorQuad entry = image.PaletteEntry(i);
    const int db = entry.blue - color.blue;
    const int dg = entry.green - color.green;
    const int dr = entry.red - color.red;
    const int d = db * db + dg * dg + dr * dr;
    if (d < best) {
      best = d;
      result = i;
    }
    if (best == 0) break;
  }
  return static_cast<std::uint8_t>(result);
}

// Every scan this processor runs, one colour at a time and in one batch
// whose length is no multiple of the scans' groups of pixels.
void ExpectEveryScanGives(const BitmapImage& image, const std::vector<ColorQuad>& colors,
                          const std::vector<std::uint8_t>& expected) {
  for (const PaletteScan scan : RunnableScans()) {
    SCOPED_TRACE(Describe(scan));
    const PaletteSearch search(image, scan);
    ASSERT_EQ(search.Scan(), scan);
    std::vector<std::uint8_t> batch(colors.size(), 0xEE);
    search.NearestMany(colors.data(), colors.size(), batch.data());
    for (std::size_t k = 0; k < colors.size(); ++k) {
      ASSERT_EQ(batch[k], expected[k]) << "colour " << k;
      ASSERT_EQ(search.Nearest(colors[k]), expected[k]) << "colour " << k;
    }
  }
}

TEST(PaletteSearch, ProcessorRunsTheFastestScan) {
  EXPECT_TRUE(ProcessorRuns(PaletteScan::Portable));
  EXPECT_TRUE(ProcessorRuns(FastestPaletteScan()));
  EXPECT_EQ(PaletteSearch(BitmapImage()).Scan(), FastestPaletteScan());
#if defined(__aarch64__)
  // Every 64-bit ARM processor Linux runs on has Advanced SIMD.
  EXPECT_EQ(FastestPaletteScan(), PaletteScan::Neon);
#endif
  // Which scans the other tests prove here.
  for (const PaletteScan scan : kAllScans) {
    std::cout << "[          ] " << Describe(scan) << (ProcessorRuns(scan) ? ": runs\n" : ": not on this processor\n");
  }
}

TEST(PaletteSearch, TiesExactMatchesAndEdges) {
  struct Case {
    const char* name;
    int depth;
    std::vector<std::pair<int, ColorQuad>> entries;  // over the standard palette
    ColorQuad color;
    std::uint8_t expected;
  };
  const Case cases[] = {
      {"grey 127 is nearer black", 1, {}, MakeColor(127, 127, 127), 0},
      {"grey 128 is nearer white", 1, {}, MakeColor(128, 128, 128), 1},
      {"equal distance: lower index", 1, {{0, MakeColor(10, 0, 0)}, {1, MakeColor(0, 10, 0)}}, MakeColor(0, 0, 0), 0},
      {"alpha takes no part", 8, {{3, MakeColor(11, 22, 33, 0)}, {7, MakeColor(11, 22, 33, 5)}},
       MakeColor(11, 22, 33, 99), 3},
      {"exact match beats a lower near one", 8, {{0, MakeColor(11, 22, 34)}, {200, MakeColor(11, 22, 33)}},
       MakeColor(11, 22, 33), 200},
      {"last entry of a full palette", 8, {{255, MakeColor(1, 2, 3)}}, MakeColor(1, 2, 3), 255},
      {"last entry of sixteen", 4, {{15, MakeColor(1, 2, 3)}}, MakeColor(1, 2, 3), 15},
      {"white against white", 8, {{0, MakeColor(0, 0, 0)}, {9, MakeColor(255, 255, 255)}},
       MakeColor(255, 255, 255), 9},
      {"black against white and black", 8, {{0, MakeColor(255, 255, 255)}, {9, MakeColor(0, 0, 0)}},
       MakeColor(0, 0, 0), 9},
      {"no palette", 24, {}, MakeColor(1, 2, 3), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapImage image;
    image.SetDepth(c.depth);
    for (const auto& [index, entry] : c.entries) ASSERT_TRUE(image.SetPaletteEntry(index, entry));
    ASSERT_EQ(NearestPaletteIndex(image, c.color), c.expected);
    // Without a palette the reference would scan 2^24 fallback entries.
    if (image.HasPalette()) {
      ASSERT_EQ(ReferenceScan(image, c.color), c.expected);
    }
    ExpectEveryScanGives(image, {c.color}, {c.expected});
    // And in every lane of the batch scans (groups of 64, 24, 16 and 8 and a
    // remainder), the extremes of their sums included.
    ExpectEveryScanGives(image, std::vector<ColorQuad>(93, c.color), std::vector<std::uint8_t>(93, c.expected));
  }
}

// Palettes of every kind against random colours: coarse ones where ties
// and duplicates are everywhere, the extremes, and fine ones with copies of
// earlier entries and pairs at equal distance from a colour that is tested.
TEST(PaletteSearch, MatchesTheStraightforwardScan) {
  std::mt19937 random(12345);
  const auto byte = [&] { return static_cast<std::uint8_t>(random()); };
  const auto below = [&](int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); };
  const auto randomColor = [&](std::uint8_t mask) {
    return MakeColor(byte() & mask, byte() & mask, byte() & mask, byte());
  };
  for (const int depth : {1, 4, 8}) {
    BitmapImage image;
    image.SetDepth(depth);
    const int size = image.PaletteSize();
    for (int round = 0; round < 90; ++round) {
      SCOPED_TRACE(::testing::Message() << "depth " << depth << ", round " << round);
      // Batches of 37 to 201 colours: whole groups of vectors, single
      // vectors and a remainder, in turn.
      std::vector<ColorQuad> colors;
      for (int n = 0; n < 37 + 41 * (round % 5); ++n) colors.push_back(randomColor(0xFF));
      const int kind = round % 3;
      for (int i = 0; i < size; ++i) {
        ColorQuad entry = randomColor(kind == 0 ? 0xC0 : 0xFF);
        if (kind == 1) entry = MakeColor(byte() & 1 ? 255 : 0, byte() & 1 ? 255 : 0, byte() & 1 ? 255 : 0);
        if (kind == 2 && i > 0 && byte() % 4 == 0) entry = image.PaletteEntry(below(i));
        image.SetPaletteEntry(i, entry);
      }
      if (kind == 2 && size > 2) {
        // Two entries one step either side of a colour in green: a tie.
        const ColorQuad centre = MakeColor(byte(), static_cast<std::uint8_t>(1 + byte() % 254), byte());
        const int low = below(size);
        const int high = below(size);
        image.SetPaletteEntry(low, MakeColor(centre.red, static_cast<std::uint8_t>(centre.green - 1), centre.blue));
        image.SetPaletteEntry(high, MakeColor(centre.red, static_cast<std::uint8_t>(centre.green + 1), centre.blue));
        colors.push_back(centre);
      }
      std::vector<std::uint8_t> expected;
      for (const ColorQuad color : colors) {
        expected.push_back(ReferenceScan(image, color));
        ASSERT_EQ(NearestPaletteIndex(image, color), expected.back());
      }
      ExpectEveryScanGives(image, colors, expected);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace quindle
