/*
 * Tests that Save writes the exact bytes of a BMP file and that Load reads them back. SavedBytes
 * saves an image into a temporary directory and returns the file, and U16At and U32At read
 * little-endian fields from it at fixed offsets. The tests check header fields for several depths
 * and sizes, 16-bit words and masks, resolution, palette and alpha bytes, and how indexed pixels
 * are matched to the palette.
 */
#include "bmp/BmpWriter.h"

#include <gtest/gtest.h>

#include "bmp/BmpReader.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

// Assembles four bytes at offset, lowest first; the caller must keep offset + 3 inside the vector.
std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset] | bytes[offset + 1] << 8 |
                                    bytes[offset + 2] << 16 | bytes[offset + 3] << 24);
}
std::uint16_t U16At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// EXPECT rather than ASSERT, so a failed save is reported and the file is still read and returned.
std::vector<std::uint8_t> SavedBytes(const BitmapImage& image) {
  testing::TempDir dir;
  const auto path = dir / "out.bmp";
  EXPECT_TRUE(Save(image, path.c_str()));
  return testing::ReadBytes(path);
}

TEST(Save, HeaderValuesPerDepth) {
  struct Case {
    int depth, width, height;
    std::uint32_t fileSize, offBits, imageSize, compression;
  };
  // Rows are padded to four bytes. For example, 24-bit 3x1 has 9 bytes padded to 12, so 54 + 12 =
  // 66. The 16-bit 3x2 case has rows of 6 padded to 8 and three 4-byte masks, so offBits is 54 +
  // 12 = 66 and the file is 82. The 8-bit case has 256 palette entries: 54 + 1024 = 1078.
  const Case cases[] = {
      {24, 1, 1, 58, 54, 4, 0},   {8, 1, 1, 1082, 1078, 4, 0}, {1, 1, 1, 66, 62, 4, 0},
      {4, 1, 1, 122, 118, 4, 0},  {16, 3, 2, 82, 66, 16, 3},   {32, 3, 2, 78, 54, 24, 0},
      {24, 3, 1, 66, 54, 12, 0},  {1, 33, 2, 78, 62, 16, 0},   {4, 5, 1, 122, 118, 4, 0},
  };
  for (const Case& c : cases) {
    BitmapImage image;
    image.SetDepth(c.depth);
    image.SetDimensions(c.width, c.height);
    const auto bytes = SavedBytes(image);
    SCOPED_TRACE(::testing::Message() << "depth " << c.depth << " " << c.width << "x" << c.height);
    ASSERT_EQ(bytes.size(), c.fileSize);
    EXPECT_EQ(U16At(bytes, 0), 19778);
    EXPECT_EQ(U32At(bytes, 2), c.fileSize);
    EXPECT_EQ(U32At(bytes, 6), 0u);  // both reserved fields
    EXPECT_EQ(U32At(bytes, 10), c.offBits);
    EXPECT_EQ(U32At(bytes, 14), 40u);
    EXPECT_EQ(U32At(bytes, 18), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(U32At(bytes, 22), static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(U16At(bytes, 26), 1);
    EXPECT_EQ(U16At(bytes, 28), c.depth);
    EXPECT_EQ(U32At(bytes, 30), c.compression);
    EXPECT_EQ(U32At(bytes, 34), c.imageSize);
    // An image whose resolution is left unset is written with 3780 in both fields.
    EXPECT_EQ(U32At(bytes, 38), 3780u);
    EXPECT_EQ(U32At(bytes, 42), 3780u);
    EXPECT_EQ(U32At(bytes, 46), 0u);
    EXPECT_EQ(U32At(bytes, 50), 0u);
  }
}

TEST(Save, SixteenBitWordsAndMasks) {
  BitmapImage image;
  image.SetDepth(16);
  image.SetDimensions(3, 2);
  image.PixelAt(0, 1) = MakeColor(255, 255, 255);
  image.PixelAt(1, 1) = MakeColor(7, 3, 7);
  image.PixelAt(2, 1) = MakeColor(8, 4, 8);
  const auto bytes = SavedBytes(image);
  ASSERT_EQ(bytes.size(), 82u);
  // The three masks follow the 40-byte header. They select 5 bits of red, 6 of green and 5 of
  // blue.
  const std::vector<std::uint8_t> masks(bytes.begin() + 54, bytes.begin() + 66);
  EXPECT_EQ(masks, (std::vector<std::uint8_t>{0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}));
  // The bottom row (y = 1) comes first: three words, then two zero bytes.
  EXPECT_EQ(U16At(bytes, 66), 0xFFFF);
  EXPECT_EQ(U16At(bytes, 68), 0x0000);
  // Colour (8, 4, 8) gives 1 in each field: 0x0800 for red, 0x0020 for green and 0x0001 for blue.
  // Colour (7, 3, 7) drops to zero in every field.
  EXPECT_EQ(U16At(bytes, 70), 0x0821);
  EXPECT_EQ(U16At(bytes, 72), 0x0000);

  testing::TempDir dir;
  const auto path = dir / "16.bmp";
  testing::WriteBytes(path, bytes);
  BitmapImage loaded;
  ASSERT_TRUE(Load(loaded, path.c_str()));
  EXPECT_EQ(loaded.ReadPixel(0, 1), MakeColor(248, 248, 248));
  EXPECT_EQ(loaded.ReadPixel(2, 1), MakeColor(8, 0, 8));  // green 4 keeps only its top five bits
}

TEST(Save, ResolutionPaletteAlphaAndPixelAlpha) {
  BitmapImage image;
  image.SetDepth(8);
  image.SetPaletteEntry(0, MakeColor(1, 2, 3, 7));
  image.xPixelsPerMeter = -5;
  image.yPixelsPerMeter = 0;
  auto bytes = SavedBytes(image);
  // A negative resolution is written as given, while zero is replaced by 3780. Palette entries are
  // stored as blue, green, red, then alpha.
  EXPECT_EQ(static_cast<std::int32_t>(U32At(bytes, 38)), -5);
  EXPECT_EQ(U32At(bytes, 42), 3780u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 54, bytes.begin() + 58),
            (std::vector<std::uint8_t>{3, 2, 1, 7}));

  BitmapImage direct;
  direct.PixelAt(0, 0) = MakeColor(10, 20, 30, 99);
  bytes = SavedBytes(direct);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 54, bytes.end()),
            (std::vector<std::uint8_t>{30, 20, 10, 0}));
  // At the default depth alpha becomes a zero pad byte; at 32 bits it is written.
  direct.SetDepth(32);
  bytes = SavedBytes(direct);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 54, bytes.end()),
            (std::vector<std::uint8_t>{30, 20, 10, 99}));
}

TEST(Save, IndexedPixelsGoToTheNearestPaletteColour) {
  BitmapImage image;
  image.SetDepth(1);
  image.SetDimensions(3, 1);
  // Against black and white, (255, 0, 0) is 65025 from black and 130050 from white, so it maps to
  // 0.
  image.PixelAt(0, 0) = MakeColor(127, 127, 127);
  image.PixelAt(1, 0) = MakeColor(128, 128, 128);
  image.PixelAt(2, 0) = MakeColor(255, 0, 0);
  const auto bytes = SavedBytes(image);
  ASSERT_EQ(bytes.size(), 66u);
  EXPECT_EQ(bytes[62], 0x40);  // 0, 1, 0 from the left, then zero bits
  EXPECT_EQ(bytes[63], 0);
}

}  // namespace
}  // namespace quindle
