// The statistics pass against an independent count: every BMP Suite file it
// reads is decoded whole (Load, or the reading mode's DecodeForm) and its
// pixels counted one by one; files cut short count only the rows they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "bmp/LittleEndian.h"
#include "files/ByteSource.h"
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

}  // namespace
}  // namespace quindle
