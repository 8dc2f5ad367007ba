// The pixels for display, shrunk as the rows arrive, against the decoded
// grid summed block by block (a row of blocks at a time, then down the
// column of rows): the same bytes for every file the grid path reads; for
// any other file a refusal or every shown row written.
//
// Input: a word whose low and high halves pick the shown width and height
// (1 to the picture's own), then the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "jobs/DecodeJob.h"
#include "jobs/ScaleJob.h"
#include "utilities/ShownRows.h"

namespace {

using quindle::BitmapImage;

// Where block `index` of `count` over `side` pixels ends.
std::size_t End(std::size_t index, std::size_t side, std::size_t count) {
  return (index + 1) * side / count;
}

std::vector<std::uint8_t> ShrinkGrid(const BitmapImage& image, std::size_t shownWidth,
                                     std::size_t shownHeight) {
  const auto width = static_cast<std::size_t>(image.Width());
  const auto height = static_cast<std::size_t>(image.Height());
  // Each picture row's sums over each column block.
  std::vector<std::uint64_t> across(height * shownWidth * 3);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t block = 0, x = 0; block < shownWidth; ++block) {
      for (; x < End(block, width, shownWidth); ++x) {
        const quindle::ColorQuad pixel = image.Pixels()[x * height + y];
        std::uint64_t* sum = &across[(y * shownWidth + block) * 3];
        sum[0] += pixel.red;
        sum[1] += pixel.green;
        sum[2] += pixel.blue;
      }
    }
  }
  std::vector<std::uint8_t> rgba;
  for (std::size_t row = 0, y = 0; row < shownHeight; ++row) {
    const std::size_t first = y;
    y = End(row, height, shownHeight);
    for (std::size_t block = 0; block < shownWidth; ++block) {
      const std::size_t columns =
          End(block, width, shownWidth) - (block == 0 ? 0 : End(block - 1, width, shownWidth));
      const std::uint64_t count = columns * (y - first);
      for (std::size_t channel = 0; channel < 3; ++channel) {
        std::uint64_t sum = 0;
        for (std::size_t k = first; k < y; ++k)
          sum += across[(k * shownWidth + block) * 3 + channel];
        rgba.push_back(static_cast<std::uint8_t>((sum + count / 2) / count));
      }
      rgba.push_back(255);
    }
  }
  return rgba;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quindle;
  using namespace quindle::fuzz;
  InputReader input(data, size);
  const std::uint32_t request = input.U32();

  MemorySource streamSource({input.Data(), input.Size()});
  StreamedScale stream(streamSource);
  const DecodeJobOutcome started = stream.Start();
  if (!started.Read() || stream.PlanOwnSize() != ScaleStatus::Scaled) return 0;
  // Every pixel is summed: large pictures are left to the ordinary tests,
  // so that runs stay fast.
  if (std::int64_t{stream.Width()} * stream.Height() > kMaxFuzzPixels) return -1;
  const auto shownWidth = static_cast<std::size_t>(
      (request & 0xFFFFu) % static_cast<std::uint32_t>(stream.Width()) + 1);
  const auto shownHeight =
      static_cast<std::size_t>((request >> 16) % static_cast<std::uint32_t>(stream.Height()) + 1);
  std::vector<std::uint8_t> shown(4 * shownWidth * shownHeight);
  ShownRows rows(stream.Width(), stream.Height(), shownWidth, shownHeight, !stream.TopDown(),
                 shown.data());
  stream.Decode(rows);
  Check(rows.Done(), "a shown row was not written");

  BitmapImage image;
  MemorySource gridSource({input.Data(), input.Size()});
  if (!DecodeJob(gridSource, image).Read()) return 0;
  Check(ShrinkGrid(image, shownWidth, shownHeight) == shown,
        "the shown pixels differ from the grid's");
  return 0;
}
