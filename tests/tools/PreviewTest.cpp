// The preview streamed side by side against the picture it stands for: each
// file decoded whole, scaled to at most 512 pixels wide, both copied onto a
// white canvas, saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Samples.h"
#include "ToolProcess.h"
#include "bmp/BmpWriter.h"
#include "files/ByteSink.h"
#include "jobs/DecodeJob.h"
#include "support/NoiseFiles.h"
#include "support/TestFiles.h"
#include "utilities/PixelCopy.h"
#include "utilities/ScaleImage.h"

namespace quindle {
namespace {

using testing::RunTool;
using testing::Suite;
using testing::ToolRun;

// Builds the expected preview independently of the tool. Both files are decoded in full, any side
// wider than 512 is scaled to 512 wide, and the two are copied side by side. The left side starts
// at x 0 and the right at the left side's width; the canvas is as tall as the taller side.
testing::Bytes WholePicture(const std::filesystem::path& before, const std::filesystem::path& after) {
  BitmapImage left;
  BitmapImage right;
  EXPECT_TRUE(DecodeFileJob(before.c_str(), left).Read());
  EXPECT_TRUE(DecodeFileJob(after.c_str(), right).Read());
  for (BitmapImage* side : {&left, &right}) {
    // The 1301-wide noise file is narrowed to 512 here, while the 300-wide one is kept at its
    // width.
    if (side->Width() > 512) ScaleImage(*side, 'W', 512);
  }
  BitmapImage canvas;
  canvas.SetDimensions(left.Width() + right.Width(), std::max(left.Height(), right.Height()));
  CopyRegion(left, 0, left.Width() - 1, 0, left.Height() - 1, canvas, 0, 0);
  CopyRegion(right, 0, right.Width() - 1, 0, right.Height() - 1, canvas, left.Width(), 0);
  MemorySink sink;
  EXPECT_TRUE(SaveToSink(canvas, sink));
  return sink.Bytes();
}

TEST(Preview, IsThePictureOfBothFilesDecodedWhole) {
  testing::TempDir dir;
  testing::WriteBytes(dir / "wide.bmp", testing::NoiseFile(24, 1301, 77));
  testing::Bytes tall = testing::NoiseFile(8, 300, 700);
  // With 8-bit rows of 300 bytes, dropping 1000 bytes removes three whole rows and a third of
  // another.
  tall.resize(tall.size() - 1000);  // cut short: white rows
  testing::WriteBytes(dir / "tall.bmp", tall);
  const std::vector<std::filesystem::path> inputs = {
      Suite("g/pal8rle.bmp"), Suite("g/pal8topdown.bmp"), Suite("q/pal8os2v2-16.bmp"),
      Suite("g/rgb32bf.bmp"), dir / "wide.bmp", dir / "tall.bmp"};
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.string());
    const ToolRun run = RunTool({"brightness", input, "-o", dir / "out.bmp", "-r", "60", "-b", "130",
                                 "--preview", dir / "preview.bmp"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The tool's preview must equal, byte for byte, the picture built from the input and the
    // tool's own output.
    EXPECT_TRUE(testing::ReadBytes(dir / "preview.bmp") == WholePicture(input, dir / "out.bmp"));
  }
}

}  // namespace
}  // namespace quindle
