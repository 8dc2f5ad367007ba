// The BMP Suite files only the reading mode reads, and ImageMagick's default
// outputs: each decodes to an independent decoder's pixels, and its
// brightened copy keeps every byte but the pixel values, whose new values are
// checked pixel by pixel. The files the mode still refuses are refused by name.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "bmp/LittleEndian.h"
#include "bmp/NearestPaletteIndex.h"
#include "bmp/PixelValueMap.h"
#include "export/ChannelBrightness.h"
#include "files/ByteSink.h"
#include "files/ByteSource.h"
#include "jobs/BrightnessJob.h"
#include "jobs/DecodeJob.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

constexpr std::int32_t kRed = 130;
constexpr std::int32_t kGreen = 100;
constexpr std::int32_t kBlue = 55;

struct SuiteFile {
  std::string path;  // under tests/data
  std::string verdict;
  std::string ref;
  std::string source;
};

void PrintTo(const SuiteFile& file, std::ostream* out) { *out << file.path; }

std::vector<SuiteFile> ReadManifest() {
  std::vector<SuiteFile> files;
  std::ifstream in(testing::DataDir() / "bmpsuite" / "reading-mode.tsv");
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream row(line);
    for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
    if (cells.size() < 4) continue;
    files.push_back({"bmpsuite/" + cells[0], cells[1], "bmpsuite/" + cells[2], cells[3]});
  }
  for (const char* name : {"rle8-default", "v5-alpha-default"}) {
    const std::string base = std::string("imagemagick/") + name;
    files.push_back({base + ".bmp", "read", base + ".rgba", "imagemagick"});
  }
  return files;
}

std::string NameOf(const ::testing::TestParamInfo<SuiteFile>& info) {
  std::string name = info.param.path;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

const std::map<std::string, FormStatus> kRefusals = {
    {"Huffman", FormStatus::Huffman},           {"Jpeg", FormStatus::Jpeg},
    {"Png", FormStatus::Png},                   {"Rle24", FormStatus::Rle24},
    {"SixtyFourBit", FormStatus::SixtyFourBit},
};

DecodeJobOutcome Decode(const std::vector<std::uint8_t>& bytes, BitmapImage& image) {
  MemorySource source(bytes);
  return DecodeJob(source, image);
}

ColorQuad Rgb(ColorQuad pixel) {
  pixel.alpha = 0;
  return pixel;
}

// Red, green and blue of the reference, top row first.
ColorQuad ReferencePixel(const std::vector<std::uint8_t>& rgba, std::int32_t width,
                         std::int32_t x, std::int32_t y) {
  const std::size_t at = 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(x));
  return MakeColor(rgba[at], rgba[at + 1], rgba[at + 2]);
}

// Where stored row `row` (file order) of an uncompressed file starts.
std::size_t RowStart(const BmpForm& form, std::int32_t row) {
  return static_cast<std::size_t>(form.PixelStart() + std::int64_t{row} * form.Stride());
}

// A field as the formula gives it, written out plainly.
std::uint32_t Expected(std::uint32_t value, const ChannelField& field, float factor) {
  const double most = field.width == 32 ? 4294967295.0 : double((1ull << field.width) - 1);
  const float product = static_cast<float>(value) * factor;
  if (product <= 0.0f) return 0;
  if (static_cast<double>(product) >= most) return static_cast<std::uint32_t>(most);
  return static_cast<std::uint32_t>(product);
}

class ReadingModeSuite : public ::testing::TestWithParam<SuiteFile> {};

TEST_P(ReadingModeSuite, DecodesToTheReferenceAndBrightensInItsOwnForm) {
  const SuiteFile& file = GetParam();
  const auto input = testing::ReadBytes(testing::DataDir() / file.path);
  BitmapImage image;
  const DecodeJobOutcome decoded = Decode(input, image);
  MemorySource source(input);
  MemorySink sink;
  const BrightnessJobOutcome brightened = BrightenStreamJob(source, sink, kRed, kGreen, kBlue);

  if (file.verdict != "read") {
    EXPECT_EQ(decoded.status, kRefusals.at(file.verdict)) << Describe(decoded.status);
    EXPECT_EQ(brightened.form, kRefusals.at(file.verdict));
    EXPECT_FALSE(brightened.Read());
    EXPECT_TRUE(sink.Bytes().empty());
    return;
  }
  ASSERT_TRUE(decoded.keptForm) << Describe(decoded.status) << " / " << Describe(decoded.load);
  const BmpForm& form = decoded.form;
  // 2-bit indices are held at depth 4, every other form at its own depth.
  EXPECT_EQ(image.Depth(), form.depth == 2 ? 4 : form.depth);
  const auto reference = testing::ReadBytes(testing::DataDir() / file.ref);
  ASSERT_EQ(reference.size(), 4u * static_cast<std::size_t>(image.Width()) *
                                  static_cast<std::size_t>(image.Height()));
  // Fields of other widths than 8 are expanded to 8 bits exactly here;
  // ImageMagick 6 expands them less exactly, up to 8 levels short.
  bool otherWidths = false;
  for (const ChannelField* field : {&form.red, &form.green, &form.blue}) {
    otherWidths |= field->width != 0 && field->width != 8;
  }
  const int tolerance = otherWidths ? 8 : 0;
  const auto near = [tolerance](std::uint8_t a, std::uint8_t b) { return std::abs(a - b) <= tolerance; };
  int mismatches = 0;
  for (std::int32_t y = 0; y < image.Height(); ++y) {
    for (std::int32_t x = 0; x < image.Width(); ++x) {
      const ColorQuad expected = ReferencePixel(reference, image.Width(), x, y);
      const ColorQuad actual = Rgb(image.ReadPixel(x, y));
      const bool close = near(actual.red, expected.red) && near(actual.green, expected.green) &&
                         near(actual.blue, expected.blue);
      if (!close && ++mismatches <= 3) {
        ADD_FAILURE() << "input pixel " << x << "," << y << ": got " << int{actual.red} << ","
                      << int{actual.green} << "," << int{actual.blue} << " expected "
                      << int{expected.red} << "," << int{expected.green} << ","
                      << int{expected.blue};
      }
    }
  }
  EXPECT_EQ(mismatches, 0);

  // The copy: same length, same bytes up to the pixels.
  ASSERT_TRUE(brightened.Succeeded());
  ASSERT_TRUE(brightened.keptForm);
  const std::vector<std::uint8_t>& output = sink.Bytes();
  ASSERT_EQ(output.size(), input.size());
  EXPECT_TRUE(std::equal(input.begin(), input.begin() + form.PixelStart(), output.begin()));
  EXPECT_EQ(brightened.rows.CutShort(), decoded.cutShort);

  if (form.Indexed()) {
    // Each pixel becomes the nearest entry of the file's palette to its own
    // adjusted colour. Pixels a stream never stores keep entry 0's colour,
    // which the reference gives them too.
    const ChannelTables tables = MakeBrightnessTables(kRed, kGreen, kBlue);
    const PaletteSearch search(form.palette);
    BitmapImage after;
    ASSERT_TRUE(Decode(output, after).keptForm);
    mismatches = 0;
    for (std::int32_t y = 0; y < image.Height(); ++y) {
      for (std::int32_t x = 0; x < image.Width(); ++x) {
        const ColorQuad before = ReferencePixel(reference, image.Width(), x, y);
        const ColorQuad expected = Rgb(form.palette[search.Nearest(tables(before))]);
        const ColorQuad actual = Rgb(after.ReadPixel(x, y));
        const bool unstored = form.RunLength() && before == Rgb(form.palette[0]) &&
                              actual == before;
        if (actual != expected && !unstored && ++mismatches <= 3) {
          ADD_FAILURE() << "output pixel " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
    return;
  }
  // Direct colour: every field at its own width, every other bit kept.
  const std::int32_t bytesPerPixel = form.depth / 8;
  const float factors[] = {ChannelFactor(kRed), ChannelFactor(kGreen), ChannelFactor(kBlue)};
  const ChannelField* fields[] = {&form.red, &form.green, &form.blue};
  mismatches = 0;
  for (std::int32_t row = 0; row < form.height; ++row) {
    for (std::int32_t x = 0; x < form.width; ++x) {
      const std::size_t at = RowStart(form, row) + static_cast<std::size_t>(x * bytesPerPixel);
      std::uint32_t in = 0;
      std::uint32_t out = 0;
      for (std::int32_t b = bytesPerPixel - 1; b >= 0; --b) {
        in = in << 8 | input[at + static_cast<std::size_t>(b)];
        out = out << 8 | output[at + static_cast<std::size_t>(b)];
      }
      std::uint32_t expected = in;
      for (int c = 0; c < 3; ++c) {
        const ChannelField& field = *fields[c];
        if (field.width == 0) continue;
        expected = (expected & ~field.mask) |
                   Expected(field.Get(in), field, factors[c]) << field.shift;
      }
      if (out != expected && ++mismatches <= 3) {
        ADD_FAILURE() << "output pixel " << x << " of row " << row << ": " << std::hex << out
                      << " expected " << expected;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, ReadingModeSuite, ::testing::ValuesIn(ReadManifest()), NameOf);

}  // namespace
}  // namespace quindle
