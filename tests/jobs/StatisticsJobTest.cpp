// The statistics pass against an independent count: every BMP Suite file it
// reads is decoded whole (Load, or the reading mode's DecodeForm) and its
// pixels counted one by one; files cut short count only the rows they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "bmp/LittleEndian.h"
#include "files/ByteSink.h"
#include "files/ByteSource.h"
#include "bmp/BmpWriter.h"
#include "image/BitmapImage.h"
#include "jobs/DecodeJob.h"
#include "jobs/StatisticsJob.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

namespace fs = std::filesystem;

// Load keeps at most five bits of a 16-bit channel, times 8: the mask
// shifted down until it is at most 31. Statistics scale them to 0..255.
struct LoadLevels {
  std::array<std::uint32_t, 3> most{};  // red, green, blue; 0 for other depths

  LoadLevels() = default;
  explicit LoadLevels(const std::vector<std::uint8_t>& file) {
    std::array<std::uint32_t, 3> masks{0x7C00, 0x03E0, 0x001F};
    if (LoadLittleEndian32(file.data() + 30) == 3) {
      for (std::size_t c = 0; c < 3; ++c) masks[c] = LoadLittleEndian32(file.data() + 54 + 4 * c);
    }
    for (std::size_t c = 0; c < 3; ++c) {
      most[c] = masks[c] & 0xFFFF;
      while (most[c] > 31) most[c] >>= 1;
    }
  }

  ColorQuad Scaled(ColorQuad pixel) const {
    if (most[0] + most[1] + most[2] == 0) return MakeColor(pixel.red, pixel.green, pixel.blue);
    return MakeColor(FieldToEightBits(pixel.red / 8u, most[0]),
                     FieldToEightBits(pixel.green / 8u, most[1]),
                     FieldToEightBits(pixel.blue / 8u, most[2]));
  }
};

// The rows a file holds are the first stored: the bottom ones, or the top
// ones of a file stored top-down.
ChannelHistograms CountDecoded(const BitmapImage& image, const LoadLevels& levels,
                               std::int64_t rows, bool topDown) {
  ChannelHistograms histograms;
  const std::int64_t first = topDown ? 0 : image.Height() - rows;
  for (auto y = static_cast<std::int32_t>(first); y < first + rows; ++y) {
    for (std::int32_t x = 0; x < image.Width(); ++x) {
      histograms.Add(levels.Scaled(image.ReadPixel(x, y)));
    }
  }
  return histograms;
}

std::vector<fs::path> SuiteFiles() {
  std::vector<fs::path> files;
  for (const char* folder : {"g", "q", "b"}) {
    for (const auto& entry : fs::directory_iterator(testing::DataDir() / "bmpsuite" / folder)) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Statistics, EqualACountOfTheDecodedPixelsForEveryBmpSuiteFileRead) {
  int measured = 0;
  for (const fs::path& path : SuiteFiles()) {
    SCOPED_TRACE(path.string());
    BitmapImage image;
    const DecodeJobOutcome decoded = DecodeFileJob(path.c_str(), image);
    const PixelPoint point{image.Width() / 3, image.Height() / 2};
    const StatisticsJobOutcome outcome = MeasureFileJob(path.c_str(), point);
    // The streamed pass reads what the brightness job reads, grids too
    // large to decode whole (reallybig.bmp) included.
    EXPECT_TRUE(outcome.Read() || !decoded.Read());
    if (!decoded.Read()) continue;
    ++measured;
    const LoadLevels levels = !outcome.keptForm && image.Depth() == 16
                                  ? LoadLevels(testing::ReadBytes(path))
                                  : LoadLevels();
    const std::int64_t rows = outcome.tally.rowsPresent;
    if (decoded.keptForm) {
      EXPECT_EQ(rows, decoded.rowsPresent);
    }
    const bool topDown = decoded.keptForm && decoded.form.topDown;
    EXPECT_EQ(outcome.tally.histograms, CountDecoded(image, levels, rows, topDown));
    const std::int64_t pointStored = topDown ? point.y : image.Height() - 1 - point.y;
    if (pointStored >= rows) continue;
    ASSERT_TRUE(outcome.tally.point.has_value());
    EXPECT_EQ(*outcome.tally.point, levels.Scaled(image.ReadPixel(point.x, point.y)));
  }
  EXPECT_GE(measured, 50);
}

TEST(Statistics, CountOnlyTheRowsAFileCutShortHolds) {
  testing::TempDir dir;
  // Plain rows through Load, 16-bit rows (whose missing words Load makes
  // up), top-down rows and a run-length stream through the reading mode.
  for (const char* name : {"g/rgb24.bmp", "g/rgb16.bmp", "g/pal8topdown.bmp", "g/pal8rle.bmp"}) {
    SCOPED_TRACE(name);
    std::vector<std::uint8_t> bytes = testing::ReadBytes(testing::DataDir() / "bmpsuite" / name);
    const std::int64_t whole = MeasureFileJob((testing::DataDir() / "bmpsuite" / name).c_str()).tally.rowsDeclared;
    bytes.resize(bytes.size() * 2 / 3);
    MemorySource source(bytes);
    const StatisticsJobOutcome outcome = MeasureStreamJob(source);
    ASSERT_TRUE(outcome.Succeeded());
    EXPECT_TRUE(outcome.tally.cutShort);
    EXPECT_GT(outcome.tally.rowsPresent, 0);
    EXPECT_LT(outcome.tally.rowsPresent, whole);
    EXPECT_EQ(outcome.tally.histograms.Count(),
              static_cast<std::uint64_t>(outcome.tally.rowsPresent) * static_cast<std::uint64_t>(outcome.width));
  }
}

// A pipe: bytes that come once, of a length nobody can tell in advance.
class PipeSource final : public ByteSource {
 public:
  explicit PipeSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

 private:
  std::size_t ReadSome(void* destination, std::size_t size) override {
    const std::size_t piece = std::min(size, bytes_.size() - position_);
    std::copy_n(bytes_.data() + position_, piece, static_cast<std::uint8_t*>(destination));
    position_ += piece;
    return piece;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

TEST(Statistics, CountRowsLongerThanTheBudgetInPiecesFromFilesAndPipes) {
  // Rows of 1.2 MB: read in runs through Load, in pieces by the reading mode
  // (stored top-down), whole or cut short in the second row.
  constexpr std::int32_t kWidth = 400000;
  BitmapImage image;
  image.SetDepth(24);
  image.SetDimensions(kWidth, 2);
  for (std::int32_t x = 0; x < kWidth; ++x) {
    image.WritePixel(x, 0, MakeColor(static_cast<std::uint8_t>(x), 7, static_cast<std::uint8_t>(x / 256)));
    image.WritePixel(x, 1, MakeColor(200, static_cast<std::uint8_t>(x * 3), 9));
  }
  MemorySink saved;
  ASSERT_TRUE(SaveToSink(image, saved));
  const std::vector<std::uint8_t> bottomUp = saved.Bytes();
  std::vector<std::uint8_t> topDown = bottomUp;
  const std::size_t stride = (bottomUp.size() - 54) / 2;
  StoreLittleEndian32(topDown.data() + 22, static_cast<std::uint32_t>(-2));
  std::swap_ranges(topDown.begin() + 54, topDown.begin() + 54 + static_cast<std::ptrdiff_t>(stride),
                   topDown.begin() + 54 + static_cast<std::ptrdiff_t>(stride));
  // A file cut in its second stored row holds only its first: the bottom
  // row bottom-up, the top row top-down.
  ChannelHistograms top;
  ChannelHistograms bottom;
  for (std::int32_t x = 0; x < kWidth; ++x) {
    top.Add(image.ReadPixel(x, 0));
    bottom.Add(image.ReadPixel(x, 1));
  }
  ChannelHistograms whole = top;
  whole.Add(bottom);
  for (const bool isTopDown : {false, true}) {
    const std::vector<std::uint8_t>& bytes = isTopDown ? topDown : bottomUp;
    for (const bool cut : {false, true}) {
      const std::span<const std::uint8_t> data(bytes.data(), cut ? bytes.size() - stride / 2 : bytes.size());
      MemorySource file(data);
      PipeSource pipe(data);
      for (ByteSource* source : {static_cast<ByteSource*>(&file), static_cast<ByteSource*>(&pipe)}) {
        SCOPED_TRACE(std::string(isTopDown ? "top-down" : "bottom-up") + (cut ? ", cut" : "") +
                     (source == &pipe ? ", pipe" : ""));
        const StatisticsJobOutcome outcome = MeasureStreamJob(*source, PixelPoint{kWidth - 1, 1});
        ASSERT_TRUE(outcome.Succeeded());
        EXPECT_EQ(outcome.keptForm, isTopDown);
        EXPECT_EQ(outcome.tally.rowsPresent, cut ? 1 : 2);
        EXPECT_EQ(outcome.tally.histograms, !cut ? whole : isTopDown ? top : bottom);
        // The point lies in the bottom row.
        const bool pointCounted = !cut || !isTopDown;
        ASSERT_EQ(outcome.tally.point.has_value(), pointCounted);
        if (pointCounted) {
          EXPECT_EQ(*outcome.tally.point, image.ReadPixel(kWidth - 1, 1));
        }
      }
    }
  }
}

}  // namespace
}  // namespace quindle
