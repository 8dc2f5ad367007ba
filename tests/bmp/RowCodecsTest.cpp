/*
 * Checks the 1-, 4-, 8-, 24- and 32-bit row decoders and encoders against hand-packed bytes, then
 * the nearest-palette lookup. Each DecodeRowN and EncodeRowN call takes an image, a byte buffer,
 * its length and a row index. A buffer too short for the row gives false and leaves the image or
 * the buffer unchanged. A long enough buffer has only the row's own bytes read or written, so
 * trailing padding stays as it was. Indexed decoding stores palette colours in the pixels, and
 * encoding turns them back into indices through NearestPaletteIndex.
 */
#include "bmp/RowCodecs.h"

#include <gtest/gtest.h>

#include <array>

#include "bmp/NearestPaletteIndex.h"

namespace quindle {
namespace {

// Makes a one-row image at an indexed depth. Its pixels start as kWhite, as the refused decode
// below shows.
void MakeIndexedRow(BitmapImage& image, int depth, int width) {
  image.SetDepth(depth);
  image.SetDimensions(width, 1);
}

TEST(IndexedRowCodecs, FourBitRowOfFivePixels) {
  BitmapImage image;
  MakeIndexedRow(image, 4, 5);
  const std::array<std::uint8_t, 3> row{0x12, 0x34, 0x5F};  // low nibble of the last byte is no pixel
  // Five 4-bit pixels need three bytes (20 bits rounded up), so a length of 2 is refused.
  EXPECT_FALSE(DecodeRow4(image, row.data(), 2, 0));
  EXPECT_EQ(image.ReadPixel(0, 0), kWhite);

  ASSERT_TRUE(DecodeRow4(image, row.data(), 3, 0));
  for (int x = 0; x < 5; ++x) {
    // Nibbles are taken high first, so 0x12 0x34 0x5F give indices 1 to 5.
    EXPECT_EQ(image.ReadPixel(x, 0), image.PaletteEntry(x + 1)) << x;
  }

  std::array<std::uint8_t, 4> encoded{0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_FALSE(EncodeRow4(image, encoded.data(), 2, 0));
  EXPECT_EQ(encoded, (std::array<std::uint8_t, 4>{0xAA, 0xAA, 0xAA, 0xAA}));
  ASSERT_TRUE(EncodeRow4(image, encoded.data(), 4, 0));
  // Exactly three bytes are written, with the unused low nibble cleared to 0x50 and the fourth
  // byte left at 0xAA.
  EXPECT_EQ(encoded, (std::array<std::uint8_t, 4>{0x12, 0x34, 0x50, 0xAA}));
}

TEST(IndexedRowCodecs, OneBitRowOfNinePixels) {
  BitmapImage image;
  MakeIndexedRow(image, 1, 9);
  const std::array<std::uint8_t, 2> row{0xA5, 0xFF};  // bits 6..0 of byte 1 are no pixels
  ASSERT_TRUE(DecodeRow1(image, row.data(), 2, 0));
  // 0xA5 is 10100101, read most significant bit first; the ninth pixel is bit 7 of 0xFF.
  const int expected[9] = {1, 0, 1, 0, 0, 1, 0, 1, 1};
  for (int x = 0; x < 9; ++x) {
    EXPECT_EQ(image.ReadPixel(x, 0), image.PaletteEntry(expected[x])) << x;
  }
  // One byte holds only eight of the nine pixels.
  EXPECT_FALSE(DecodeRow1(image, row.data(), 1, 0));

  std::array<std::uint8_t, 4> encoded{0x11, 0x22, 0x33, 0x44};
  ASSERT_TRUE(EncodeRow1(image, encoded.data(), 4, 0));
  // The ninth pixel becomes the top bit, 0x80, with its other bits cleared, and bytes 2 and 3 are
  // untouched.
  EXPECT_EQ(encoded, (std::array<std::uint8_t, 4>{0xA5, 0x80, 0x33, 0x44}));
}

TEST(IndexedRowCodecs, EightBitRowExactlyAsLongAsTheWidth) {
  BitmapImage image;
  MakeIndexedRow(image, 8, 3);
  const std::array<std::uint8_t, 3> row{249, 250, 251};
  EXPECT_FALSE(DecodeRow8(image, row.data(), 2, 0));
  ASSERT_TRUE(DecodeRow8(image, row.data(), 3, 0));
  EXPECT_EQ(image.ReadPixel(0, 0), MakeColor(255, 0, 0));
  EXPECT_EQ(image.ReadPixel(2, 0), MakeColor(255, 255, 0));
  std::array<std::uint8_t, 3> encoded{};
  ASSERT_TRUE(EncodeRow8(image, encoded.data(), 3, 0));
  EXPECT_EQ(encoded, row);
}

TEST(IndexedRowCodecs, DecodingCopiesThePaletteAlpha) {
  BitmapImage image;
  MakeIndexedRow(image, 8, 1);
  image.SetPaletteEntry(7, MakeColor(1, 2, 3, 77));
  const std::uint8_t row[1] = {7};
  ASSERT_TRUE(DecodeRow8(image, row, 1, 0));
  EXPECT_EQ(image.ReadPixel(0, 0), MakeColor(1, 2, 3, 77));
}

TEST(DirectRowCodecs, LengthTestsAndAlpha) {
  BitmapImage image;
  image.SetDimensions(2, 1);
  // Alpha 9 is preset to show that a 24-bit decode keeps the pixel's existing alpha.
  image.PixelAt(0, 0) = MakeColor(9, 9, 9, 9);
  const std::array<std::uint8_t, 8> row{1, 2, 3, 4, 5, 6, 7, 8};
  // Two pixels need 6 bytes at 24 bits and 8 at 32, so 5 and 7 are refused.
  EXPECT_FALSE(DecodeRow24(image, row.data(), 5, 0));
  EXPECT_FALSE(DecodeRow32(image, row.data(), 7, 0));
  EXPECT_EQ(image.ReadPixel(0, 0), MakeColor(9, 9, 9, 9));

  ASSERT_TRUE(DecodeRow24(image, row.data(), 6, 0));
  // Bytes come in blue, green, red order, so 1, 2, 3 become red 3, green 2, blue 1.
  EXPECT_EQ(image.ReadPixel(0, 0), MakeColor(3, 2, 1, 9));  // alpha kept at 24 bits
  EXPECT_EQ(image.ReadPixel(1, 0), MakeColor(6, 5, 4, 0));
  ASSERT_TRUE(DecodeRow32(image, row.data(), 8, 0));
  // At 32 bits the fourth byte becomes alpha: 5, 6, 7, 8 give (7, 6, 5, 8).
  EXPECT_EQ(image.ReadPixel(1, 0), MakeColor(7, 6, 5, 8));

  std::array<std::uint8_t, 8> encoded{};
  encoded.fill(0xEE);
  EXPECT_FALSE(EncodeRow24(image, encoded.data(), 5, 0));
  ASSERT_TRUE(EncodeRow24(image, encoded.data(), 8, 0));
  // Only six bytes are written, from (3, 2, 1) and (7, 6, 5), so the last two stay 0xEE.
  EXPECT_EQ(encoded, (std::array<std::uint8_t, 8>{1, 2, 3, 5, 6, 7, 0xEE, 0xEE}));
  ASSERT_TRUE(EncodeRow32(image, encoded.data(), 8, 0));
  // Both pixels now carry the alphas 4 and 8 taken from the 32-bit decode, so the row comes back
  // exactly.
  EXPECT_EQ(encoded, row);
}

// The row operations work on any image, whatever its depth: a row index
// outside the image goes to the nearest edge row, and an indexed byte is the
// sum of its fields' indices times their weights, low 8 bits kept.
TEST(IndexedRowCodecs, RowIndexOutsideTheImageIsClampedToTheEdge) {
  BitmapImage image;
  MakeIndexedRow(image, 8, 2);
  image.SetDimensions(2, 3);
  const std::uint8_t row[4] = {5, 6, 0, 0};
  struct Case {
    std::int32_t y;
    std::int32_t lands;
  };
  // −1 and −100000 land on row 0; 3 and the largest int32 land on row 2, the last of three.
  for (const Case c : {Case{-1, 0}, Case{-100000, 0}, Case{3, 2}, Case{2147483647, 2}}) {
    SCOPED_TRACE(c.y);
    // Set again each time, so the rows the previous case wrote are white for the per-row check.
    image.SetDimensions(2, 3);
    ASSERT_TRUE(DecodeRow8(image, row, 4, c.y));
    for (std::int32_t y = 0; y < 3; ++y) {
      EXPECT_EQ(image.ReadPixel(1, y), y == c.lands ? image.PaletteEntry(6) : kWhite) << y;
    }
    std::uint8_t encoded[4] = {9, 9, 9, 9};
    ASSERT_TRUE(EncodeRow8(image, encoded, 4, c.y));
    // Encoding reads the same clamped row, so pixel 1 gives back index 6.
    EXPECT_EQ(encoded[1], 6);
  }
}

TEST(IndexedRowCodecs, FieldsAreWeightedSumsKeepingTheLowEightBits) {
  // An 8-bit image has 256 entries, so one- and four-bit fields receive
  // indices too large for them; they add up, they are not OR-ed.
  BitmapImage image;
  MakeIndexedRow(image, 8, 3);
  for (std::int32_t x = 0; x < 3; ++x) image.PixelAt(x, 0) = image.PaletteEntry(x == 1 ? 0xFF : 0x13);

  std::uint8_t packed[1] = {};
  ASSERT_TRUE(EncodeRow1(image, packed, 1, 0));
  // 0x13 × 128 + 0xFF × 64 + 0x13 × 32 = 2432 + 16320 + 608 = 19360. Its low 8 bits are 0xA0,
  // where an OR would give 0xFF.
  EXPECT_EQ(packed[0], static_cast<std::uint8_t>(0x13 * 128 + 0xFF * 64 + 0x13 * 32));

  std::uint8_t nibbles[2] = {};
  ASSERT_TRUE(EncodeRow4(image, nibbles, 2, 0));
  // 0x13 × 16 + 0xFF = 559, which keeps 0x2F; the second byte is 304, which keeps 0x30.
  EXPECT_EQ(nibbles[0], static_cast<std::uint8_t>(0x13 * 16 + 0xFF));
  EXPECT_EQ(nibbles[1], static_cast<std::uint8_t>(0x13 * 16));
}

TEST(NearestPaletteIndex, TiesAndExactMatches) {
  BitmapImage image;
  image.SetDepth(1);
  // In the default two-entry palette, grey 127 falls on index 0 and 128 on index 1.
  EXPECT_EQ(NearestPaletteIndex(image, MakeColor(127, 127, 127)), 0);
  EXPECT_EQ(NearestPaletteIndex(image, MakeColor(128, 128, 128)), 1);

  // Equal distance 100 from both entries: the lower index wins.
  image.SetPaletteEntry(0, MakeColor(10, 0, 0));
  image.SetPaletteEntry(1, MakeColor(0, 10, 0));
  EXPECT_EQ(NearestPaletteIndex(image, MakeColor(0, 0, 0)), 0);

  image.SetDepth(8);
  image.SetPaletteEntry(3, MakeColor(11, 22, 33, 0));
  image.SetPaletteEntry(7, MakeColor(11, 22, 33, 5));
  EXPECT_EQ(NearestPaletteIndex(image, MakeColor(11, 22, 33, 99)), 3);  // alpha takes no part

  image.SetDimensions(1, 1);
  const std::uint8_t row[1] = {7};
  ASSERT_TRUE(DecodeRow8(image, row, 1, 0));
  std::uint8_t encoded[1] = {};
  ASSERT_TRUE(EncodeRow8(image, encoded, 1, 0));
  // Entry 7 decodes to (11, 22, 33, 5), and the lookup finds index 3 with the same RGB first, so
  // index 7 does not survive the round trip.
  EXPECT_EQ(encoded[0], 3);

  image.SetDepth(24);
  // At a direct-colour depth the lookup gives 0.
  EXPECT_EQ(NearestPaletteIndex(image, MakeColor(1, 2, 3)), 0);
}

}  // namespace
}  // namespace quindle
