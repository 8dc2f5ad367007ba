#include "bmp/SixteenBitWords.h"

#include <cstddef>

#include "bmp/LittleEndian.h"
#include "bmp/ProcessorFeatures.h"

#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
// Vector forms, picked at run time by what the processor reports. Not for
// MinGW, whose GCC cannot align the stack for 32- and 64-byte vectors.
#define QUINDLE_WORD_VECTORS 1
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 takes the undefined pass-through operand of its own unmasked
// AVX-512 intrinsics for an uninitialised variable (fixed in GCC 13).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif
#else
#define QUINDLE_WORD_VECTORS 0
#endif

// Little-endian 64-bit ARM, whose loads give the words as the file holds them.
#if defined(__aarch64__) && defined(__ARM_NEON) && !defined(__ARM_BIG_ENDIAN)
#define QUINDLE_WORD_NEON 1
#include <arm_neon.h>
#else
#define QUINDLE_WORD_NEON 0
#endif

namespace quindle {
namespace {

void MapWordsPortable(std::uint8_t* bytes, std::size_t first, std::size_t count,
                      const WordFields& fields, const FiveSixFiveTables& tables) {
  for (std::size_t x = first; x < count; ++x) {
    const std::uint32_t word = LoadLittleEndian16(bytes + 2 * x);
    const std::uint32_t mapped = tables.red[(word & fields.redMask) >> fields.redShift] |
                                 tables.green[(word & fields.greenMask) >> fields.greenShift] |
                                 tables.blue[(word & fields.blueMask) >> fields.blueShift];
    StoreLittleEndian16(bytes + 2 * x, static_cast<std::uint16_t>(mapped));
  }
}

#if QUINDLE_WORD_VECTORS

// A channel's levels of 8 words in 32-bit lanes, looked up in its 32 entries:
// four 8-entry permutes, then bit 3 and bit 4 of the level choose among them.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Lookup256(__m256i words, std::uint32_t mask,
                                                                      unsigned shift,
                                                                      const std::uint32_t* table) {
  const __m256i level = _mm256_srl_epi32(_mm256_and_si256(words, _mm256_set1_epi32(static_cast<int>(mask))),
                                         _mm_cvtsi32_si128(static_cast<int>(shift)));
  __m256 parts[4];
  for (std::size_t j = 0; j < 4; ++j) {
    parts[j] = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + 8 * j)), level));
  }
  // blendv picks by the top bit of each lane.
  const __m256 bit3 = _mm256_castsi256_ps(_mm256_slli_epi32(level, 28));
  const __m256 bit4 = _mm256_castsi256_ps(_mm256_slli_epi32(level, 27));
  const __m256 low = _mm256_blendv_ps(parts[0], parts[1], bit3);
  const __m256 high = _mm256_blendv_ps(parts[2], parts[3], bit3);
  return _mm256_castps_si256(_mm256_blendv_ps(low, high, bit4));
}

[[gnu::target("avx2")]] std::size_t MapWords256(std::uint8_t* bytes, std::size_t count,
                                                const WordFields& fields, const FiveSixFiveTables& tables) {
  std::size_t x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m256i words = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * x)));
    const __m256i mapped = _mm256_or_si256(
        _mm256_or_si256(Lookup256(words, fields.redMask, fields.redShift, tables.red.data()),
                        Lookup256(words, fields.greenMask, fields.greenShift, tables.green.data())),
        Lookup256(words, fields.blueMask, fields.blueShift, tables.blue.data()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 2 * x),
                     _mm_packus_epi32(_mm256_castsi256_si128(mapped), _mm256_extracti128_si256(mapped, 1)));
  }
  return x;
}

// A channel's levels of 16 words, looked up in its 32 entries held in two
// registers by one permute.
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512i Lookup512(__m512i words, std::uint32_t mask,
                                                                         unsigned shift, __m512i low,
                                                                         __m512i high) {
  const __m512i level = _mm512_srl_epi32(_mm512_and_si512(words, _mm512_set1_epi32(static_cast<int>(mask))),
                                         _mm_cvtsi32_si128(static_cast<int>(shift)));
  return _mm512_permutex2var_epi32(low, level, high);
}

[[gnu::target("avx512f")]] std::size_t MapWords512(std::uint8_t* bytes, std::size_t count,
                                                   const WordFields& fields, const FiveSixFiveTables& tables) {
  const __m512i red[2] = {_mm512_loadu_si512(tables.red.data()), _mm512_loadu_si512(tables.red.data() + 16)};
  const __m512i green[2] = {_mm512_loadu_si512(tables.green.data()), _mm512_loadu_si512(tables.green.data() + 16)};
  const __m512i blue[2] = {_mm512_loadu_si512(tables.blue.data()), _mm512_loadu_si512(tables.blue.data() + 16)};
  std::size_t x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m512i words = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 2 * x)));
    const __m512i mapped = _mm512_or_si512(
        _mm512_or_si512(Lookup512(words, fields.redMask, fields.redShift, red[0], red[1]),
                        Lookup512(words, fields.greenMask, fields.greenShift, green[0], green[1])),
        Lookup512(words, fields.blueMask, fields.blueShift, blue[0], blue[1]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + 2 * x), _mm512_cvtepi32_epi16(mapped));
  }
  return x;
}

#endif

#if QUINDLE_WORD_NEON

// A channel's 32 table entries as their low and their high bytes, each 32
// bytes in two registers for a byte lookup; the entries are bits of a 16-bit
// word, so nothing else is lost.
struct ByteTables {
  uint8x16x2_t low;
  uint8x16x2_t high;
};

ByteTables SplitTable(const std::array<std::uint32_t, 32>& table) {
  std::uint8_t low[32];
  std::uint8_t high[32];
  for (std::size_t level = 0; level < 32; ++level) {
    low[level] = static_cast<std::uint8_t>(table[level]);
    high[level] = static_cast<std::uint8_t>(table[level] >> 8);
  }
  return ByteTables{{{vld1q_u8(low), vld1q_u8(low + 16)}}, {{vld1q_u8(high), vld1q_u8(high + 16)}}};
}

// The levels of one channel of 16 words, as bytes.
inline uint8x16_t LevelsNeon(uint16x8_t first, uint16x8_t second, uint16x8_t mask, int16x8_t down) {
  return vcombine_u8(vmovn_u16(vshlq_u16(vandq_u16(first, mask), down)),
                     vmovn_u16(vshlq_u16(vandq_u16(second, mask), down)));
}

// 16 words at a time: each channel's levels look up its bytes in 32-byte
// tables, and the three channels' bytes are ORed.
std::size_t MapWordsNeon(std::uint8_t* bytes, std::size_t count, const WordFields& fields,
                         const FiveSixFiveTables& tables) {
  const ByteTables red = SplitTable(tables.red);
  const ByteTables green = SplitTable(tables.green);
  const ByteTables blue = SplitTable(tables.blue);
  const auto maskOf = [](std::uint32_t mask) { return vdupq_n_u16(static_cast<std::uint16_t>(mask)); };
  const auto downBy = [](unsigned shift) { return vdupq_n_s16(static_cast<std::int16_t>(-static_cast<int>(shift))); };
  const uint16x8_t redMask = maskOf(fields.redMask);
  const uint16x8_t greenMask = maskOf(fields.greenMask);
  const uint16x8_t blueMask = maskOf(fields.blueMask);
  const int16x8_t redDown = downBy(fields.redShift);
  const int16x8_t greenDown = downBy(fields.greenShift);
  const int16x8_t blueDown = downBy(fields.blueShift);
  std::size_t x = 0;
  for (; x + 16 <= count; x += 16) {
    const uint16x8_t first = vreinterpretq_u16_u8(vld1q_u8(bytes + 2 * x));
    const uint16x8_t second = vreinterpretq_u16_u8(vld1q_u8(bytes + 2 * x + 16));
    const uint8x16_t redLevels = LevelsNeon(first, second, redMask, redDown);
    const uint8x16_t greenLevels = LevelsNeon(first, second, greenMask, greenDown);
    const uint8x16_t blueLevels = LevelsNeon(first, second, blueMask, blueDown);
    // Low bytes, then high bytes, stored interleaved as little-endian words.
    uint8x16x2_t mapped;
    mapped.val[0] = vorrq_u8(vorrq_u8(vqtbl2q_u8(red.low, redLevels), vqtbl2q_u8(green.low, greenLevels)),
                             vqtbl2q_u8(blue.low, blueLevels));
    mapped.val[1] = vorrq_u8(vorrq_u8(vqtbl2q_u8(red.high, redLevels), vqtbl2q_u8(green.high, greenLevels)),
                             vqtbl2q_u8(blue.high, blueLevels));
    vst2q_u8(bytes + 2 * x, mapped);
  }
  return x;
}

#endif

}  // namespace

bool ProcessorRuns(WordForm form) {
  if (form == WordForm::Portable) return true;
#if QUINDLE_WORD_VECTORS
  if (form == WordForm::Avx2) return Features().avx2;
  if (form == WordForm::Avx512) return Features().avx512f;
#endif
#if QUINDLE_WORD_NEON
  if (form == WordForm::Neon) return Features().neon;
#endif
  return false;
}

WordForm FastestWordForm() {
  static const WordForm fastest =
      FirstThatRuns({WordForm::Avx512, WordForm::Avx2, WordForm::Neon}, WordForm::Portable);
  return fastest;
}

const char* Describe(WordForm form) {
  switch (form) {
    case WordForm::Portable:
      return "portable";
    case WordForm::Avx2:
      return "avx2";
    case WordForm::Avx512:
      return "avx512";
    case WordForm::Neon:
      return "neon";
  }
  return "unknown";
}

void MapWords(std::uint8_t* bytes, std::int32_t count, const WordFields& fields,
              const FiveSixFiveTables& tables, WordForm form) {
  const auto words = static_cast<std::size_t>(count);
  std::size_t done = 0;
#if QUINDLE_WORD_VECTORS
  if (form == WordForm::Avx512 && ProcessorRuns(form)) done = MapWords512(bytes, words, fields, tables);
  if (form == WordForm::Avx2 && ProcessorRuns(form)) done = MapWords256(bytes, words, fields, tables);
#elif QUINDLE_WORD_NEON
  if (form == WordForm::Neon && ProcessorRuns(form)) done = MapWordsNeon(bytes, words, fields, tables);
#else
  static_cast<void>(form);
#endif
  MapWordsPortable(bytes, done, words, fields, tables);
}

}  // namespace quindle
