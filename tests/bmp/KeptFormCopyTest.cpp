// The copy in a file's own form: only pixel values change, whatever the
// stream holds; hostile run-length streams are clipped, never overrun.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmp/BmpForm.h"
#include "bmp/KeptFormCopy.h"
#include "bmp/LittleEndian.h"
#include "bmp/PixelValueMap.h"
#include "files/ByteSink.h"
#include "files/ByteSource.h"
#include "support/BmpBytes.h"

namespace quindle {
namespace {

using testing::BmpFields;
using testing::ByteWriter;
using Bytes = std::vector<std::uint8_t>;

// Every factor 0 turns each colour black, the palette's entry 0: each pixel
// value the copy maps becomes 0, and nothing else may change.
constexpr ChannelFactors kBlack{0.0f, 0.0f, 0.0f};

struct Copied {
  FormStatus status = FormStatus::ReadError;
  KeptFormCopyResult result;
  Bytes output;
};

Copied Copy(const Bytes& file, ChannelFactors factors = kBlack) {
  Copied copied;
  MemorySource source(file);
  BmpForm form;
  Bytes consumed;
  copied.status = ReadForm(source, form, consumed);
  if (copied.status != FormStatus::Read) return copied;
  MemorySink sink;
  copied.result = CopyKeptForm(form, PixelValueMap(form, factors), consumed, source, sink);
  copied.output = sink.Bytes();
  return copied;
}

// Black, white, red, blue: four entries of a 4 x 3 run-length file.
Bytes RunLengthFile(std::uint16_t depth, const Bytes& stream) {
  BmpFields fields;
  fields.biWidth = 4;
  fields.biHeight = 3;
  fields.biBitCount = depth;
  fields.biCompression = depth == 8 ? 1 : 2;
  fields.biClrUsed = 4;
  fields.bfOffBits = 54 + 16;
  ByteWriter writer;
  writer.Headers(fields).U32(0).U32(0x00FFFFFF).U32(0x00FF0000).U32(0x000000FF);
  for (const std::uint8_t byte : stream) writer.U8(byte);
  return writer.Take();
}

struct StreamCase {
  std::string name;
  std::uint16_t depth;
  Bytes stream;
  Bytes expected;  // the stream after the copy
  bool cutShort;
  std::int64_t rowsPresent;
};

TEST(KeptFormCopy, MapsOnlyTheValuesOfRunLengthStreams) {
  const std::vector<StreamCase> cases = {
      {"run past the row's end", 8, {6, 1, 0, 0, 0, 1}, {6, 0, 0, 0, 0, 1}, false, 3},
      {"absolute run with its pad", 8, {0, 3, 1, 2, 3, 0xAA, 0, 1}, {0, 3, 0, 0, 0, 0xAA, 0, 1}, false, 3},
      {"delta", 8, {0, 2, 1, 1, 2, 1, 0, 1}, {0, 2, 1, 1, 2, 0, 0, 1}, false, 3},
      {"delta far past the image", 8, {0, 2, 255, 255, 1, 1, 0, 1}, {0, 2, 255, 255, 1, 0, 0, 1}, false, 3},
      {"index past the palette", 8, {2, 9, 0, 1}, {2, 9, 0, 1}, false, 3},
      {"bytes after the end", 8, {1, 1, 0, 1, 1, 2, 3}, {1, 0, 0, 1, 1, 2, 3}, false, 3},
      {"no end of bitmap", 8, {2, 1, 0, 0}, {2, 0, 0, 0}, true, 1},
      {"ends inside an absolute run", 8, {0, 5, 1, 2}, {0, 5, 0, 0}, true, 0},
      {"ends inside a delta", 8, {0, 0, 0, 2, 1}, {0, 0, 0, 2, 1}, true, 1},
      {"empty stream", 8, {}, {}, true, 0},
      {"RLE4 run of three", 4, {3, 0x12, 0, 1}, {3, 0x00, 0, 1}, false, 3},
      {"RLE4 run of one keeps the low nibble", 4, {1, 0x12, 0, 1}, {1, 0x02, 0, 1}, false, 3},
      {"RLE4 absolute run of three", 4, {0, 3, 0x12, 0x3F, 0, 1}, {0, 3, 0x00, 0x0F, 0, 1}, false, 3},
      {"RLE4 absolute run of five with its pad", 4, {0, 5, 0x12, 0x31, 0x2A, 0xEE, 0, 1},
       {0, 5, 0x00, 0x00, 0x0A, 0xEE, 0, 1}, false, 3},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes input = RunLengthFile(c.depth, c.stream);
    const Copied copied = Copy(input);
    ASSERT_EQ(copied.status, FormStatus::Read);
    Bytes expected = RunLengthFile(c.depth, c.expected);
    EXPECT_EQ(copied.output, expected);
    EXPECT_EQ(copied.result.cutShort, c.cutShort);
    EXPECT_EQ(copied.result.rowsPresent, c.rowsPresent);
    EXPECT_EQ(copied.result.rowsDeclared, 3);
  }
}

// A top-down file of 5 x 2 pixels at a depth, every stored byte 0xFF after
// the palette or masks, so that the copy's changes show as cleared bits.
Bytes TopDownFile(std::uint16_t depth, std::int64_t pixelBytes) {
  BmpFields fields;
  fields.biWidth = 5;
  fields.biHeight = -2;
  fields.biBitCount = depth;
  const std::uint32_t colours = depth <= 8 ? 1u << depth : 0;
  fields.bfOffBits = 54 + 4 * colours;
  ByteWriter writer;
  writer.Headers(fields);
  for (std::uint32_t i = 0; i < colours; ++i) writer.U32(i == 0 ? 0 : 0x00FFFFFF);
  writer.Repeat(0xFF, static_cast<std::size_t>(pixelBytes));
  return writer.Take();
}

TEST(KeptFormCopy, MapsTopDownRowsAtEveryDepthAndKeepsTheRest) {
  struct Case {
    std::uint16_t depth;
    Bytes row;  // one stored row after the copy: values, kept bits, padding
  };
  const std::vector<Case> cases = {
      // Five 1-bit indices: the byte's three unused bits and the padding stay.
      {1, {0x07, 0xFF, 0xFF, 0xFF}},
      {2, {0x00, 0x3F, 0xFF, 0xFF}},
      {4, {0x00, 0x00, 0x0F, 0xFF}},
      {8, {0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF}},
      // 5-5-5: the top bit is in no mask.
      {16, {0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0xFF, 0xFF}},
      {24, Bytes(15, 0)},
      // The fourth byte (alpha) stays.
      {32, {0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("depth " + std::to_string(c.depth));
    if (c.depth == 24) {
      // 15 bytes of pixels and one of padding.
      const Bytes input = TopDownFile(c.depth, 32);
      const Copied copied = Copy(input);
      ASSERT_EQ(copied.status, FormStatus::Read);
      Bytes expected(input.begin(), input.begin() + 54);
      for (int row = 0; row < 2; ++row) {
        expected.insert(expected.end(), 15, 0);
        expected.push_back(0xFF);
      }
      EXPECT_EQ(copied.output, expected);
      continue;
    }
    const auto stride = static_cast<std::int64_t>(c.row.size());
    const Bytes input = TopDownFile(c.depth, 2 * stride);
    const Copied copied = Copy(input);
    ASSERT_EQ(copied.status, FormStatus::Read);
    Bytes expected(input.begin(), input.end() - 2 * stride);
    for (int row = 0; row < 2; ++row) expected.insert(expected.end(), c.row.begin(), c.row.end());
    EXPECT_EQ(copied.output, expected);
    EXPECT_FALSE(copied.result.cutShort);
  }
}

TEST(KeptFormCopy, AFileCutShortStaysCutShort) {
  Bytes input = TopDownFile(8, 2 * 8);
  input.resize(input.size() - 5);  // the first row and three pixels of the second
  const Copied copied = Copy(input);
  ASSERT_EQ(copied.status, FormStatus::Read);
  ASSERT_EQ(copied.output.size(), input.size());
  EXPECT_TRUE(copied.result.cutShort);
  EXPECT_EQ(copied.result.rowsPresent, 1);
  const std::size_t pixels = input.size() - 11;
  EXPECT_EQ(Bytes(copied.output.begin() + static_cast<std::ptrdiff_t>(pixels), copied.output.end()),
            (Bytes{0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0}));
}

TEST(KeptFormCopy, RowsLongerThanTheBufferGoInWholePixels) {
  // 24 bits, so that a piece of a row ends on a whole pixel only by design:
  // rows of 1.2 MB (more than the buffer), and a row cut short inside a pixel.
  for (const std::int32_t width : {400001, 5000}) {
    SCOPED_TRACE(width);
    BmpFields fields;
    fields.biWidth = width;
    fields.biHeight = -2;
    fields.biBitCount = 24;
    const auto stride = static_cast<std::size_t>((std::int64_t{width} * 24 + 31) / 32 * 4);
    ByteWriter writer;
    writer.Headers(fields).Repeat(0xFF, 2 * stride);
    Bytes input = writer.Take();
    const bool cut = width == 5000;
    if (cut) input.resize(54 + 10000);
    const Copied copied = Copy(input);
    ASSERT_EQ(copied.status, FormStatus::Read);
    ASSERT_EQ(copied.output.size(), input.size());
    EXPECT_EQ(copied.result.cutShort, cut);
    EXPECT_EQ(copied.result.rowsPresent, cut ? 0 : 2);
    Bytes expected(input.begin(), input.begin() + 54);
    if (cut) {
      expected.resize(54 + 9999, 0);  // 3333 whole pixels
      expected.push_back(0xFF);       // a third of a pixel stays
    } else {
      for (int row = 0; row < 2; ++row) {
        expected.resize(expected.size() + static_cast<std::size_t>(width) * 3, 0);
        expected.resize(expected.size() + stride - static_cast<std::size_t>(width) * 3, 0xFF);
      }
    }
    EXPECT_TRUE(copied.output == expected);
  }
}

TEST(KeptFormCopy, FieldsOfAnyWidthScaleAtTheirOwnWidth) {
  // 32 bits, 10-10-10 with 2 bits of alpha, in a V3 (56-byte) header.
  BmpFields fields;
  fields.biSize = 56;
  fields.biWidth = 1;
  fields.biHeight = 1;
  fields.biBitCount = 32;
  fields.biCompression = 3;
  fields.bfOffBits = 14 + 56;
  ByteWriter writer;
  writer.Headers(fields).U32(0x3FF00000).U32(0x000FFC00).U32(0x000003FF).U32(0xC0000000);
  // red 1000, green 512, blue 3, alpha 2
  writer.U32(0x80000000u | 1000u << 20 | 512u << 10 | 3u);
  const Copied copied = Copy(writer.Take(), ChannelFactors{1.3f, 0.5f, 2.0f});
  ASSERT_EQ(copied.status, FormStatus::Read);
  const std::uint32_t pixel = LoadLittleEndian32(copied.output.data() + 70);
  EXPECT_EQ(pixel >> 30, 2u);                // alpha kept
  EXPECT_EQ(pixel >> 20 & 0x3FF, 1023u);     // 1300 clamped
  EXPECT_EQ(pixel >> 10 & 0x3FF, 256u);
  EXPECT_EQ(pixel & 0x3FF, 6u);
}

TEST(BmpForm, RefusesWhatItCannotReadByName) {
  struct Case {
    std::string name;
    BmpFields fields;
    FormStatus status;
  };
  BmpFields base;
  const auto with = [&base](auto change) {
    BmpFields fields = base;
    change(fields);
    return fields;
  };
  const std::vector<Case> cases = {
      {"64-bit", with([](BmpFields& f) { f.biBitCount = 64; }), FormStatus::SixtyFourBit},
      {"JPEG", with([](BmpFields& f) { f.biBitCount = 0; f.biCompression = 4; }), FormStatus::Jpeg},
      {"PNG", with([](BmpFields& f) { f.biBitCount = 0; f.biCompression = 5; }), FormStatus::Png},
      {"RLE24", with([](BmpFields& f) { f.biCompression = 4; }), FormStatus::Rle24},
      {"Huffman", with([](BmpFields& f) { f.biBitCount = 1; f.biCompression = 3; f.bfOffBits = 62; }),
       FormStatus::Huffman},
      {"RLE8 at 4 bits", with([](BmpFields& f) { f.biBitCount = 4; f.biCompression = 1; }),
       FormStatus::UnsupportedCompression},
      {"depth 3", with([](BmpFields& f) { f.biBitCount = 3; }), FormStatus::UnsupportedDepth},
      {"header of 100 bytes", with([](BmpFields& f) { f.biSize = 100; }), FormStatus::UnknownHeader},
      {"header of 0xFFFFFFFF bytes", with([](BmpFields& f) { f.biSize = 0xFFFFFFFF; }),
       FormStatus::UnknownHeader},
      {"width 0", with([](BmpFields& f) { f.biWidth = 0; }), FormStatus::NonPositiveSize},
      {"lowest height", with([](BmpFields& f) { f.biHeight = INT32_MIN; }), FormStatus::NonPositiveSize},
      {"pixels inside the headers", with([](BmpFields& f) { f.bfOffBits = 20; }),
       FormStatus::PixelsInsideHeaders},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteWriter writer;
    writer.Headers(c.fields).Repeat(0, 64);
    EXPECT_EQ(Copy(writer.Take()).status, c.status);
  }
}

TEST(BmpForm, RefusesMasksThatOverlapHaveGapsOrLeaveThePixel) {
  const std::vector<std::vector<std::uint32_t>> masks = {
      {0xFF00, 0x0FF0, 0x000F},          // red and green overlap
      {0xF0F0, 0x000F, 0x0F00},          // red has a gap
      {0x1F0000, 0x0007E0, 0x00001F},    // red leaves a 16-bit pixel
  };
  for (const auto& mask : masks) {
    BmpFields fields;
    fields.biBitCount = 16;
    fields.biCompression = 3;
    fields.biHeight = -1;  // top-down, so that only the reading mode reads it
    fields.bfOffBits = 66;
    ByteWriter writer;
    writer.Headers(fields).U32(mask[0]).U32(mask[1]).U32(mask[2]).Repeat(0, 4);
    EXPECT_EQ(Copy(writer.Take()).status, FormStatus::BadMasks);
  }
}

}  // namespace
}  // namespace quindle
