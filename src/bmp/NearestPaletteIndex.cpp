#include "bmp/NearestPaletteIndex.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "bmp/ProcessorFeatures.h"

#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
// Vector scans, picked at run time by what the processor reports. Not for
// MinGW, whose GCC cannot align the stack for 32- and 64-byte vectors.
#define QUINDLE_PALETTE_VECTORS 1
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
#define QUINDLE_PALETTE_VECTORS 0
#endif

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#if defined(__aarch64__) && defined(__ARM_NEON)
#define QUINDLE_PALETTE_NEON 1
#include <arm_neon.h>
#else
#define QUINDLE_PALETTE_NEON 0
#endif

namespace quindle {

// Where a search's arrays lie, for the scans.
struct PaletteLayout {
  const std::int16_t* blueGreen;
  const std::int16_t* red;
  const std::int32_t* bias;
  std::size_t count;   // palette entries
  std::size_t padded;  // count rounded up to whole blocks
  // The same entries for keys of one multiply-add (below).
  const std::int16_t* crossGreen;
  const std::int16_t* crossBlueRed;
  const std::int32_t* crossBias;
};

namespace {

// For one colour c the squared distance to entry e is |e|^2 - 2 e.c + |c|^2,
// and |c|^2 is the same for every entry. So each entry's key
//   256 x (|e|^2 - 2 e.c) + i  =  256 x (distance - |c|^2) + i
// orders the entries by distance, then by index, and the smallest key names
// the lowest index at the smallest distance; its low 8 bits are that index.
// -512 x e.c comes from 16-bit multiply-adds of -128 x e (at least -32640)
// with 4 x c (at most 1020); every key lies within +-2^27.
constexpr std::int32_t kEntryScale = -128;
constexpr std::int32_t kColorScale = 4;
// The scales of the crossed sums' words (see CrossLanes256).
constexpr std::int32_t kCrossColorScale = 8;
constexpr std::int32_t kCrossEntryScale = -64;
constexpr std::int32_t kNeverWins = std::numeric_limits<std::int32_t>::max();
// Entries per AVX-512 vector; the palette is padded to a whole number of them.
constexpr std::size_t kBlock = 16;
// Up to this many entries (a 1-bit palette) one colour is quicker in scalar
// code than through a vector and a search across its lanes; measured.
constexpr std::size_t kScalarEntries = 2;

std::int32_t ColorWord(std::uint8_t channel) { return kColorScale * channel; }

std::uint8_t NearestPortable(const PaletteLayout& layout, ColorQuad color) {
  const std::int32_t blue = ColorWord(color.blue);
  const std::int32_t green = ColorWord(color.green);
  const std::int32_t red = ColorWord(color.red);
  std::int32_t best = kNeverWins;
  for (std::size_t i = 0; i < layout.count; ++i) {
    const std::int32_t key = layout.bias[i] + layout.blueGreen[2 * i] * blue +
                             layout.blueGreen[2 * i + 1] * green + layout.red[2 * i] * red;
    best = std::min(best, key);
  }
  return static_cast<std::uint8_t>(best);
}

void ScanPortable(const PaletteLayout& layout, const ColorQuad* pixels, std::size_t count,
                  std::uint8_t* indices) {
  for (std::size_t k = 0; k < count; ++k) indices[k] = NearestPortable(layout, pixels[k]);
}

#if QUINDLE_PALETTE_VECTORS

// Two vector forms of the scan. One colour is compared with a vector of
// entries at a time, then the vector's least key is found. Many colours put
// one pixel in each lane and meet the entries one by one, so each lane ends
// with its own least key and no search across lanes is needed; the
// remainder of a batch that fills no vector goes one colour at a time.

// A colour's operands as 32-bit lanes of two 16-bit words, low word first,
// matching the entries' blue-green and red-zero pairs.
std::int32_t WordPair(std::uint8_t low, std::uint8_t high) {
  const auto lowWord = static_cast<std::uint16_t>(ColorWord(low));
  const auto highWord = static_cast<std::uint16_t>(ColorWord(high));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(lowWord) |
                                   static_cast<std::uint32_t>(highWord) << 16);
}

std::int32_t BlueGreenOperand(ColorQuad color) { return WordPair(color.blue, color.green); }
std::int32_t RedOperand(ColorQuad color) { return WordPair(color.red, 0); }

// Entry i's pair of words as one 32-bit lane.
std::int32_t EntryPair(const std::int16_t* words, std::size_t i) {
  std::int32_t pair = 0;
  std::memcpy(&pair, words + 2 * i, sizeof pair);
  return pair;
}

// Byte shuffles from four pixels of B, G, R, A bytes to their operands'
// words: (blue, green) and (red, 0); 0x80 gives a zero byte.
constexpr auto kBlueGreenBytes = std::array<std::uint32_t, 4>{0x80018000, 0x80058004, 0x80098008, 0x800D800C};
constexpr auto kRedBytes = std::array<std::uint32_t, 4>{0x80808002, 0x80808006, 0x8080800A, 0x8080800E};

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Shuffle256(const std::array<std::uint32_t, 4>& bytes) {
  const auto lane = [&](std::size_t j) { return static_cast<int>(bytes[j]); };
  return _mm256_setr_epi32(lane(0), lane(1), lane(2), lane(3), lane(0), lane(1), lane(2), lane(3));
}

// The low 8 bits of the least key of a vector: the index it names.
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint8_t IndexOfLeast(__m256i keys) {
  __m128i least = _mm_min_epi32(_mm256_castsi256_si128(keys), _mm256_extracti128_si256(keys, 1));
  least = _mm_min_epi32(least, _mm_shuffle_epi32(least, 0x4E));
  least = _mm_min_epi32(least, _mm_shuffle_epi32(least, 0xB1));
  return static_cast<std::uint8_t>(_mm_cvtsi128_si32(least));
}

template <bool kVnni>
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline __m512i Key512(
    __m512i bias, __m512i blueGreenA, __m512i blueGreenB, __m512i redA, __m512i redB) {
  if constexpr (kVnni) {
    // vpdpwssd by name: one template serves both forms and is compiled for
    // AVX-512BW alone, so the VNNI intrinsic is out of reach; this branch
    // runs only where the processor also reports VNNI.
    asm("vpdpwssd %2, %1, %0" : "+v"(bias) : "v"(blueGreenA), "v"(blueGreenB));
    asm("vpdpwssd %2, %1, %0" : "+v"(bias) : "v"(redA), "v"(redB));
    return bias;
  } else {
    return _mm512_add_epi32(bias, _mm512_add_epi32(_mm512_madd_epi16(blueGreenA, blueGreenB),
                                                   _mm512_madd_epi16(redA, redB)));
  }
}

template <bool kVnni>
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline std::uint8_t Nearest512(
    const PaletteLayout& layout, ColorQuad color) {
  const __m512i blueGreen = _mm512_set1_epi32(BlueGreenOperand(color));
  const __m512i red = _mm512_set1_epi32(RedOperand(color));
  __m512i best = _mm512_set1_epi32(kNeverWins);
  for (std::size_t i = 0; i < layout.padded; i += kBlock) {
    best = _mm512_min_epi32(best, Key512<kVnni>(_mm512_load_si512(layout.bias + i),
                                                _mm512_load_si512(layout.blueGreen + 2 * i), blueGreen,
                                                _mm512_load_si512(layout.red + 2 * i), red));
  }
  return IndexOfLeast(_mm256_min_epi32(_mm512_castsi512_si256(best), _mm512_extracti64x4_epi64(best, 1)));
}

// kVectors x 16 pixels, one to a lane.
template <bool kVnni, std::size_t kVectors>
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline void Lanes512(
    const PaletteLayout& layout, const ColorQuad* pixels, std::uint8_t* indices) {
  const __m512i blueGreenBytes = _mm512_broadcast_i32x4(_mm256_castsi256_si128(Shuffle256(kBlueGreenBytes)));
  const __m512i redBytes = _mm512_broadcast_i32x4(_mm256_castsi256_si128(Shuffle256(kRedBytes)));
  __m512i blueGreen[kVectors];
  __m512i red[kVectors];
  __m512i best[kVectors];
  for (std::size_t v = 0; v < kVectors; ++v) {
    const __m512i quads = _mm512_loadu_si512(pixels + 16 * v);
    // Channel words of 4 x c: the bytes widened, then shifted by 2.
    blueGreen[v] = _mm512_slli_epi16(_mm512_shuffle_epi8(quads, blueGreenBytes), 2);
    red[v] = _mm512_slli_epi16(_mm512_shuffle_epi8(quads, redBytes), 2);
    best[v] = _mm512_set1_epi32(kNeverWins);
  }
  for (std::size_t i = 0; i < layout.count; ++i) {
    const __m512i bias = _mm512_set1_epi32(layout.bias[i]);
    const __m512i entryBlueGreen = _mm512_set1_epi32(EntryPair(layout.blueGreen, i));
    const __m512i entryRed = _mm512_set1_epi32(EntryPair(layout.red, i));
    for (std::size_t v = 0; v < kVectors; ++v) {
      best[v] = _mm512_min_epi32(best[v], Key512<kVnni>(bias, blueGreen[v], entryBlueGreen, red[v], entryRed));
    }
  }
  for (std::size_t v = 0; v < kVectors; ++v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + 16 * v), _mm512_cvtepi32_epi8(best[v]));
  }
}

template <bool kVnni>
[[gnu::target("avx512f,avx512bw")]] void Scan512(const PaletteLayout& layout, const ColorQuad* pixels,
                                                 std::size_t count, std::uint8_t* indices) {
  std::size_t k = 0;
  for (; k + 64 <= count; k += 64) Lanes512<kVnni, 4>(layout, pixels + k, indices + k);
  for (; k + 16 <= count; k += 16) Lanes512<kVnni, 1>(layout, pixels + k, indices + k);
  for (; k < count; ++k) indices[k] = Nearest512<kVnni>(layout, pixels[k]);
}

template <bool kVnni>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Key256(__m256i bias, __m256i blueGreenA,
                                                                  __m256i blueGreenB, __m256i redA,
                                                                  __m256i redB) {
  if constexpr (kVnni) {
    // AVX-VNNI's vpdpwssd by name, for the reason Key512 gives; {vex} asks
    // for the VEX form, which processors without AVX-512 run.
    asm("%{vex%} vpdpwssd %2, %1, %0" : "+x"(bias) : "x"(blueGreenA), "x"(blueGreenB));
    asm("%{vex%} vpdpwssd %2, %1, %0" : "+x"(bias) : "x"(redA), "x"(redB));
    return bias;
  } else {
    return _mm256_add_epi32(bias, _mm256_add_epi32(_mm256_madd_epi16(blueGreenA, blueGreenB),
                                                   _mm256_madd_epi16(redA, redB)));
  }
}

template <bool kVnni>
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint8_t Nearest256(const PaletteLayout& layout,
                                                                           ColorQuad color) {
  const __m256i blueGreen = _mm256_set1_epi32(BlueGreenOperand(color));
  const __m256i red = _mm256_set1_epi32(RedOperand(color));
  __m256i best = _mm256_set1_epi32(kNeverWins);
  // Eight entries per vector: a block is two vectors.
  for (std::size_t i = 0; i < layout.padded; i += kBlock / 2) {
    best = _mm256_min_epi32(
        best, Key256<kVnni>(_mm256_load_si256(reinterpret_cast<const __m256i*>(layout.bias + i)),
                     _mm256_load_si256(reinterpret_cast<const __m256i*>(layout.blueGreen + 2 * i)), blueGreen,
                     _mm256_load_si256(reinterpret_cast<const __m256i*>(layout.red + 2 * i)), red));
  }
  return IndexOfLeast(best);
}

// The AVX2 batches make each key with one multiply-add instead of two, on
// crossed sums. With (b, g, r) the colour and (B, G, R) the entry,
//   (b + G)(g + B) + rR  =  e.c + bg + BG,
// so one multiply-add of the words (b + G, r) and (g + B, R) gives e.c up to
// bg, the same for every entry, and BG, which the entry's bias takes back:
//   key = 256 x (|e|^2 + 2BG) + i - 512 x ((b + G)(g + B) + rR)
//       = 256 x (|e|^2 - 2 e.c) + i - 512 bg,
// which orders the entries as the key above does. The sums are made in
// 16-bit words, 8 x (b + G) (at most 4080) and -64 x (g + B) (at least
// -32640), so the products carry the -512; every key lies within +-2^28.
// One multiply in five instructions instead of two leaves more room on the
// multiply ports, and AVX-VNNI adds the products into the bias: both forms
// measured faster than the two-multiply key (docs/speed-palette.md), the
// AVX-512 ones did not, and keep it.

// Vectors of eight pixels per AVX2 pass. Three share each entry's loads
// among more pixels than two and still fit the 16 registers; two measured
// as fast here, four spill.
constexpr std::size_t kCrossVectors = 3;

// Byte shuffles from four B, G, R, A pixels to the words (blue, red) and
// (green, 0).
constexpr auto kBlueRedBytes = std::array<std::uint32_t, 4>{0x80028000, 0x80068004, 0x800A8008, 0x800E800C};
constexpr auto kGreenBytes = std::array<std::uint32_t, 4>{0x80808001, 0x80808005, 0x80808009, 0x8080800D};

// A key from the crossed sums and the entry's bias; AVX-VNNI's vpdpwssd adds
// the products into the bias (by name, for the reason Key256 gives).
template <bool kVnni>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i CrossKey256(__m256i bias, __m256i sumA, __m256i sumB) {
  if constexpr (kVnni) {
    asm("%{vex%} vpdpwssd %2, %1, %0" : "+x"(bias) : "x"(sumA), "x"(sumB));
    return bias;
  } else {
    return _mm256_add_epi32(bias, _mm256_madd_epi16(sumA, sumB));
  }
}

// kVectors x 8 pixels, one to a lane.
template <bool kVnni, std::size_t kVectors>
[[gnu::target("avx2"), gnu::always_inline]] inline void CrossLanes256(const PaletteLayout& layout,
                                                                      const ColorQuad* pixels,
                                                                      std::uint8_t* indices) {
  const __m256i blueRedBytes = Shuffle256(kBlueRedBytes);
  const __m256i greenBytes = Shuffle256(kGreenBytes);
  __m256i blueRed[kVectors];
  __m256i green[kVectors];
  __m256i best[kVectors];
  for (std::size_t v = 0; v < kVectors; ++v) {
    const __m256i quads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 8 * v));
    // 8 x and -64 x the bytes.
    blueRed[v] = _mm256_slli_epi16(_mm256_shuffle_epi8(quads, blueRedBytes), 3);
    green[v] = _mm256_sub_epi16(_mm256_setzero_si256(), _mm256_slli_epi16(_mm256_shuffle_epi8(quads, greenBytes), 6));
    best[v] = _mm256_set1_epi32(kNeverWins);
  }
  for (std::size_t i = 0; i < layout.count; ++i) {
    const __m256i entryGreen = _mm256_set1_epi32(EntryPair(layout.crossGreen, i));
    const __m256i entryBlueRed = _mm256_set1_epi32(EntryPair(layout.crossBlueRed, i));
    const __m256i bias = _mm256_set1_epi32(layout.crossBias[i]);
    for (std::size_t v = 0; v < kVectors; ++v) {
      best[v] = _mm256_min_epi32(best[v], CrossKey256<kVnni>(bias, _mm256_add_epi16(blueRed[v], entryGreen),
                                                             _mm256_add_epi16(green[v], entryBlueRed)));
    }
  }
  // The low byte of each lane, gathered into the first four bytes of each
  // half, then the halves side by side.
  const __m256i lowBytes = _mm256_setr_epi32(0x0C080400, -1, -1, -1, 0x0C080400, -1, -1, -1);
  for (std::size_t v = 0; v < kVectors; ++v) {
    const __m256i gathered =
        _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(best[v], lowBytes), _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(indices + 8 * v), _mm256_castsi256_si128(gathered));
  }
}

template <bool kVnni>
[[gnu::target("avx2")]] void CrossScan256(const PaletteLayout& layout, const ColorQuad* pixels, std::size_t count,
                                          std::uint8_t* indices) {
  std::size_t k = 0;
  for (; k + 8 * kCrossVectors <= count; k += 8 * kCrossVectors) {
    CrossLanes256<kVnni, kCrossVectors>(layout, pixels + k, indices + k);
  }
  for (; k + 8 <= count; k += 8) CrossLanes256<kVnni, 1>(layout, pixels + k, indices + k);
  for (; k < count; ++k) indices[k] = Nearest256<kVnni>(layout, pixels[k]);
}

#endif

#if QUINDLE_PALETTE_NEON

// The lanes form in 64-bit ARM's Advanced SIMD. NEON has no multiply-add of
// word pairs, but its widening multiply-accumulates take a 16-bit operand
// from a lane of another register: eight pixels' 16-bit words of 4 x c meet
// the entry's -128 x B, -128 x G, -128 x R, each adding 32-bit products into
// four lanes that start from the entry's bias. The keys are the x86 forms'
// keys exactly, so the same entry wins.

// Entry i's words (-128 x blue, -128 x green, -128 x red, 0) in one register.
inline int16x4_t EntryWordsNeon(const PaletteLayout& layout, std::size_t i) {
  const std::int16_t words[4] = {layout.blueGreen[2 * i], layout.blueGreen[2 * i + 1], layout.red[2 * i], 0};
  return vld1_s16(words);
}

// Eight pixels' channels as 16-bit words of 4 x c, and their least keys so far.
struct EightPixelsNeon {
  int16x8_t blue;
  int16x8_t green;
  int16x8_t red;
  int32x4_t bestLow;
  int32x4_t bestHigh;
};

// kGroups x 8 pixels, one to a lane. Four groups take 20 of the 32 vector
// registers; not yet measured on an ARM processor.
template <std::size_t kGroups>
inline void LanesNeon(const PaletteLayout& layout, const ColorQuad* pixels, std::uint8_t* indices) {
  EightPixelsNeon groups[kGroups];
  for (std::size_t g = 0; g < kGroups; ++g) {
    // Blue, green, red and alpha bytes of eight pixels, each in its register.
    const uint8x8x4_t channels = vld4_u8(reinterpret_cast<const std::uint8_t*>(pixels + 8 * g));
    groups[g].blue = vreinterpretq_s16_u16(vshll_n_u8(channels.val[0], 2));
    groups[g].green = vreinterpretq_s16_u16(vshll_n_u8(channels.val[1], 2));
    groups[g].red = vreinterpretq_s16_u16(vshll_n_u8(channels.val[2], 2));
    groups[g].bestLow = vdupq_n_s32(kNeverWins);
    groups[g].bestHigh = vdupq_n_s32(kNeverWins);
  }
  for (std::size_t i = 0; i < layout.count; ++i) {
    const int32x4_t bias = vld1q_dup_s32(layout.bias + i);
    const int16x4_t entry = EntryWordsNeon(layout, i);
    for (EightPixelsNeon& group : groups) {
      int32x4_t low = vmlal_lane_s16(bias, vget_low_s16(group.blue), entry, 0);
      int32x4_t high = vmlal_high_lane_s16(bias, group.blue, entry, 0);
      low = vmlal_lane_s16(low, vget_low_s16(group.green), entry, 1);
      high = vmlal_high_lane_s16(high, group.green, entry, 1);
      low = vmlal_lane_s16(low, vget_low_s16(group.red), entry, 2);
      high = vmlal_high_lane_s16(high, group.red, entry, 2);
      group.bestLow = vminq_s32(group.bestLow, low);
      group.bestHigh = vminq_s32(group.bestHigh, high);
    }
  }
  // The low byte of each lane is its index.
  for (std::size_t g = 0; g < kGroups; ++g) {
    const int16x8_t keys = vcombine_s16(vmovn_s32(groups[g].bestLow), vmovn_s32(groups[g].bestHigh));
    vst1_u8(indices + 8 * g, vreinterpret_u8_s8(vmovn_s16(keys)));
  }
}

// One colour against four entries at a time, then the least of the lanes.
inline std::uint8_t NearestNeon(const PaletteLayout& layout, ColorQuad color) {
  const auto blue = static_cast<std::int16_t>(ColorWord(color.blue));
  const auto green = static_cast<std::int16_t>(ColorWord(color.green));
  const auto red = static_cast<std::int16_t>(ColorWord(color.red));
  int32x4_t best = vdupq_n_s32(kNeverWins);
  for (std::size_t i = 0; i < layout.padded; i += 4) {
    // The pairs split into each word's four entries.
    const int16x4x2_t blueGreen = vld2_s16(layout.blueGreen + 2 * i);
    const int16x4_t entryRed = vld2_s16(layout.red + 2 * i).val[0];
    int32x4_t key = vmlal_n_s16(vld1q_s32(layout.bias + i), blueGreen.val[0], blue);
    key = vmlal_n_s16(key, blueGreen.val[1], green);
    key = vmlal_n_s16(key, entryRed, red);
    best = vminq_s32(best, key);
  }
  return static_cast<std::uint8_t>(vminvq_s32(best));
}

void ScanNeon(const PaletteLayout& layout, const ColorQuad* pixels, std::size_t count, std::uint8_t* indices) {
  std::size_t k = 0;
  for (; k + 32 <= count; k += 32) LanesNeon<4>(layout, pixels + k, indices + k);
  for (; k + 8 <= count; k += 8) LanesNeon<1>(layout, pixels + k, indices + k);
  for (; k < count; ++k) indices[k] = NearestNeon(layout, pixels[k]);
}

#endif

#if defined(__wasm_simd128__)

// The lanes form of the x86 scans in WebAssembly's 128-bit vectors: four
// pixels to a vector, their keys made by the same 16-bit multiply-adds.
// WebAssembly cannot ask at run time what it runs, so a build has SIMD128 or
// not, and the loader picks the build.

// Four B, G, R, A pixels to their operands' words, (4 blue, 4 green) and
// (4 red, 0): the bytes widened by a swizzle, whose index 0x80 gives a zero
// byte, then shifted by 2.
v128_t BlueGreenWords128(v128_t quads) {
  const v128_t bytes = wasm_i32x4_make(static_cast<std::int32_t>(0x80018000), static_cast<std::int32_t>(0x80058004),
                                       static_cast<std::int32_t>(0x80098008), static_cast<std::int32_t>(0x800D800C));
  return wasm_i16x8_shl(wasm_i8x16_swizzle(quads, bytes), 2);
}

v128_t RedWords128(v128_t quads) {
  const v128_t bytes = wasm_i32x4_make(static_cast<std::int32_t>(0x80808002), static_cast<std::int32_t>(0x80808006),
                                       static_cast<std::int32_t>(0x8080800A), static_cast<std::int32_t>(0x8080800E));
  return wasm_i16x8_shl(wasm_i8x16_swizzle(quads, bytes), 2);
}

// Entry i's pair of 16-bit words as one 32-bit lane.
v128_t EntrySplat128(const std::int16_t* words, std::size_t i) {
  std::int32_t pair = 0;
  std::memcpy(&pair, words + 2 * i, sizeof pair);
  return wasm_i32x4_splat(pair);
}

v128_t Key128(v128_t bias, v128_t blueGreenA, v128_t blueGreenB, v128_t redA, v128_t redB) {
  return wasm_i32x4_add(bias, wasm_i32x4_add(wasm_i32x4_dot_i16x8(blueGreenA, blueGreenB),
                                             wasm_i32x4_dot_i16x8(redA, redB)));
}

// One colour against four entries at a time, then the least of the lanes.
std::uint8_t Nearest128(const PaletteLayout& layout, ColorQuad color) {
  std::int32_t quad = 0;
  std::memcpy(&quad, &color, sizeof quad);
  const v128_t quads = wasm_i32x4_splat(quad);
  const v128_t blueGreen = BlueGreenWords128(quads);
  const v128_t red = RedWords128(quads);
  v128_t best = wasm_i32x4_splat(kNeverWins);
  for (std::size_t i = 0; i < layout.padded; i += 4) {
    best = wasm_i32x4_min(best, Key128(wasm_v128_load(layout.bias + i), wasm_v128_load(layout.blueGreen + 2 * i),
                                       blueGreen, wasm_v128_load(layout.red + 2 * i), red));
  }
  best = wasm_i32x4_min(best, wasm_i32x4_shuffle(best, best, 2, 3, 0, 1));
  best = wasm_i32x4_min(best, wasm_i32x4_shuffle(best, best, 1, 0, 3, 2));
  return static_cast<std::uint8_t>(wasm_i32x4_extract_lane(best, 0));
}

// kVectors x 4 pixels, one to a lane.
template <std::size_t kVectors>
void Lanes128(const PaletteLayout& layout, const ColorQuad* pixels, std::uint8_t* indices) {
  v128_t blueGreen[kVectors];
  v128_t red[kVectors];
  v128_t best[kVectors];
  for (std::size_t v = 0; v < kVectors; ++v) {
    const v128_t quads = wasm_v128_load(pixels + 4 * v);
    blueGreen[v] = BlueGreenWords128(quads);
    red[v] = RedWords128(quads);
    best[v] = wasm_i32x4_splat(kNeverWins);
  }
  for (std::size_t i = 0; i < layout.count; ++i) {
    const v128_t bias = wasm_i32x4_splat(layout.bias[i]);
    const v128_t entryBlueGreen = EntrySplat128(layout.blueGreen, i);
    const v128_t entryRed = EntrySplat128(layout.red, i);
    for (std::size_t v = 0; v < kVectors; ++v) {
      best[v] = wasm_i32x4_min(best[v], Key128(bias, blueGreen[v], entryBlueGreen, red[v], entryRed));
    }
  }
  // The low byte of each lane is its index.
  for (std::size_t v = 0; v < kVectors; ++v) {
    const v128_t lowBytes = wasm_i8x16_shuffle(best[v], best[v], 0, 4, 8, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const std::int32_t four = wasm_i32x4_extract_lane(lowBytes, 0);
    std::memcpy(indices + 4 * v, &four, sizeof four);
  }
}

void Scan128(const PaletteLayout& layout, const ColorQuad* pixels, std::size_t count, std::uint8_t* indices) {
  std::size_t k = 0;
  for (; k + 16 <= count; k += 16) Lanes128<4>(layout, pixels + k, indices + k);
  for (; k + 4 <= count; k += 4) Lanes128<1>(layout, pixels + k, indices + k);
  for (; k < count; ++k) indices[k] = Nearest128(layout, pixels[k]);
}

#endif

}  // namespace

bool ProcessorRuns(PaletteScan scan) {
  if (scan == PaletteScan::Portable) return true;
#if QUINDLE_PALETTE_VECTORS
  if (scan == PaletteScan::Avx2) return Features().avx2;
  if (scan == PaletteScan::Avx2Vnni) return Features().avx2Vnni;
  if (scan == PaletteScan::Avx512) return Features().avx512bw;
  if (scan == PaletteScan::Avx512Vnni) return Features().avx512Vnni;
#endif
#if defined(__wasm_simd128__)
  if (scan == PaletteScan::Simd128) return true;
#endif
#if QUINDLE_PALETTE_NEON
  if (scan == PaletteScan::Neon) return Features().neon;
#endif
  return false;
}

PaletteScan FastestPaletteScan() {
  static const PaletteScan fastest =
      FirstThatRuns({PaletteScan::Avx512Vnni, PaletteScan::Avx512, PaletteScan::Avx2Vnni,
                     PaletteScan::Avx2, PaletteScan::Simd128, PaletteScan::Neon},
                    PaletteScan::Portable);
  return fastest;
}

const char* Describe(PaletteScan scan) {
  switch (scan) {
    case PaletteScan::Portable:
      return "portable";
    case PaletteScan::Avx2:
      return "avx2";
    case PaletteScan::Avx2Vnni:
      return "avx2vnni";
    case PaletteScan::Avx512:
      return "avx512";
    case PaletteScan::Avx512Vnni:
      return "avx512vnni";
    case PaletteScan::Simd128:
      return "simd128";
    case PaletteScan::Neon:
      return "neon";
  }
  return "unknown";
}

PaletteSearch::PaletteSearch(const BitmapImage& image) : PaletteSearch(image, FastestPaletteScan()) {}

PaletteSearch::PaletteSearch(const BitmapImage& image, PaletteScan scan)
    : PaletteSearch(image.Palette(), scan) {}

PaletteSearch::PaletteSearch(std::span<const ColorQuad> palette, PaletteScan scan)
    : scan_(ProcessorRuns(scan) ? scan : PaletteScan::Portable) {
  count_ = std::min(palette.size(), bias_.size());
  for (std::size_t i = 0; i < count_; ++i) {
    const ColorQuad entry = palette[i];
    blueGreen_[2 * i] = static_cast<std::int16_t>(kEntryScale * entry.blue);
    blueGreen_[2 * i + 1] = static_cast<std::int16_t>(kEntryScale * entry.green);
    red_[2 * i] = static_cast<std::int16_t>(kEntryScale * entry.red);
    bias_[i] = 256 * (entry.blue * entry.blue + entry.green * entry.green + entry.red * entry.red) +
               static_cast<std::int32_t>(i);
    crossGreen_[2 * i] = static_cast<std::int16_t>(kCrossColorScale * entry.green);
    crossBlueRed_[2 * i] = static_cast<std::int16_t>(kCrossEntryScale * entry.blue);
    crossBlueRed_[2 * i + 1] = static_cast<std::int16_t>(kCrossEntryScale * entry.red);
    crossBias_[i] = bias_[i] + 512 * entry.blue * entry.green;
  }
  std::fill(bias_.begin() + static_cast<std::ptrdiff_t>(count_), bias_.end(), kNeverWins);
  std::fill(crossBias_.begin() + static_cast<std::ptrdiff_t>(count_), crossBias_.end(), kNeverWins);
}

PaletteLayout PaletteSearch::Layout(std::size_t padded) const {
  return PaletteLayout{blueGreen_.data(), red_.data(),          bias_.data(),     count_, padded,
                       crossGreen_.data(), crossBlueRed_.data(), crossBias_.data()};
}

std::uint8_t PaletteSearch::Nearest(ColorQuad color) const {
  if (count_ == 0) return 0;
  if (count_ <= kScalarEntries) {
    return NearestPortable(Layout(count_), color);
  }
  std::uint8_t index = 0;
  NearestMany(&color, 1, &index);
  return index;
}

void PaletteSearch::NearestMany(const ColorQuad* pixels, std::size_t count, std::uint8_t* indices) const {
  if (count_ == 0) {
    std::fill_n(indices, count, std::uint8_t{0});
    return;
  }
  const PaletteLayout layout = Layout((count_ + kBlock - 1) / kBlock * kBlock);
  switch (scan_) {
#if QUINDLE_PALETTE_VECTORS
    case PaletteScan::Avx512Vnni:
      return Scan512<true>(layout, pixels, count, indices);
    case PaletteScan::Avx512:
      return Scan512<false>(layout, pixels, count, indices);
    case PaletteScan::Avx2Vnni:
      return CrossScan256<true>(layout, pixels, count, indices);
    case PaletteScan::Avx2:
      return CrossScan256<false>(layout, pixels, count, indices);
#endif
#if defined(__wasm_simd128__)
    case PaletteScan::Simd128:
      return Scan128(layout, pixels, count, indices);
#endif
#if QUINDLE_PALETTE_NEON
    case PaletteScan::Neon:
      return ScanNeon(layout, pixels, count, indices);
#endif
    default:
      return ScanPortable(layout, pixels, count, indices);
  }
}

std::uint8_t NearestPaletteIndex(const BitmapImage& image, ColorQuad color) {
  // The strict-less scan that stops at an exact match.
  const auto palette = image.Palette();
  std::int32_t best = kNeverWins;
  std::size_t result = 0;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::int32_t db = palette[i].blue - color.blue;
    const std::int32_t dg = palette[i].green - color.green;
    const std::int32_t dr = palette[i].red - color.red;
    const std::int32_t distance = db * db + dg * dg + dr * dr;
    if (distance < best) {
      best = distance;
      result = i;
      if (distance == 0) break;
    }
  }
  return static_cast<std::uint8_t>(result);
}

}  // namespace quindle
