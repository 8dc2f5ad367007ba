#pragma once

#include <cstdint>

#include "image/BitmapImage.h"

namespace quindle {

// Row codecs convert between one file row (its bytes and their count) and row y
// of the image (0 = top; a row outside the image is brought to the nearest
// edge row). False, touching nothing, when the buffer is shorter than the
// row's data bytes. Decoders write the grid, encoders read it; the bytes after
// a row's data bytes are neither read nor written. They run the codec that
// Load and Save run, at the depth their name says.
bool DecodeRow1(BitmapImage& image, const std::uint8_t* buffer, std::int32_t length,
                std::int32_t y);
bool DecodeRow4(BitmapImage& image, const std::uint8_t* buffer, std::int32_t length,
                std::int32_t y);
bool DecodeRow8(BitmapImage& image, const std::uint8_t* buffer, std::int32_t length,
                std::int32_t y);
bool DecodeRow24(BitmapImage& image, const std::uint8_t* buffer, std::int32_t length,
                 std::int32_t y);
bool DecodeRow32(BitmapImage& image, const std::uint8_t* buffer, std::int32_t length,
                 std::int32_t y);

bool EncodeRow1(const BitmapImage& image, std::uint8_t* buffer, std::int32_t length,
                std::int32_t y);
bool EncodeRow4(const BitmapImage& image, std::uint8_t* buffer, std::int32_t length,
                std::int32_t y);
bool EncodeRow8(const BitmapImage& image, std::uint8_t* buffer, std::int32_t length,
                std::int32_t y);
bool EncodeRow24(const BitmapImage& image, std::uint8_t* buffer, std::int32_t length,
                 std::int32_t y);
bool EncodeRow32(const BitmapImage& image, std::uint8_t* buffer, std::int32_t length,
                 std::int32_t y);

}  // namespace quindle
