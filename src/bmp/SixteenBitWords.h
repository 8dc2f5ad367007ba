#pragma once

#include <array>
#include <cstdint>

namespace quindle {

// Where the channels of a 16-bit pixel word lie: each one's level, 0..31, is
// (word & mask) >> shift; the channel decodes to 8 times its level.
struct WordFields {
  std::uint32_t redMask = 0;
  std::uint32_t greenMask = 0;
  std::uint32_t blueMask = 0;
  unsigned redShift = 0;
  unsigned greenShift = 0;
  unsigned blueShift = 0;
};

// For each level of each channel, the bits it puts into a 5-6-5 word: red's
// in bits 11-15, green's in 5-10, blue's in 0-4.
struct FiveSixFiveTables {
  std::array<std::uint32_t, 32> red{};
  std::array<std::uint32_t, 32> green{};
  std::array<std::uint32_t, 32> blue{};
};

// The instructions MapWords can run with; every form gives the same words.
// AVX2 and AVX-512 exist on x86-64 ELF builds only, NEON on 64-bit ARM.
enum class WordForm {
  Portable,
  Avx2,
  Avx512,  // AVX-512F
  Neon,    // 64-bit ARM's Advanced SIMD
};

bool ProcessorRuns(WordForm form);
// The fastest form this processor runs; chosen once per process.
WordForm FastestWordForm();
const char* Describe(WordForm form);

// Rewrites `count` little-endian words in place as the 5-6-5 word of their
// channels' levels looked up in the tables.
void MapWords(std::uint8_t* bytes, std::int32_t count, const WordFields& fields,
              const FiveSixFiveTables& tables, WordForm form = FastestWordForm());

}  // namespace quindle
