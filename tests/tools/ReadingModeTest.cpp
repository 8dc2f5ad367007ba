// The tool on the forms only the reading mode reads, as people run it: files,
// pipes, batches, a file cut short, and scale writing the module's form.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Samples.h"
#include "ToolProcess.h"
#include "bmp/BmpReader.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::Suite;
using testing::ToolRun;
using testing::ToolSetup;

using testing::Text;

// Each sample is brightened to 30 percent from a file, through a pipe, and from a pipe into a
// file. All three results must agree and keep the input's size. The same inputs then run as one
// quiet batch into an output directory.
TEST(ReadingMode, BrightensFilesPipesAndBatchesInTheirOwnForm) {
  testing::TempDir dir;
  const std::vector<std::string> names = {"g/pal8rle.bmp", "g/pal4rle.bmp", "g/pal8topdown.bmp",
                                          "g/pal8os2.bmp", "q/pal2.bmp", "g/rgb32bf.bmp",
                                          "q/rgba32abf.bmp"};
  std::vector<std::string> inputs;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const auto input = testing::ReadBytes(Suite(name));
    const ToolRun file = RunTool({"brightness", Suite(name), "-o", dir / "file.bmp", "-r", "30",
                                  "-g", "30", "-b", "30"});
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(file.err, "");
    const auto written = testing::ReadBytes(dir / "file.bmp");
    // Same size but different bytes: the file keeps its own form and only its colour values
    // change.
    EXPECT_EQ(written.size(), input.size());
    EXPECT_NE(written, input);
    const ToolRun pipe = RunTool({"brightness", "-", "-o", "-", "-r", "30", "-g", "30", "-b", "30"},
                                 ToolSetup{.standardInput = Text(input)});
    ASSERT_EQ(pipe.status, 0) << pipe.err;
    EXPECT_EQ(pipe.out, Text(written));
    const ToolRun intoFile = RunTool({"brightness", "-", "-o", dir / "piped.bmp", "-r", "30", "-g",
                                      "30", "-b", "30"},
                                     ToolSetup{.standardInput = Text(input)});
    ASSERT_EQ(intoFile.status, 0) << intoFile.err;
    EXPECT_EQ(testing::ReadBytes(dir / "piped.bmp"), written);
    inputs.push_back(Suite(name).string());
  }
  std::vector<std::string> batch = {"brightness", "-q", "--output-dir", (dir / "out").string(),
                                    "-r", "30", "-g", "30", "-b", "30"};
  // The batch gets every sample, in the order they were tried above.
  batch.insert(batch.end(), inputs.begin(), inputs.end());
  const ToolRun run = RunTool(batch);
  ASSERT_EQ(run.status, 0) << run.err;
  const ToolRun single = RunTool({"brightness", Suite("g/pal4rle.bmp"), "-o", dir / "one.bmp",
                                  "-r", "30", "-g", "30", "-b", "30"});
  // The batch names each output after its input's file name, and it matches a single run of the
  // same file.
  EXPECT_EQ(testing::ReadBytes(dir / "out" / "pal4rle.bmp"), testing::ReadBytes(dir / "one.bmp"));
}

TEST(ReadingMode, ThePreviewShowsAFileInItsOwnForm) {
  testing::TempDir dir;
  const ToolRun run = RunTool({"brightness", Suite("g/pal8rle.bmp"), "-o", dir / "out.bmp", "-r",
                               "0", "--preview", dir / "preview.bmp"});
  ASSERT_EQ(run.status, 0) << run.err;
  BitmapImage preview;
  ASSERT_TRUE(Load(preview, (dir / "preview.bmp").c_str()));
  // 127 is at most 512, so both sides keep the sample's full width.
  EXPECT_EQ(preview.Width(), 2 * 127);
}

TEST(ReadingMode, AFileCutShortIsBrightenedCutShortWithAWarning) {
  testing::TempDir dir;
  // A stream that ends early, top-down rows that do, and a file whose
  // declared rows (3000000 x 2000000) are nearly all missing.
  auto rle = testing::ReadBytes(Suite("g/pal8rle.bmp"));
  // Half the RLE file leaves 27 of its 64 rows decodable.
  rle.resize(rle.size() / 2);
  testing::WriteBytes(dir / "rle.bmp", rle);
  auto topDown = testing::ReadBytes(Suite("g/pal8topdown.bmp"));
  // Keeps ten rows of 128 bytes after the first 1062 bytes, plus 50 more, which is not a whole
  // row, so 10 of 64 rows are present.
  topDown.resize(1062 + 10 * 128 + 50);
  testing::WriteBytes(dir / "topdown.bmp", topDown);
  const struct {
    fs::path input;
    std::string rows;
  } cases[] = {
      {dir / "rle.bmp", "27 of 64"},
      {dir / "topdown.bmp", "10 of 64"},
      {Suite("b/reallybig.bmp"), "0 of 2000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const ToolRun run = RunTool({"brightness", c.input, "-o", dir / "out.bmp", "-g", "50"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "quindle-bmp: " + c.input.string() + ": cut short: " +
                           c.rows + " rows present; the output is cut short the same way\n");
    // The output is cut short just as the input is, so the two sizes match.
    EXPECT_EQ(fs::file_size(dir / "out.bmp"), fs::file_size(c.input));
  }
  // A stream that says where it ends early is whole: the rest is left out.
  const ToolRun early = RunTool({"brightness", Suite("q/pal8rlecut.bmp"), "-o", dir / "out.bmp"});
  EXPECT_EQ(early.status, 0);
  EXPECT_EQ(early.err, "");
  // Scale streams too: only the new grid is bound by the limit.
  const ToolRun big = RunTool({"scale", Suite("b/reallybig.bmp"), "-o", dir / "big.bmp", "-p", "1"});
  EXPECT_EQ(big.status, 1);
  EXPECT_NE(big.err.find("the new size would exceed the limit of 268435456 pixels"), std::string::npos)
      << big.err;
  // Fitting 100 wide gives 2000000 × 100 / 3000000 = 66.7 rows, and the expected height is 66.
  const ToolRun fit = RunTool({"scale", Suite("b/reallybig.bmp"), "-o", dir / "big.bmp", "--fit", "100"});
  EXPECT_EQ(fit.status, 0) << fit.err;
  BitmapImage image;
  ASSERT_TRUE(Load(image, (dir / "big.bmp").c_str()));
  EXPECT_EQ(image.Width(), 100);
  EXPECT_EQ(image.Height(), 66);
  EXPECT_EQ(image.ReadPixel(50, 30), kWhite);  // rows the file does not hold
}

TEST(ReadingMode, InfoNamesTheForm) {
  const ToolRun run = RunTool({"info", Suite("g/pal8topdown.bmp"), Suite("g/pal8os2.bmp")});
  EXPECT_EQ(run.status, 0) << run.out;
  // The first file is reported as stored top-down.
  EXPECT_NE(run.out.find("  row order:     top-down\n"), std::string::npos) << run.out;
  // The OS/2 1.x sample's palette has 3-byte entries.
  EXPECT_NE(run.out.find("  palette:       256 entries of 3 bytes\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  loads:         yes, kept in its own form\n"), std::string::npos);
}

// Each form the reading mode handles gets a note on standard error about what was read. The output
// must still load at the sample's 127 x 64 at 100 percent.
TEST(ReadingMode, ScaleWritesTheModulesFormAndSaysSo) {
  testing::TempDir dir;
  const struct {
    const char* name;
    const char* note;
  } cases[] = {
      {"q/pal2.bmp", "note: read 2-bit indices; the output is an uncompressed, bottom-up BMP"},
      {"g/pal8rle.bmp", "note: read RLE8"},
      {"g/pal8topdown.bmp", "note: read top-down rows"},
      {"g/pal8os2.bmp", "note: read an OS/2 1.x header"},
      {"g/rgb32bf.bmp", "note: read bit fields at 32 bits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = RunTool({"scale", Suite(c.name), "-o", dir / "out.bmp", "-p", "100"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
    BitmapImage image;
    ASSERT_TRUE(Load(image, (dir / "out.bmp").c_str()));
    EXPECT_EQ(image.Width(), 127);
    EXPECT_EQ(image.Height(), 64);
  }
  // A plain uncompressed 32-bit file needs no note, so standard error stays empty.
  const ToolRun plain = RunTool({"scale", Suite("g/rgb32.bmp"), "-o", dir / "out.bmp", "-p", "50"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "");
}

}  // namespace
}  // namespace quindle
