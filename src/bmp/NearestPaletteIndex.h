#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "image/BitmapImage.h"

namespace quindle {

struct PaletteLayout;

// The index of the palette entry nearest to a colour by the summed squared
// difference of blue, green and red; alpha takes no part. The lowest index
// wins a tie, so an exact match is the first entry of that colour. 0 for an
// image without a palette, whose every entry is the white fallback. One
// straightforward scan, for a single colour.
std::uint8_t NearestPaletteIndex(const BitmapImage& image, ColorQuad color);

// The instructions a PaletteSearch can scan with. Every way gives the same
// results; the x86 vector ones exist on x86-64 ELF builds only, Simd128 in
// WebAssembly builds made with SIMD128, Neon in 64-bit ARM builds.
enum class PaletteScan {
  Portable,
  Avx2,
  Avx2Vnni,    // and AVX-VNNI's multiply-add into an accumulator, 256 bits
  Avx512,      // AVX-512F and AVX-512BW
  Avx512Vnni,  // and AVX-512 VNNI's multiply-add into an accumulator
  Simd128,     // WebAssembly's 128-bit vectors
  Neon,        // 64-bit ARM's Advanced SIMD
};

// Whether this build has the scan and this processor runs it.
bool ProcessorRuns(PaletteScan scan);
// The fastest scan this processor runs; chosen once per process.
PaletteScan FastestPaletteScan();
// "portable", "avx2", "avx2vnni", "avx512", "avx512vnni", "simd128" or "neon".
const char* Describe(PaletteScan scan);

// The same search over a copy of the palette laid out once for vector
// arithmetic, for encoding many pixels. Each pixel is still compared with
// every entry; nothing is remembered from one pixel to the next.
class PaletteSearch {
 public:
  explicit PaletteSearch(const BitmapImage& image);
  // A scan the processor does not run falls back to the portable one.
  PaletteSearch(const BitmapImage& image, PaletteScan scan);
  // The same over a palette of its own (entries past 256 take no part).
  explicit PaletteSearch(std::span<const ColorQuad> palette,
                         PaletteScan scan = FastestPaletteScan());

  std::uint8_t Nearest(ColorQuad color) const;
  // indices[k] = Nearest(pixels[k]) for every k < count; quicker than one
  // call per pixel because several pixels share each pass over the palette.
  void NearestMany(const ColorQuad* pixels, std::size_t count, std::uint8_t* indices) const;

  PaletteScan Scan() const { return scan_; }

 private:
  PaletteScan scan_ = PaletteScan::Portable;
  std::size_t count_ = 0;
  // Entry i as 16-bit words: blueGreen_[2i], blueGreen_[2i + 1] hold -128 x
  // blue and -128 x green, red_[2i] holds -128 x red and red_[2i + 1] is 0,
  // so each entry is one 32-bit lane of a multiply-add; bias_[i] holds
  // 256 x (blue^2 + green^2 + red^2) + i. Entries past the palette, up to a
  // whole number of vectors, are zero with a bias that never wins.
  alignas(64) std::array<std::int16_t, 512> blueGreen_{};
  alignas(64) std::array<std::int16_t, 512> red_{};
  alignas(64) std::array<std::int32_t, 256> bias_{};
  // The same entries for keys of one multiply-add each: crossGreen_ holds
  // 8 x green and 0, crossBlueRed_ -64 x blue and -64 x red, and
  // crossBias_[i] is bias_[i] + 512 x blue x green; past the palette it is
  // a bias that never wins, as in bias_.
  std::array<std::int16_t, 512> crossGreen_{};
  std::array<std::int16_t, 512> crossBlueRed_{};
  std::array<std::int32_t, 256> crossBias_{};

  PaletteLayout Layout(std::size_t padded) const;
};

}  // namespace quindle
