// A read that fails is no end of file: wherever it happens (headers, palette,
// masks, gap, rows), the load fails with the system's reason and the image is
// left as a refused file leaves it; the streamed job writes nothing usable.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "bmp/BmpReader.h"
#include "files/ByteSink.h"
#include "export/BrightenFile.h"
#include "support/NoiseFiles.h"
#include "support/TestFiles.h"
#include "support/TestSources.h"

namespace quindle {
namespace {

using testing::Bytes;

// The clean load counts the reads the loader makes. Each read is then made to fail in turn, once
// for a source that knows its size and once for one that does not, since the two can read in
// different pieces.
TEST(ReadError, FailsTheLoadAtEveryReadSite) {
  const struct {
    const char* name;
    Bytes bytes;
  } files[] = {
      {"8-bit with palette and gap", testing::NoiseFile(8, 5, 70, 0, 6)},
      {"4-bit with palette", testing::NoiseFile(4, 7, 3)},
      {"16-bit with masks and gap", testing::NoiseFile(16, 3, 70, 3, 2)},
      {"24-bit with gap", testing::NoiseFile(24, 2, 130, 0, 20000)},
      {"24-bit rows longer than a block", testing::NoiseFile(24, (4 << 20) / 3 + 7, 2)},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    for (const bool sized : {true, false}) {
      testing::ScriptedSource clean(file.bytes, sized);
      BitmapImage image;
      ASSERT_EQ(LoadFromSource(image, clean), LoadStatus::Loaded);
      // More than two reads means the loop reaches sites past the first headers.
      ASSERT_GT(clean.Reads(), 2);
      // The third constructor argument picks which read fails. It runs from the first read up to
      // the last one the clean load made, so every read site fails once.
      for (int failing = 1; failing <= clean.Reads(); ++failing) {
        SCOPED_TRACE(::testing::Message() << "read " << failing << " fails, sized " << sized);
        testing::ScriptedSource faulty(file.bytes, sized, failing);
        BitmapImage loaded;
        loaded.xPixelsPerMeter = 7;
        EXPECT_EQ(LoadFromSource(loaded, faulty), LoadStatus::ReadError);
        EXPECT_EQ(faulty.Error(), std::error_code(EIO, std::generic_category()));
        // The files are wider and taller than one pixel, so 1 × 1 at depth 1 shows that nothing
        // read before the failure took effect.
        EXPECT_EQ(loaded.Width(), 1);
        EXPECT_EQ(loaded.Height(), 1);
        EXPECT_EQ(loaded.Depth(), 1);

        // A fresh source with the same failing read is needed, because the one above has already
        // been consumed by the load.
        testing::ScriptedSource streamed(file.bytes, sized, failing);
        MemorySink sink;
        const BrightnessOutcome outcome = BrightenStream(streamed, sink, 120, 100, 80);
        EXPECT_EQ(outcome.load, LoadStatus::ReadError);
        // The streamed job reports the source's EIO through openError, not a save error.
        EXPECT_EQ(outcome.openError, std::error_code(EIO, std::generic_category()));
        EXPECT_FALSE(outcome.Succeeded());
      }
    }
  }
}

// Opening a folder for reading succeeds; reading it fails.
TEST(ReadError, FolderAsInputFailsWithItsReasonAndWritesNothing) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir / "folder.bmp");
  BitmapImage image;
  std::error_code reason;
  // Open succeeds on a directory, so the failure surfaces at the first read with EISDIR rather
  // than at open.
  EXPECT_EQ(LoadWithStatus(image, (dir / "folder.bmp").c_str(), &reason), LoadStatus::ReadError);
  EXPECT_EQ(reason, std::error_code(EISDIR, std::generic_category()));

  const BrightnessOutcome outcome =
      BrightenFile((dir / "folder.bmp").c_str(), (dir / "out.bmp").c_str(), 120, 100, 80);
  EXPECT_EQ(outcome.load, LoadStatus::ReadError);
  EXPECT_EQ(outcome.openError, std::error_code(EISDIR, std::generic_category()));
  // The folder is the only entry, so neither out.bmp nor any temporary was left behind.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"folder.bmp"});
}

}  // namespace
}  // namespace quindle
