// The packed brightness pass against the channel tables it must equal, for
// every form this processor runs.
#include "export/BrightnessMap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iostream>
#include <limits>
#include <random>
#include <vector>

#include "bmp/PixelCodec.h"
#include "export/ChannelBrightness.h"

namespace quindle {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr BrightnessForm kAllForms[] = {BrightnessForm::Portable, BrightnessForm::Sse2,
                                        BrightnessForm::Avx2, BrightnessForm::Avx512, BrightnessForm::Neon};

std::vector<BrightnessForm> RunnableForms() {
  std::vector<BrightnessForm> forms;
  for (const BrightnessForm form : kAllForms) {
    if (ProcessorRuns(form)) forms.push_back(form);
  }
  return forms;
}

// Every percentage from -300 to 300, and the extremes where the factors and
// products are largest.
std::vector<std::int32_t> PercentSweep() {
  std::vector<std::int32_t> sweep;
  for (std::int32_t p = -300; p <= 300; ++p) sweep.push_back(p);
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  for (const std::int32_t p : {kMin, kMin + 1, -2000000000, -25600, 1000, 25500, 25600, 25601,
                               1000000, 2000000000, kMax - 1, kMax}) {
    sweep.push_back(p);
  }
  return sweep;
}

Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// What the tables make of packed pixels: blue, green, red through their
// tables, a fourth byte kept.
Bytes ByTables(const ChannelTables& tables, Bytes bytes, std::size_t bytesPerPixel) {
  for (std::size_t k = 0; k + bytesPerPixel <= bytes.size(); k += bytesPerPixel) {
    bytes[k] = tables.blue[bytes[k]];
    bytes[k + 1] = tables.green[bytes[k + 1]];
    bytes[k + 2] = tables.red[bytes[k + 2]];
  }
  return bytes;
}

TEST(BrightnessMap, ProcessorRunsTheFastestForm) {
  EXPECT_TRUE(ProcessorRuns(BrightnessForm::Portable));
  EXPECT_TRUE(ProcessorRuns(FastestBrightnessForm()));
  EXPECT_EQ(BrightnessMap(120, 100, 80).Form(), FastestBrightnessForm());
#if defined(__x86_64__)
  EXPECT_TRUE(ProcessorRuns(BrightnessForm::Sse2));
#endif
#if defined(__aarch64__)
  // Every 64-bit ARM processor Linux runs on has Advanced SIMD.
  EXPECT_EQ(FastestBrightnessForm(), BrightnessForm::Neon);
#endif
  // Which forms the other tests prove here.
  for (const BrightnessForm form : kAllForms) {
    std::cout << "[          ] " << Describe(form)
              << (ProcessorRuns(form) ? ": runs\n" : ": not on this processor\n");
  }
}

// Every component value in every channel, at every percentage of the sweep
// in every channel, 3- and 4-byte pixels: the tables' bytes, alpha kept.
TEST(BrightnessMap, EqualsTheTablesForEveryValueAndPercentage) {
  // Pixel i holds i, i + 85 and i + 170 (mod 256) in blue, green and red,
  // and a fourth byte that no factor may touch.
  Bytes three;
  Bytes four;
  for (unsigned i = 0; i < 256; ++i) {
    const auto blue = static_cast<std::uint8_t>(i);
    const auto green = static_cast<std::uint8_t>(i + 85);
    const auto red = static_cast<std::uint8_t>(i + 170);
    three.insert(three.end(), {blue, green, red});
    four.insert(four.end(), {blue, green, red, static_cast<std::uint8_t>(255 - i)});
  }
  const std::vector<std::int32_t> sweep = PercentSweep();
  for (const BrightnessForm form : RunnableForms()) {
    SCOPED_TRACE(Describe(form));
    for (std::size_t s = 0; s < sweep.size(); ++s) {
      // Each channel meets every percentage, next to different ones.
      const std::int32_t red = sweep[s];
      const std::int32_t green = sweep[(s + 1) % sweep.size()];
      const std::int32_t blue = sweep[(s + sweep.size() - 1) % sweep.size()];
      const BrightnessMap map(red, green, blue, form);
      ASSERT_EQ(map.Form(), form);
      const ChannelTables tables = MakeBrightnessTables(red, green, blue);
      for (const std::size_t bytesPerPixel : {std::size_t{3}, std::size_t{4}}) {
        const Bytes& input = bytesPerPixel == 3 ? three : four;
        Bytes mapped = input;
        map.MapPacked(mapped.data(), 256, static_cast<std::int32_t>(bytesPerPixel));
        ASSERT_EQ(mapped, ByTables(tables, input, bytesPerPixel))
            << "percentages " << red << ", " << green << ", " << blue << "; " << bytesPerPixel
            << " bytes per pixel";
      }
    }
  }
}

// Every length up to a few vector groups, from every start within a
// 64-byte line: the pixels given change as the tables say, the bytes around
// them not at all.
TEST(BrightnessMap, OddLengthsAndStartsTouchOnlyTheirPixels) {
  constexpr std::size_t kGuard = 80;
  const ChannelTables tables = MakeBrightnessTables(250, 7, 101);
  for (const BrightnessForm form : RunnableForms()) {
    SCOPED_TRACE(Describe(form));
    const BrightnessMap map(250, 7, 101, form);
    for (const std::size_t bytesPerPixel : {std::size_t{3}, std::size_t{4}}) {
      for (std::size_t count = 0; count <= 200; ++count) {
        for (std::size_t start = 0; start < 64; start += count % 7 + 1) {
          const Bytes input = RandomBytes(start + count * bytesPerPixel + kGuard,
                                          static_cast<std::uint32_t>(count * 64 + start));
          Bytes mapped = input;
          map.MapPacked(mapped.data() + start, static_cast<std::int32_t>(count),
                        static_cast<std::int32_t>(bytesPerPixel));
          const Bytes pixels(input.begin() + static_cast<std::ptrdiff_t>(start),
                             input.end() - static_cast<std::ptrdiff_t>(kGuard));
          Bytes expected = input;
          const Bytes adjusted = ByTables(tables, pixels, bytesPerPixel);
          std::copy(adjusted.begin(), adjusted.end(), expected.begin() + static_cast<std::ptrdiff_t>(start));
          ASSERT_EQ(mapped, expected) << count << " pixels of " << bytesPerPixel << " bytes from byte " << start;
        }
      }
    }
  }
}

// A pixel map that is only a map: the codec takes it pixel by pixel.
struct PixelByPixel {
  ChannelTables tables;
  ColorQuad operator()(const ColorQuad& pixel) const { return tables(pixel); }
};

// The codec's packed route (16-bit words through decoded spans, 24- and
// 32-bit bytes in place) gives the bytes of its pixel-by-pixel route.
TEST(BrightnessMap, CodecPackedRouteEqualsPixelByPixel) {
  const ChannelMasks fiveFiveFive{};
  const ChannelMasks scattered{0x8421, 0x0F00, 0x003E};
  struct Case {
    std::int32_t depth;
    ChannelMasks masks;
  };
  const Case cases[] = {{16, fiveFiveFive}, {16, kFiveSixFiveMasks}, {16, scattered}, {24, {}}, {32, {}}};
  std::vector<ColorQuad> span(5000);
  for (const BrightnessForm form : RunnableForms()) {
    SCOPED_TRACE(Describe(form));
    for (const auto& [red, green, blue] : {std::array{120, 100, 80}, std::array{0, 255, -7},
                                           std::array{2147483647, 30, 108}}) {
      const BrightnessMap packed(red, green, blue, form);
      const PixelByPixel plain{MakeBrightnessTables(red, green, blue)};
      for (const Case& c : cases) {
        const PixelCodec codec(c.depth, {}, c.masks);
        for (const std::int32_t count : {1, 2, 15, 17, 63, 65, 4096, 4999}) {
          const Bytes input = RandomBytes(static_cast<std::size_t>(count) * 4 + 4,
                                          static_cast<std::uint32_t>(count + c.depth));
          Bytes viaPacked = input;
          Bytes viaPixels = input;
          codec.MapInPlace(viaPacked.data(), count, packed, span.data());
          codec.MapInPlace(viaPixels.data(), count, plain, span.data());
          ASSERT_EQ(viaPacked, viaPixels) << "depth " << c.depth << ", " << count << " pixels";
        }
      }
    }
  }
}

}  // namespace
}  // namespace quindle
