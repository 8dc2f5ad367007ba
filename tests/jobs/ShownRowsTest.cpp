// The pixels for display, shrunk as the rows of a file arrive, against
// shrinking the whole decoded grid: the same bytes for every file the
// reader shows, in every form, whole and cut short, at sizes whose blocks
// straddle rows and columns unevenly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/ByteSource.h"
#include "jobs/DecodeJob.h"
#include "jobs/ScaleJob.h"
#include "support/StreamedCases.h"
#include "utilities/ShownRows.h"

namespace quindle {
namespace {

using testing::Bytes;

struct Size {
  std::size_t width;
  std::size_t height;
};

// Its own size, a pixel, a row, a column, and uneven shares of each side.
std::vector<Size> SizesFor(std::int32_t width, std::int32_t height) {
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  const auto part = [](std::size_t side, std::size_t share, std::size_t of) {
    return std::max<std::size_t>(1, side * share / of);
  };
  return {{w, h},
          {1, 1},
          {w, 1},
          {1, h},
          {part(w, 1, 3), part(h, 2, 7)},
          {part(w, 5, 7), part(h, 3, 5)},
          {part(w, 1, 2), h}};
}

// Every shown pixel the rounded average of its block of the grid.
Bytes ShrinkGrid(const BitmapImage& image, Size shown) {
  const auto width = static_cast<std::size_t>(image.Width());
  const auto height = static_cast<std::size_t>(image.Height());
  Bytes rgba;
  for (std::size_t row = 0; row < shown.height; ++row) {
    for (std::size_t column = 0; column < shown.width; ++column) {
      std::uint64_t sum[3] = {};
      std::uint64_t count = 0;
      for (std::size_t x = column * width / shown.width; x < (column + 1) * width / shown.width;
           ++x) {
        for (std::size_t y = row * height / shown.height; y < (row + 1) * height / shown.height;
             ++y) {
          const ColorQuad pixel = image.Pixels()[x * height + y];
          sum[0] += pixel.red;
          sum[1] += pixel.green;
          sum[2] += pixel.blue;
          ++count;
        }
      }
      for (const std::uint64_t channel : sum)
        rgba.push_back(static_cast<std::uint8_t>((channel + count / 2) / count));
      rgba.push_back(255);
    }
  }
  return rgba;
}

// Returns whether the grid path read the file.
bool Compare(const Bytes& file, const std::string& name) {
  BitmapImage image;
  MemorySource gridSource(file);
  const DecodeJobOutcome expected = DecodeJob(gridSource, image);
  MemorySource source(file);
  StreamedScale stream(source);
  const DecodeJobOutcome started = stream.Start();
  // The reading mode decodes no grid above the pixel limit, and shows none.
  const bool shows =
      started.Read() && (!started.keptForm || stream.PlanOwnSize() == ScaleStatus::Scaled);
  EXPECT_EQ(shows, expected.Read()) << name;
  if (!expected.Read() || !shows) return false;
  EXPECT_EQ(started.keptForm, expected.keptForm) << name;
  for (const Size shown : SizesFor(image.Width(), image.Height())) {
    SCOPED_TRACE(name + " shown at " + std::to_string(shown.width) + " x " +
                 std::to_string(shown.height));
    // Started again for each size: a stream is read once.
    MemorySource again(file);
    StreamedScale each(again);
    each.Start();
    Bytes rgba(4 * shown.width * shown.height);
    ShownRows rows(each.Width(), each.Height(), shown.width, shown.height, !each.TopDown(),
                   rgba.data());
    const FormDecodeResult found = each.Decode(rows);
    EXPECT_TRUE(rows.Done());
    EXPECT_EQ(rgba, ShrinkGrid(image, shown));
    if (expected.keptForm) {
      EXPECT_EQ(found.cutShort, expected.cutShort);
      EXPECT_EQ(found.rowsPresent, expected.rowsPresent);
    }
  }
  return true;
}

TEST(ShownRows, ShrinksAsTheGridWouldOnEverySuiteFile) { testing::CompareOnSuiteFiles(Compare); }

TEST(ShownRows, ShrinksAsTheGridWouldOnGeneratedFiles) {
  testing::CompareOnGeneratedFiles(Compare);
}

// Rows longer than the reader takes at once arrive in several pieces, each
// decoded into its own place in the row, the last one short; a row cut
// inside is white, whatever of it had arrived.
TEST(ShownRows, ShrinksRowsReadInSeveralPiecesAsTheGridWould) {
  Bytes file = testing::NoiseFile(24, 350021, 3);
  EXPECT_TRUE(Compare(file, "350021 x 3"));
  const auto cut = static_cast<std::ptrdiff_t>(file.size() / 4);
  EXPECT_TRUE(Compare(Bytes(file.begin(), file.end() - cut), "350021 x 3 cut inside its top row"));
  StoreLittleEndian32(file.data() + 22, static_cast<std::uint32_t>(-3));
  EXPECT_TRUE(Compare(file, "350021 x 3 top-down"));
}

}  // namespace
}  // namespace quindle
