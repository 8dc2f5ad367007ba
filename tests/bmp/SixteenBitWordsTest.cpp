// 16-bit words mapped through tables of each channel's levels, every form
// this processor runs against the decoder's own reading of each word.
#include "bmp/SixteenBitWords.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <vector>

#include "bmp/LittleEndian.h"
#include "bmp/SixteenBitPixels.h"

namespace quindle {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr WordForm kAllForms[] = {WordForm::Portable, WordForm::Avx2, WordForm::Avx512, WordForm::Neon};

std::vector<WordForm> RunnableForms() {
  std::vector<WordForm> forms;
  for (const WordForm form : kAllForms) {
    if (ProcessorRuns(form)) forms.push_back(form);
  }
  return forms;
}

FiveSixFiveTables RandomTables(std::uint32_t seed) {
  std::mt19937 random(seed);
  FiveSixFiveTables tables;
  for (std::size_t level = 0; level < 32; ++level) {
    tables.red[level] = static_cast<std::uint32_t>(random() & 0x1Fu) << 11;
    tables.green[level] = static_cast<std::uint32_t>(random() & 0x3Fu) << 5;
    tables.blue[level] = static_cast<std::uint32_t>(random() & 0x1Fu);
  }
  return tables;
}

// The word the decoder's channels name in the tables.
std::uint16_t Expected(const SixteenBitDecoder& decoder, const FiveSixFiveTables& tables,
                       std::uint16_t word) {
  ColorQuad pixel;
  decoder.Apply(word, pixel);
  return static_cast<std::uint16_t>(tables.red[pixel.red / 8] | tables.green[pixel.green / 8] |
                                    tables.blue[pixel.blue / 8]);
}

TEST(SixteenBitWords, ProcessorRunsTheFastestForm) {
  EXPECT_TRUE(ProcessorRuns(WordForm::Portable));
  EXPECT_TRUE(ProcessorRuns(FastestWordForm()));
#if defined(__aarch64__)
  // Every 64-bit ARM processor Linux runs on has Advanced SIMD: an ARM build
  // that fell back to the portable form would leave NEON unproven.
  EXPECT_EQ(FastestWordForm(), WordForm::Neon);
#endif
  for (const WordForm form : kAllForms) {
    std::cout << "[          ] " << Describe(form)
              << (ProcessorRuns(form) ? ": runs\n" : ": not on this processor\n");
  }
}

// Every word, under masks of 5, 6 and fewer bits, contiguous or scattered.
TEST(SixteenBitWords, EveryWordUnderEveryKindOfMasks) {
  const ChannelMasks maskSets[] = {ChannelMasks{}, kFiveSixFiveMasks, ChannelMasks{0x8421, 0x0F00, 0x003E},
                                   ChannelMasks{0x0003, 0x0300, 0xC000}, ChannelMasks{0, 0xFFFF, 0}};
  Bytes words(2 * 65536);
  for (unsigned word = 0; word < 65536; ++word) {
    StoreLittleEndian16(words.data() + 2 * word, static_cast<std::uint16_t>(word));
  }
  std::uint32_t seed = 1;
  for (const ChannelMasks& masks : maskSets) {
    const SixteenBitDecoder decoder(masks);
    const FiveSixFiveTables tables = RandomTables(seed++);
    for (const WordForm form : RunnableForms()) {
      SCOPED_TRACE(Describe(form));
      Bytes mapped = words;
      MapWords(mapped.data(), 65536, decoder.Fields(), tables, form);
      for (unsigned word = 0; word < 65536; ++word) {
        ASSERT_EQ(LoadLittleEndian16(mapped.data() + 2 * word),
                  Expected(decoder, tables, static_cast<std::uint16_t>(word)))
            << "word " << word << ", masks " << masks.red << " " << masks.green << " " << masks.blue;
      }
    }
  }
}

// Every length up to a few vectors: the words given change, the bytes after
// them not at all.
TEST(SixteenBitWords, OddLengthsTouchOnlyTheirWords) {
  const SixteenBitDecoder decoder(kFiveSixFiveMasks);
  const FiveSixFiveTables tables = RandomTables(9);
  std::mt19937 random(5);
  for (const WordForm form : RunnableForms()) {
    SCOPED_TRACE(Describe(form));
    for (std::int32_t count = 0; count <= 70; ++count) {
      Bytes input(2 * static_cast<std::size_t>(count) + 64);
      for (std::uint8_t& byte : input) byte = static_cast<std::uint8_t>(random());
      Bytes expected = input;
      for (std::int32_t x = 0; x < count; ++x) {
        std::uint8_t* at = expected.data() + 2 * x;
        StoreLittleEndian16(at, Expected(decoder, tables, LoadLittleEndian16(at)));
      }
      Bytes mapped = input;
      MapWords(mapped.data(), count, decoder.Fields(), tables, form);
      ASSERT_EQ(mapped, expected) << count << " words";
    }
  }
}

}  // namespace
}  // namespace quindle
