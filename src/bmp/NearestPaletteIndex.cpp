#include "bmp/NearestPaletteIndex.h"

#include <algorithm>
#include <limits>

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

namespace quindle {

namespace {

// For one colour c the squared distance to entry e is |e|^2 - 2 e.c + |c|^2,
// and |c|^2 is the same for every entry. So each entry's key
//   256 x (|e|^2 - 2 e.c) + i  =  256 x (distance - |c|^2) + i
// orders the entries by distance, then by index, and the smallest key names
// the lowest index at the smallest distance; its low 8 bits are that index.
// 512 x e.c comes from 16-bit multiply-adds of 4 x e (at most 1020) with
// -128 x c (at least -32640); every key lies within +-2^27.
constexpr std::int32_t kEntryScale = 4;
constexpr std::int32_t kColorScale = -128;
constexpr std::int32_t kNeverWins = std::numeric_limits<std::int32_t>::max();
// Entries per AVX-512 vector; the palette is padded to a whole number of them.
constexpr std::size_t kBlock = 16;
// Pixels that share one pass over the palette in the vector scans.
constexpr std::size_t kGroup = 4;

struct PaletteLayout {
  const std::int16_t* blueGreen;
  const std::int16_t* red;
  const std::int32_t* bias;
  std::size_t count;   // palette entries
  std::size_t padded;  // count rounded up to whole blocks
};

std::int32_t ColorWord(std::uint8_t channel) { return kColorScale * channel; }

void ScanPortable(const PaletteLayout& layout, const ColorQuad* pixels, std::size_t count,
                  std::uint8_t* indices) {
  for (std::size_t k = 0; k < count; ++k) {
    const std::int32_t blue = ColorWord(pixels[k].blue);
    const std::int32_t green = ColorWord(pixels[k].green);
    const std::int32_t red = ColorWord(pixels[k].red);
    std::int32_t best = kNeverWins;
    for (std::size_t i = 0; i < layout.count; ++i) {
      const std::int32_t key = layout.bias[i] + layout.blueGreen[2 * i] * blue +
                               layout.blueGreen[2 * i + 1] * green + layout.red[2 * i] * red;
      best = std::min(best, key);
    }
    indices[k] = static_cast<std::uint8_t>(best);
  }
}

#if QUINDLE_PALETTE_VECTORS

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

// The low 8 bits of the least key of a vector: the index it names.
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint8_t IndexOfLeast(__m256i keys) {
  __m128i least = _mm_min_epi32(_mm256_castsi256_si128(keys), _mm256_extracti128_si256(keys, 1));
  least = _mm_min_epi32(least, _mm_shuffle_epi32(least, 0x4E));
  least = _mm_min_epi32(least, _mm_shuffle_epi32(least, 0xB1));
  return static_cast<std::uint8_t>(_mm_cvtsi128_si32(least));
}

template <bool kVnni>
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline __m512i Key512(
    __m512i bias, __m512i entryBlueGreen, __m512i colorBlueGreen, __m512i entryRed, __m512i colorRed) {
  if constexpr (kVnni) {
    // vpdpwssd by name: this code is compiled for AVX-512BW, and runs only
    // where the processor also reports VNNI.
    asm("vpdpwssd %2, %1, %0" : "+v"(bias) : "v"(entryBlueGreen), "v"(colorBlueGreen));
    asm("vpdpwssd %2, %1, %0" : "+v"(bias) : "v"(entryRed), "v"(colorRed));
    return bias;
  } else {
    return _mm512_add_epi32(bias, _mm512_add_epi32(_mm512_madd_epi16(entryBlueGreen, colorBlueGreen),
                                                   _mm512_madd_epi16(entryRed, colorRed)));
  }
}

template <bool kVnni, std::size_t kPixels>
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline void Group512(
    const PaletteLayout& layout, const ColorQuad* pixels, std::uint8_t* indices) {
  __m512i blueGreen[kPixels];
  __m512i red[kPixels];
  __m512i best[kPixels];
  for (std::size_t p = 0; p < kPixels; ++p) {
    blueGreen[p] = _mm512_set1_epi32(BlueGreenOperand(pixels[p]));
    red[p] = _mm512_set1_epi32(RedOperand(pixels[p]));
    best[p] = _mm512_set1_epi32(kNeverWins);
  }
  for (std::size_t i = 0; i < layout.padded; i += kBlock) {
    const __m512i entryBlueGreen = _mm512_load_si512(layout.blueGreen + 2 * i);
    const __m512i entryRed = _mm512_load_si512(layout.red + 2 * i);
    const __m512i bias = _mm512_load_si512(layout.bias + i);
    for (std::size_t p = 0; p < kPixels; ++p) {
      best[p] = _mm512_min_epi32(best[p], Key512<kVnni>(bias, entryBlueGreen, blueGreen[p], entryRed, red[p]));
    }
  }
  for (std::size_t p = 0; p < kPixels; ++p) {
    indices[p] = IndexOfLeast(_mm256_min_epi32(_mm512_castsi512_si256(best[p]),
                                               _mm512_extracti64x4_epi64(best[p], 1)));
  }
}

template <bool kVnni>
[[gnu::target("avx512f,avx512bw")]] void Scan512(const PaletteLayout& layout, const ColorQuad* pixels,
                                                 std::size_t count, std::uint8_t* indices) {
  std::size_t k = 0;
  for (; k + kGroup <= count; k += kGroup) Group512<kVnni, kGroup>(layout, pixels + k, indices + k);
  for (; k < count; ++k) Group512<kVnni, 1>(layout, pixels + k, indices + k);
}

template <std::size_t kPixels>
[[gnu::target("avx2"), gnu::always_inline]] inline void Group256(const PaletteLayout& layout,
                                                                 const ColorQuad* pixels,
                                                                 std::uint8_t* indices) {
  __m256i blueGreen[kPixels];
  __m256i red[kPixels];
  __m256i best[kPixels];
  for (std::size_t p = 0; p < kPixels; ++p) {
    blueGreen[p] = _mm256_set1_epi32(BlueGreenOperand(pixels[p]));
    red[p] = _mm256_set1_epi32(RedOperand(pixels[p]));
    best[p] = _mm256_set1_epi32(kNeverWins);
  }
  // Eight entries per vector: a block is two vectors.
  for (std::size_t i = 0; i < layout.padded; i += kBlock / 2) {
    const __m256i entryBlueGreen = _mm256_load_si256(reinterpret_cast<const __m256i*>(layout.blueGreen + 2 * i));
    const __m256i entryRed = _mm256_load_si256(reinterpret_cast<const __m256i*>(layout.red + 2 * i));
    const __m256i bias = _mm256_load_si256(reinterpret_cast<const __m256i*>(layout.bias + i));
    for (std::size_t p = 0; p < kPixels; ++p) {
      const __m256i key = _mm256_add_epi32(bias, _mm256_add_epi32(_mm256_madd_epi16(entryBlueGreen, blueGreen[p]),
                                                                  _mm256_madd_epi16(entryRed, red[p])));
      best[p] = _mm256_min_epi32(best[p], key);
    }
  }
  for (std::size_t p = 0; p < kPixels; ++p) indices[p] = IndexOfLeast(best[p]);
}

[[gnu::target("avx2")]] void Scan256(const PaletteLayout& layout, const ColorQuad* pixels, std::size_t count,
                                     std::uint8_t* indices) {
  std::size_t k = 0;
  for (; k + kGroup <= count; k += kGroup) Group256<kGroup>(layout, pixels + k, indices + k);
  for (; k < count; ++k) Group256<1>(layout, pixels + k, indices + k);
}

struct ProcessorFeatures {
  bool avx2 = false;
  bool avx512 = false;  // F and BW
  bool avx512Vnni = false;
};

const ProcessorFeatures& Features() {
  static const ProcessorFeatures features = [] {
    __builtin_cpu_init();
    ProcessorFeatures found;
    found.avx2 = __builtin_cpu_supports("avx2") != 0;
    found.avx512 = __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
    found.avx512Vnni = found.avx512 && __builtin_cpu_supports("avx512vnni") != 0;
    return found;
  }();
  return features;
}

#endif

}  // namespace

bool ProcessorRuns(PaletteScan scan) {
  if (scan == PaletteScan::Portable) return true;
#if QUINDLE_PALETTE_VECTORS
  if (scan == PaletteScan::Avx2) return Features().avx2;
  if (scan == PaletteScan::Avx512) return Features().avx512;
  if (scan == PaletteScan::Avx512Vnni) return Features().avx512Vnni;
#endif
  return false;
}

PaletteScan FastestPaletteScan() {
  static const PaletteScan fastest = [] {
    for (const PaletteScan scan : {PaletteScan::Avx512Vnni, PaletteScan::Avx512, PaletteScan::Avx2}) {
      if (ProcessorRuns(scan)) return scan;
    }
    return PaletteScan::Portable;
  }();
  return fastest;
}

const char* Describe(PaletteScan scan) {
  switch (scan) {
    case PaletteScan::Portable:
      return "portable";
    case PaletteScan::Avx2:
      return "avx2";
    case PaletteScan::Avx512:
      return "avx512";
    case PaletteScan::Avx512Vnni:
      return "avx512vnni";
  }
  return "unknown";
}

PaletteSearch::PaletteSearch(const BitmapImage& image) : PaletteSearch(image, FastestPaletteScan()) {}

PaletteSearch::PaletteSearch(const BitmapImage& image, PaletteScan scan)
    : scan_(ProcessorRuns(scan) ? scan : PaletteScan::Portable) {
  const auto palette = image.Palette();
  count_ = std::min(palette.size(), bias_.size());
  for (std::size_t i = 0; i < count_; ++i) {
    const ColorQuad entry = palette[i];
    blueGreen_[2 * i] = static_cast<std::int16_t>(kEntryScale * entry.blue);
    blueGreen_[2 * i + 1] = static_cast<std::int16_t>(kEntryScale * entry.green);
    red_[2 * i] = static_cast<std::int16_t>(kEntryScale * entry.red);
    bias_[i] = 256 * (entry.blue * entry.blue + entry.green * entry.green + entry.red * entry.red) +
               static_cast<std::int32_t>(i);
  }
  std::fill(bias_.begin() + static_cast<std::ptrdiff_t>(count_), bias_.end(), kNeverWins);
}

std::uint8_t PaletteSearch::Nearest(ColorQuad color) const {
  std::uint8_t index = 0;
  NearestMany(&color, 1, &index);
  return index;
}

void PaletteSearch::NearestMany(const ColorQuad* pixels, std::size_t count, std::uint8_t* indices) const {
  if (count_ == 0) {
    std::fill_n(indices, count, std::uint8_t{0});
    return;
  }
  const PaletteLayout layout{blueGreen_.data(), red_.data(), bias_.data(), count_,
                             (count_ + kBlock - 1) / kBlock * kBlock};
  switch (scan_) {
#if QUINDLE_PALETTE_VECTORS
    case PaletteScan::Avx512Vnni:
      return Scan512<true>(layout, pixels, count, indices);
    case PaletteScan::Avx512:
      return Scan512<false>(layout, pixels, count, indices);
    case PaletteScan::Avx2:
      return Scan256(layout, pixels, count, indices);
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
