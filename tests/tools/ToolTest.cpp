// The command-line tool, driven as a subprocess: its everyday jobs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Samples.h"
#include "ToolProcess.h"
#include "bmp/BmpReader.h"
#include "bmp/BmpWriter.h"
#include "support/MiniJson.h"
#include "support/Module.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

namespace fs = std::filesystem;
using testing::Card24;
using testing::RunTool;
using testing::Suite;
using testing::ToolRun;

// The version string must match exactly, newline included.
TEST(Tool, VersionAndHelpOfEveryCommand) {
  ToolRun run = RunTool({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "1.0.0.1\n");
  // Each command's help is reached two ways, "command --help" and "help command", and both must
  // show its usage line and an example.
  for (const char* command : {"brightness", "info", "scale"}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{command, "--help"}, {"help", command}}) {
      run = RunTool(args);
      EXPECT_EQ(run.status, 0) << command;
      EXPECT_NE(run.out.find(std::string("Usage: quindle-bmp ") + command), std::string::npos)
          << run.out;
      EXPECT_NE(run.out.find("Example"), std::string::npos) << command;
    }
  }
  // The top-level help must name every command, help included.
  run = RunTool({"help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Usage: quindle-bmp [OPTIONS] SUBCOMMAND"), std::string::npos) << run.out;
  for (const char* command : {"brightness", "info", "scale", "help"}) {
    EXPECT_NE(run.out.find(command), std::string::npos) << command;
  }
}

// The tool's output is compared byte for byte with the module's output for the same levels 130, 70
// and 100; -g is given as the short form of --green.
TEST(Tool, BrightnessWritesWhatTheModuleWrites) {
  testing::TempDir dir;
  const ToolRun run = RunTool({"brightness", Suite("g/pal8.bmp"), "-o", dir / "tool.bmp",
                               "--red", "130", "-g", "70", "--blue", "100"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(testing::CallModule(Suite("g/pal8.bmp"), dir / "module.bmp", 130, 70, 100), 999);
  EXPECT_EQ(testing::ReadBytes(dir / "tool.bmp"), testing::ReadBytes(dir / "module.bmp"));
}

// Four inputs, one of them a broken two-byte file, run with two jobs at once.
TEST(Tool, BatchGoesOnPastABadFile) {
  testing::TempDir dir;
  fs::create_directory(dir / "in");
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) fs::copy_file(Card24(), dir / "in" / name);
  testing::WriteBytes(dir / "in" / "bad.bmp", {'n', 'o'});
  // The batch exits with 1 but goes on; the summary counts 3 done and 1 failed, and the output
  // folder holds only the three good names.
  const ToolRun run = RunTool({"brightness", "--jobs", "2", "--green", "50", "--output-dir",
                               dir / "out", dir / "in" / "a.bmp", dir / "in" / "bad.bmp",
                               dir / "in" / "b.bmp", dir / "in" / "c.bmp"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("bad.bmp: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("done 3, failed 1, "), std::string::npos) << run.err;
  EXPECT_EQ(testing::Entries(dir / "out"), (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp"}));

  // --in-place rewrites the inputs themselves, --quiet leaves standard error empty, and red 0 must
  // show at pixel (0, 0) of b.bmp.
  const ToolRun inPlace = RunTool({"brightness", "--in-place", "--quiet", "--red", "0",
                                   dir / "in" / "a.bmp", dir / "in" / "b.bmp"});
  EXPECT_EQ(inPlace.status, 0) << inPlace.err;
  EXPECT_EQ(inPlace.err, "");
  BitmapImage image;
  ASSERT_TRUE(Load(image, (dir / "in" / "b.bmp").c_str()));
  EXPECT_EQ(image.ReadPixel(0, 0).red, 0);
}

TEST(Tool, OutputFolderIsCreatedOrRefusedOnceBeforeAnyWork) {
  testing::TempDir dir;
  // The unprivileged user reads the inputs and fails only on the folders.
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  fs::create_directory(dir / "in");
  std::vector<std::string> inputs;
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
    fs::copy_file(Card24(), dir / "in" / name);
    inputs.push_back(dir / "in" / name);
  }
  // Every run passes the same three inputs after the output folder.
  const auto batch = [&](const fs::path& folder, const testing::ToolSetup& setup = {}) {
    std::vector<std::string> args{"brightness", "--output-dir", folder};
    args.insert(args.end(), inputs.begin(), inputs.end());
    return RunTool(args, setup);
  };
  // Folders that are missing two levels deep are created.
  ToolRun run = batch(dir / "new" / "deeper");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(testing::Entries(dir / "new" / "deeper"),
            (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp"}));

  // No write permission for anyone, which only holds for a user who is not root, hence the
  // unprivileged runs.
  fs::create_directory(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  testing::ToolSetup unprivileged;
  unprivileged.unprivileged = true;
  struct Case {
    fs::path folder;
    std::string reason;
  };
  // A file used as the folder, a path beneath a file, a folder that exists but cannot be written,
  // and a new folder inside that one.
  const Case cases[] = {
      {dir / "in" / "a.bmp", "the output folder exists but is not a folder"},
      {dir / "in" / "a.bmp" / "sub", "cannot create the output folder: Not a directory"},
      {dir / "locked", "cannot write into the output folder: Permission denied"},
      {dir / "locked" / "sub", "cannot create the output folder: Permission denied"},
  };
  for (const Case& c : cases) {
    run = batch(c.folder, unprivileged);
    EXPECT_EQ(run.status, 1) << c.folder;
    // All of standard error is this one line, so the folder is refused once, before any input is
    // processed.
    EXPECT_EQ(run.err, "quindle-bmp: " + c.folder.string() + ": " + c.reason + "\n");
  }
  // Nothing was written into the locked folder, and a.bmp, used as a folder, still holds the
  // card's bytes.
  EXPECT_EQ(testing::Entries(dir / "locked"), std::vector<std::string>{});
  EXPECT_EQ(testing::ReadBytes(dir / "in" / "a.bmp"), testing::ReadBytes(Card24()));
}

TEST(Tool, InfoAsJson) {
  testing::TempDir dir;
  // Two suite files and a missing path: the exit status is 1, yet the JSON array still holds all
  // three entries.
  const ToolRun run = RunTool({"info", "--json", Suite("g/pal4.bmp"), Suite("g/pal8rle.bmp"),
                               dir / "missing.bmp"});
  EXPECT_EQ(run.status, 1);
  const testing::JsonValue files = testing::JsonParser::Parse(run.out);
  ASSERT_EQ(files.Size(), 3u);
  const testing::JsonValue& pal4 = files[0];
  EXPECT_TRUE(pal4["loads"].Bool());
  EXPECT_TRUE(pal4["reason"].IsNull());
  EXPECT_EQ(pal4["fileHeader"]["bfType"].Number(), 19778);
  EXPECT_EQ(pal4["fileHeader"]["bfOffBits"].Number(), 102);
  EXPECT_EQ(pal4["infoHeader"]["biBitCount"].Number(), 4);
  EXPECT_EQ(pal4["width"].Number(), 127);
  EXPECT_EQ(pal4["height"].Number(), 64);
  EXPECT_EQ(pal4["paletteSize"].Number(), 16);
  EXPECT_EQ(pal4["resolution"]["xPixelsPerMeter"].Number(), 2835);
  // 2835 pixels per meter times 0.0254 meters per inch is 72.009, shown as 72 dpi.
  EXPECT_EQ(pal4["resolution"]["xDpi"].Number(), 72);
  EXPECT_EQ(pal4["rowOrder"].String(), "bottom-up");
  EXPECT_FALSE(pal4["ownForm"].Bool());
  // Read in its own form: what the copy keeps.
  const testing::JsonValue& rle = files[1];
  EXPECT_TRUE(rle["loads"].Bool());
  EXPECT_TRUE(rle["ownForm"].Bool());
  EXPECT_EQ(rle["compression"].String(), "RLE8");
  EXPECT_EQ(rle["headerKind"].String(), "40-byte");
  EXPECT_EQ(rle["paletteSize"].Number(), 252);
  // A file that does not load has no fileHeader, but it keeps its path.
  EXPECT_FALSE(files[2]["loads"].Bool());
  EXPECT_FALSE(files[2].Has("fileHeader"));
  EXPECT_EQ(files[2]["path"].String(), (dir / "missing.bmp").string());
}

// For the 320-pixel card the preview is 640 wide: the left half is the input, whose pixel (0, 0)
// is white, and the right half is the output.
TEST(Tool, PreviewIsSideBySideAndAtMost1024Wide) {
  testing::TempDir dir;
  ToolRun run = RunTool({"brightness", Card24(), "-o", dir / "out.bmp", "--blue", "50",
                         "--preview", dir / "preview.bmp"});
  ASSERT_EQ(run.status, 0) << run.err;
  BitmapImage preview;
  ASSERT_TRUE(Load(preview, (dir / "preview.bmp").c_str()));
  EXPECT_EQ(preview.Depth(), 24);
  EXPECT_EQ(preview.Width(), 640);
  EXPECT_EQ(preview.Height(), 240);
  BitmapImage after;
  ASSERT_TRUE(Load(after, (dir / "out.bmp").c_str()));
  EXPECT_EQ(preview.ReadPixel(0, 0), MakeColor(255, 255, 255));
  // x = 320 is the first column of the right half, so it must match the output's first pixel.
  EXPECT_EQ(preview.ReadPixel(320, 0), after.ReadPixel(0, 0));

  BitmapImage wide;
  // Side by side, the preview would be 4000 by 100. Scaling to 1024 wide is a factor of 0.256,
  // which makes the height 25.6, kept as 25.
  wide.SetDimensions(2000, 100);
  ASSERT_TRUE(Save(wide, (dir / "wide.bmp").c_str()));
  run = RunTool({"brightness", dir / "wide.bmp", "-o", dir / "wide-out.bmp", "--preview",
                 dir / "wide-preview.bmp"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(Load(preview, (dir / "wide-preview.bmp").c_str()));
  EXPECT_EQ(preview.Width(), 1024);
  EXPECT_EQ(preview.Height(), 25);
}

TEST(Tool, Scale) {
  testing::TempDir dir;
  struct Case {
    std::vector<std::string> size;
    int width, height;
  };
  // From the 320 by 240 card: fitting into 100 keeps 4:3, giving 100 by 75; 50 percent gives 160
  // by 120; a width of 64 gives 64 × 240 / 320 = 48; a height of 30 gives 40.
  const Case cases[] = {{{"--fit", "100"}, 100, 75},
                        {{"--percent", "50"}, 160, 120},
                        {{"--width", "64"}, 64, 48},
                        {{"-H", "30"}, 40, 30}};
  for (const Case& c : cases) {
    std::vector<std::string> args{"scale", Card24(), "-o", dir / "scaled.bmp"};
    args.insert(args.end(), c.size.begin(), c.size.end());
    const ToolRun run = RunTool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    BitmapImage image;
    ASSERT_TRUE(Load(image, (dir / "scaled.bmp").c_str()));
    EXPECT_EQ(image.Width(), c.width);
    EXPECT_EQ(image.Height(), c.height);
  }
  // 100000 percent would make the image 320000 by 240000; the tool refuses it and writes no file.
  const ToolRun run = RunTool({"scale", Card24(), "-o", dir / "huge.bmp", "--percent", "100000"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("exceed the limit"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir / "huge.bmp"));
}

}  // namespace
}  // namespace quindle
