#include "export/BrightnessMap.h"

#include <cstddef>

#include "bmp/ProcessorFeatures.h"

#if defined(__SSE2__) && (defined(__x86_64__) || defined(_M_X64))
#define QUINDLE_BRIGHTNESS_SSE2 1
#else
#define QUINDLE_BRIGHTNESS_SSE2 0
#endif

#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
// Wider forms, picked at run time by what the processor reports. Not for
// MinGW, whose GCC cannot align the stack for 32- and 64-byte vectors.
#define QUINDLE_BRIGHTNESS_WIDE 1
#else
#define QUINDLE_BRIGHTNESS_WIDE 0
#endif

#if defined(__aarch64__) && defined(__ARM_NEON)
// Advanced SIMD, which every 64-bit ARM compiler targets.
#define QUINDLE_BRIGHTNESS_NEON 1
#include <arm_neon.h>
#else
#define QUINDLE_BRIGHTNESS_NEON 0
#endif

#if QUINDLE_BRIGHTNESS_SSE2 || QUINDLE_BRIGHTNESS_WIDE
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
#endif

namespace quindle {
namespace {

// Bytes from `first` to `size` through the tables; `size` is a whole number
// of pixels, `first` may fall inside one.
void MapByTables(const ChannelTables& tables, std::uint8_t* bytes, std::size_t first,
                 std::size_t size, std::size_t bytesPerPixel) {
  const ChannelTable* const byChannel[4] = {&tables.blue, &tables.green, &tables.red, nullptr};
  std::size_t k = first;
  for (; k < size && k % bytesPerPixel != 0; ++k) {
    const ChannelTable* table = byChannel[k % bytesPerPixel];
    if (table != nullptr) bytes[k] = (*table)[bytes[k]];
  }
  for (; k < size; k += bytesPerPixel) {
    bytes[k] = tables.blue[bytes[k]];
    bytes[k + 1] = tables.green[bytes[k + 1]];
    bytes[k + 2] = tables.red[bytes[k + 2]];
  }
}

// Every form maps units of bytes, three units to a group, so that a group
// holds whole pixels of 3 and of 4 bytes and each group starts the pattern
// of factors anew. Each returns how many bytes it mapped: every whole unit.

// Groups, then single units, of 16 bytes by the form's Unit.
template <void (*Unit)(std::uint8_t*, const float*)>
std::size_t Pass16(std::uint8_t* bytes, std::size_t size, const float* pattern) {
  constexpr std::size_t kUnit = 16;
  std::size_t done = 0;
  for (; done + 3 * kUnit <= size; done += 3 * kUnit) {
    Unit(bytes + done, pattern);
    Unit(bytes + done + kUnit, pattern + kUnit);
    Unit(bytes + done + 2 * kUnit, pattern + 2 * kUnit);
  }
  for (std::size_t unit = 0; done + kUnit <= size; done += kUnit, ++unit) {
    Unit(bytes + done, pattern + unit * kUnit);
  }
  return done;
}

#if QUINDLE_BRIGHTNESS_SSE2

// Four bytes widened to 32-bit lanes, as floats times their factors,
// clamped to 0..255 before the conversion (a product may pass 2^31), then
// truncated toward zero.
inline __m128i Scale128(__m128i values, __m128 factors) {
  const __m128 product = _mm_mul_ps(_mm_cvtepi32_ps(values), factors);
  return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(product, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
}

// 16 bytes.
inline void Unit128(std::uint8_t* bytes, const float* pattern) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i low = _mm_unpacklo_epi8(packed, zero);
  const __m128i high = _mm_unpackhi_epi8(packed, zero);
  const __m128i a = Scale128(_mm_unpacklo_epi16(low, zero), _mm_load_ps(pattern));
  const __m128i b = Scale128(_mm_unpackhi_epi16(low, zero), _mm_load_ps(pattern + 4));
  const __m128i c = Scale128(_mm_unpacklo_epi16(high, zero), _mm_load_ps(pattern + 8));
  const __m128i d = Scale128(_mm_unpackhi_epi16(high, zero), _mm_load_ps(pattern + 12));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes),
                   _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
}

#endif

#if QUINDLE_BRIGHTNESS_NEON

// Four bytes widened to 32-bit lanes, as floats times their factors,
// clamped to 0..255, then truncated toward zero: the scalar operations.
inline uint32x4_t ScaleNeon(uint16x4_t values, const float* factors) {
  const float32x4_t product = vmulq_f32(vcvtq_f32_u32(vmovl_u16(values)), vld1q_f32(factors));
  return vcvtq_u32_f32(vminq_f32(vmaxq_f32(product, vdupq_n_f32(0.0f)), vdupq_n_f32(255.0f)));
}

// 16 bytes.
inline void UnitNeon(std::uint8_t* bytes, const float* pattern) {
  const uint8x16_t packed = vld1q_u8(bytes);
  const uint16x8_t low = vmovl_u8(vget_low_u8(packed));
  const uint16x8_t high = vmovl_high_u8(packed);
  const uint16x8_t lowWords = vcombine_u16(vmovn_u32(ScaleNeon(vget_low_u16(low), pattern)),
                                           vmovn_u32(ScaleNeon(vget_high_u16(low), pattern + 4)));
  const uint16x8_t highWords = vcombine_u16(vmovn_u32(ScaleNeon(vget_low_u16(high), pattern + 8)),
                                            vmovn_u32(ScaleNeon(vget_high_u16(high), pattern + 12)));
  vst1q_u8(bytes, vcombine_u8(vmovn_u16(lowWords), vmovn_u16(highWords)));
}

#endif

#if QUINDLE_BRIGHTNESS_WIDE

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Scale256(const std::uint8_t* bytes,
                                                                     const float* factors) {
  const __m256i values = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)));
  const __m256 product = _mm256_mul_ps(_mm256_cvtepi32_ps(values), _mm256_load_ps(factors));
  return _mm256_cvttps_epi32(
      _mm256_min_ps(_mm256_max_ps(product, _mm256_setzero_ps()), _mm256_set1_ps(255.0f)));
}

// 32 bytes. The packs work within 128-bit halves, so the eight groups of
// four bytes come out as 0 2 4 6 1 3 5 7 and are put back in order.
[[gnu::target("avx2"), gnu::always_inline]] inline void Unit256(std::uint8_t* bytes, const float* pattern) {
  const __m256i a = Scale256(bytes, pattern);
  const __m256i b = Scale256(bytes + 8, pattern + 8);
  const __m256i c = Scale256(bytes + 16, pattern + 16);
  const __m256i d = Scale256(bytes + 24, pattern + 24);
  const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes),
                      _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
}

[[gnu::target("avx2")]] std::size_t Pass256(std::uint8_t* bytes, std::size_t size, const float* pattern) {
  constexpr std::size_t kUnit = 32;
  std::size_t done = 0;
  for (; done + 3 * kUnit <= size; done += 3 * kUnit) {
    Unit256(bytes + done, pattern);
    Unit256(bytes + done + kUnit, pattern + kUnit);
    Unit256(bytes + done + 2 * kUnit, pattern + 2 * kUnit);
  }
  for (std::size_t unit = 0; done + kUnit <= size; done += kUnit, ++unit) {
    Unit256(bytes + done, pattern + unit * kUnit);
  }
  return done;
}

// 16 bytes.
[[gnu::target("avx512f"), gnu::always_inline]] inline void Scale512(std::uint8_t* bytes, const float* factors) {
  const __m512i values = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
  const __m512 product = _mm512_mul_ps(_mm512_cvtepi32_ps(values), _mm512_load_ps(factors));
  const __m512i clamped = _mm512_cvttps_epi32(
      _mm512_min_ps(_mm512_max_ps(product, _mm512_setzero_ps()), _mm512_set1_ps(255.0f)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm512_cvtepi32_epi8(clamped));
}

// 64 bytes.
[[gnu::target("avx512f"), gnu::always_inline]] inline void Unit512(std::uint8_t* bytes, const float* pattern) {
  Scale512(bytes, pattern);
  Scale512(bytes + 16, pattern + 16);
  Scale512(bytes + 32, pattern + 32);
  Scale512(bytes + 48, pattern + 48);
}

[[gnu::target("avx512f")]] std::size_t Pass512(std::uint8_t* bytes, std::size_t size, const float* pattern) {
  constexpr std::size_t kUnit = 64;
  std::size_t done = 0;
  for (; done + 3 * kUnit <= size; done += 3 * kUnit) {
    Unit512(bytes + done, pattern);
    Unit512(bytes + done + kUnit, pattern + kUnit);
    Unit512(bytes + done + 2 * kUnit, pattern + 2 * kUnit);
  }
  for (std::size_t unit = 0; done + kUnit <= size; done += kUnit, ++unit) {
    Unit512(bytes + done, pattern + unit * kUnit);
  }
  return done;
}

#endif

}  // namespace

bool ProcessorRuns(BrightnessForm form) {
  switch (form) {
    case BrightnessForm::Portable:
      return true;
    case BrightnessForm::Sse2:
      return QUINDLE_BRIGHTNESS_SSE2 != 0;
#if QUINDLE_BRIGHTNESS_NEON
    case BrightnessForm::Neon:
      return Features().neon;
#endif
#if QUINDLE_BRIGHTNESS_WIDE
    case BrightnessForm::Avx2:
      return Features().avx2;
    case BrightnessForm::Avx512:
      return Features().avx512f;
#endif
    default:
      return false;
  }
}

BrightnessForm FastestBrightnessForm() {
  static const BrightnessForm fastest = FirstThatRuns(
      {BrightnessForm::Avx512, BrightnessForm::Avx2, BrightnessForm::Sse2, BrightnessForm::Neon},
      BrightnessForm::Portable);
  return fastest;
}

const char* Describe(BrightnessForm form) {
  switch (form) {
    case BrightnessForm::Portable:
      return "portable";
    case BrightnessForm::Sse2:
      return "sse2";
    case BrightnessForm::Avx2:
      return "avx2";
    case BrightnessForm::Avx512:
      return "avx512";
    case BrightnessForm::Neon:
      return "neon";
  }
  return "unknown";
}

BrightnessMap::BrightnessMap(std::int32_t redPercent, std::int32_t greenPercent,
                             std::int32_t bluePercent, BrightnessForm form)
    : tables_(MakeBrightnessTables(redPercent, greenPercent, bluePercent)),
      form_(ProcessorRuns(form) ? form : BrightnessForm::Portable) {
  const float factors[4] = {ChannelFactor(bluePercent), ChannelFactor(greenPercent),
                            ChannelFactor(redPercent), 1.0f};
  for (std::size_t k = 0; k < kGroupBytes; ++k) {
    threeBytePattern_[k] = factors[k % 3];
    fourBytePattern_[k] = factors[k % 4];
  }
}

void BrightnessMap::MapPacked(std::uint8_t* bytes, std::int32_t count,
                              std::int32_t bytesPerPixel) const {
  const auto pixelBytes = static_cast<std::size_t>(bytesPerPixel);
  const std::size_t size = static_cast<std::size_t>(count) * pixelBytes;
  [[maybe_unused]] const float* pattern =
      pixelBytes == 3 ? threeBytePattern_.data() : fourBytePattern_.data();
  std::size_t done = 0;
  switch (form_) {
#if QUINDLE_BRIGHTNESS_WIDE
    case BrightnessForm::Avx512:
      done = Pass512(bytes, size, pattern);
      break;
    case BrightnessForm::Avx2:
      done = Pass256(bytes, size, pattern);
      break;
#endif
#if QUINDLE_BRIGHTNESS_SSE2
    case BrightnessForm::Sse2:
      done = Pass16<Unit128>(bytes, size, pattern);
      break;
#endif
#if QUINDLE_BRIGHTNESS_NEON
    case BrightnessForm::Neon:
      done = Pass16<UnitNeon>(bytes, size, pattern);
      break;
#endif
    default:
      break;
  }
  MapByTables(tables_, bytes, done, size, pixelBytes);
}

}  // namespace quindle
