#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "export/ChannelBrightness.h"
#include "image/ColorQuad.h"

namespace quindle {

// The instructions the packed brightness pass can run with. Every form gives
// the bytes of the channel tables; SSE2 exists on x86-64 builds, AVX2 and
// AVX-512 on x86-64 ELF builds only, NEON on 64-bit ARM builds.
enum class BrightnessForm {
  Portable,  // the tables, pixel by pixel
  Sse2,
  Avx2,
  Avx512,  // AVX-512F
  Neon,    // 64-bit ARM's Advanced SIMD
};

// Whether this build has the form and this processor runs it.
bool ProcessorRuns(BrightnessForm form);
// The fastest form this processor runs; chosen once per process.
BrightnessForm FastestBrightnessForm();
const char* Describe(BrightnessForm form);

// The brightness job's pixel map. Pixel by pixel it looks up the channel
// tables; over packed rows it computes the same products in vector
// registers: each byte as a single-precision float times its channel's
// factor, clamped to 0..255 in floating point, then truncated. Those are the
// operations the tables were filled with, so every byte is the table's.
class BrightnessMap {
 public:
  // A form the processor does not run falls back to the portable one.
  BrightnessMap(std::int32_t redPercent, std::int32_t greenPercent, std::int32_t bluePercent,
                BrightnessForm form = FastestBrightnessForm());

  ColorQuad operator()(const ColorQuad& pixel) const { return tables_(pixel); }

  // Maps blue, green and red of `count` pixels of `bytesPerPixel` (3 or 4)
  // bytes each, in place; a fourth byte is kept.
  void MapPacked(std::uint8_t* bytes, std::int32_t count, std::int32_t bytesPerPixel) const;

  BrightnessForm Form() const { return form_; }

 private:
  // The largest group of bytes one vector step covers: 3 units of 64 bytes,
  // whole pixels of 3 and of 4 bytes.
  static constexpr std::size_t kGroupBytes = 192;

  ChannelTables tables_;
  BrightnessForm form_;
  // The factor of every byte of a group: blue, green, red (and 1 for the
  // fourth byte of a 4-byte pixel), repeating.
  alignas(64) std::array<float, kGroupBytes> threeBytePattern_{};
  alignas(64) std::array<float, kGroupBytes> fourBytePattern_{};
};

}  // namespace quindle
