// Files that hold less than they declare are written all the same, with a
// word per file: how many rows were there, or how little the file held.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Samples.h"
#include "ToolProcess.h"
#include "bmp/LittleEndian.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

namespace fs = std::filesystem;
using testing::Card24;
using testing::RunTool;
using testing::ToolRun;

// The first `size` bytes of a file.
void WriteCut(const fs::path& from, const fs::path& to, std::size_t size) {
  std::vector<std::uint8_t> bytes = testing::ReadBytes(from);
  bytes.resize(size);
  testing::WriteBytes(to, bytes);
}

TEST(Warnings, CutShortFilesAreNamedWithTheRowsPresent) {
  testing::TempDir dir;
  // The card is 320 x 240 at 24 bits: rows of 960 bytes after 54 of headers.
  WriteCut(Card24(), dir / "cut.bmp", 54 + 960 * 100 + 500);
  WriteCut(testing::Suite("g/rgb16.bmp"), dir / "cut16.bmp", 66 + 256 * 10 + 7);
  WriteCut(testing::Suite("g/pal8.bmp"), dir / "cut8.bmp", 1078 + 128 * 3);
  fs::create_directory(dir / "out");
  struct Case {
    std::vector<std::string> args;
    std::string standardInput;
    std::string expected;
  };
  const std::vector<std::uint8_t> cutBytes = testing::ReadBytes(dir / "cut.bmp");
  const std::string card(cutBytes.begin(), cutBytes.end());
  const std::vector<Case> cases = {
      {{"brightness", dir / "cut.bmp", "-o", dir / "out.bmp"}, "",
       (dir / "cut.bmp").string() + ": cut short: 100 of 240 rows present"},
      {{"brightness", "-", "-o", dir / "out.bmp"}, card, "standard input: cut short: 100 of 240 rows present"},
      {{"brightness", "--output-dir", dir / "out", dir / "cut16.bmp", dir / "cut8.bmp"}, "",
       "cut16.bmp: cut short: 10 of 64 rows present"},
      {{"brightness", "--output-dir", dir / "out", dir / "cut16.bmp", dir / "cut8.bmp"}, "",
       "cut8.bmp: cut short: 3 of 64 rows present"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.args, {.standardInput = c.standardInput});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(c.expected + "; the missing rows are written white"), std::string::npos)
        << run.err;
    fs::remove_all(dir / "out");
  }
  // Whole files say nothing.
  const ToolRun whole = RunTool({"brightness", Card24(), "-o", dir / "whole.bmp", "-q"});
  EXPECT_EQ(whole.err, "");
}

// The test card's first 154 bytes, its headers declaring another size.
std::vector<std::uint8_t> CardStartDeclaring(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> bytes = testing::ReadBytes(Card24());
  bytes.resize(154);
  StoreLittleEndian32(bytes.data() + 18, width);
  StoreLittleEndian32(bytes.data() + 22, height);
  return bytes;
}

// 154 bytes that declare 2048 x 2048 pixels: 12 MiB of output from nothing.
TEST(Warnings, ATinyFileDeclaringAHugeImageIsNamed) {
  testing::TempDir dir;
  testing::WriteBytes(dir / "tiny.bmp", CardStartDeclaring(2048, 2048));
  const ToolRun run = RunTool({"brightness", "--in-place", "-q", dir / "tiny.bmp"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("tiny.bmp: holds 154 bytes but declares an image of 12582966 bytes "
                         "(0 of 2048 rows present)"),
            std::string::npos)
      << run.err;
}

// 154 bytes that declare 16384 x 16384 pixels: 805 MB of output, refused
// unless allowed, from a file and from a pipe alike, by brightness and by
// balance, which writes what brightness writes; the target stays as it was.
TEST(Warnings, ABombIsRefusedUnlessAllowed) {
  testing::TempDir dir;
  const std::vector<std::uint8_t> bytes = CardStartDeclaring(16384, 16384);
  const std::string reason =
      ": it declares 16384 x 16384 pixels at 24 bits: 805306422 bytes of output from "
      "154 bytes of input, over the limit of 67108864 bytes (and 100 times the input); allow it "
      "with --allow-large";
  for (const std::string command : {"brightness", "balance"}) {
    SCOPED_TRACE(command);
    testing::WriteBytes(dir / "bomb.bmp", bytes);
    for (const std::string& input : {(dir / "bomb.bmp").string(), std::string("-")}) {
      testing::ToolSetup setup;
      setup.standardInput.assign(bytes.begin(), bytes.end());
      const ToolRun run = RunTool({command, input, "-o", dir / "out.bmp"}, setup);
      const std::string name = input == "-" ? "standard input" : "bomb.bmp";
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_NE(run.err.find(name + reason), std::string::npos) << run.err;
      EXPECT_FALSE(fs::exists(dir / "out.bmp"));
    }
    // A smaller declaration under the tool's flag: allowed, and written white.
    testing::WriteBytes(dir / "bomb.bmp", CardStartDeclaring(5000, 5000));
    EXPECT_EQ(RunTool({command, "-q", dir / "bomb.bmp", "-o", dir / "out.bmp"}).status, 1);
    const ToolRun allowed =
        RunTool({command, "-q", "--allow-large", dir / "bomb.bmp", "-o", dir / "out.bmp"});
    EXPECT_EQ(allowed.status, 0) << allowed.err;
    EXPECT_EQ(fs::file_size(dir / "out.bmp"), 54u + 15000u * 5000u);
    fs::remove(dir / "out.bmp");
  }
}

// A scale whose new grid would be a bomb of its own: 154 bytes asked for
// 16384 x 16384 pixels, refused from a file and a pipe unless allowed, and
// the new size named; a request in proportion to the input passes.
TEST(Warnings, AScaleToABombIsRefusedUnlessAllowed) {
  testing::TempDir dir;
  const std::vector<std::uint8_t> bytes = CardStartDeclaring(16384, 16384);
  testing::WriteBytes(dir / "bomb.bmp", bytes);
  const std::string reason =
      ": scaling to 16384 x 16384 pixels gives 805306422 bytes of output from 154 bytes of "
      "input, over the limit of 67108864 bytes (and 100 times the input); allow it with "
      "--allow-large";
  for (const std::string& input : {(dir / "bomb.bmp").string(), std::string("-")}) {
    testing::ToolSetup setup;
    setup.standardInput.assign(bytes.begin(), bytes.end());
    const ToolRun run = RunTool({"scale", input, "-o", dir / "out.bmp", "--percent", "100"}, setup);
    const std::string name = input == "-" ? "standard input" : "bomb.bmp";
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(name + reason), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "out.bmp"));
  }
  const ToolRun small = RunTool({"scale", dir / "bomb.bmp", "-o", dir / "out.bmp", "--fit", "100"});
  EXPECT_EQ(small.status, 0) << small.err;
  testing::WriteBytes(dir / "bomb.bmp", CardStartDeclaring(5000, 5000));
  EXPECT_EQ(RunTool({"scale", dir / "bomb.bmp", "-o", dir / "out.bmp", "-p", "100"}).status, 1);
  const ToolRun allowed = RunTool(
      {"scale", "--allow-large", dir / "bomb.bmp", "-o", dir / "out.bmp", "-p", "100"});
  EXPECT_EQ(allowed.status, 0) << allowed.err;
  EXPECT_EQ(fs::file_size(dir / "out.bmp"), 54u + 15000u * 5000u);
}

// Rows longer than the memory budget from a pipe are spooled to a temporary
// file in TMPDIR; a spool that cannot be written says why and where.
TEST(Warnings, TheSpoolHonoursTmpdirAndSaysWhyItFailed) {
  testing::TempDir dir;
  std::vector<std::uint8_t> bytes(54 + 3 * 400000 * 2);
  std::copy_n(testing::ReadBytes(Card24()).begin(), 54, bytes.begin());
  StoreLittleEndian32(bytes.data() + 2, static_cast<std::uint32_t>(bytes.size()));
  StoreLittleEndian32(bytes.data() + 18, 400000);
  StoreLittleEndian32(bytes.data() + 22, 2);
  StoreLittleEndian32(bytes.data() + 34, 3 * 400000 * 2);
  const std::string input(bytes.begin(), bytes.end());

  const fs::path missing = dir / "no-such-folder";
  ASSERT_EQ(setenv("TMPDIR", missing.c_str(), 1), 0);
  const ToolRun failed = RunTool({"brightness", "-", "-o", dir / "out.bmp"}, {.standardInput = input});
  ASSERT_EQ(setenv("TMPDIR", dir.Path().c_str(), 1), 0);
  const ToolRun spooled = RunTool({"brightness", "-", "-o", dir / "out.bmp"}, {.standardInput = input});
  unsetenv("TMPDIR");

  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "quindle-bmp: standard input: cannot write a temporary file in " +
                            missing.string() + ": No such file or directory\n");
  EXPECT_EQ(spooled.status, 0) << spooled.err;
  EXPECT_EQ(testing::ReadBytes(dir / "out.bmp").size(), bytes.size());
}

}  // namespace
}  // namespace quindle
