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

}  // namespace

bool ProcessorRuns(WordForm form) {
  if (form == WordForm::Portable) return true;
#if QUINDLE_WORD_VECTORS
  if (form == WordForm::Avx2) return Features().avx2;
  if (form == WordForm::Avx512) return Features().avx512f;
#endif
  return false;
}

WordForm FastestWordForm() {
  static const WordForm fastest =
      FirstThatRuns({WordForm::Avx512, WordForm::Avx2}, WordForm::Portable);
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
#else
  static_cast<void>(form);
#endif
  MapWordsPortable(bytes, done, words, fields, tables);
}

}  // namespace quindle
