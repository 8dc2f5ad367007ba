// What reaches standard output, and what the tool says when it cannot: a
// full device, a closed descriptor, a terminal named as the output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Samples.h"
#include "ToolProcess.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

using testing::Card24;
using testing::RunTool;
using testing::ToolRun;

TEST(StandardOutput, AFailedWriteFailsEveryCommand) {
  const std::vector<std::vector<std::string>> commands = {
      {"help"},
      {"help", "info"},
      {"--version"},
      {"--help"},
      {"scale", "--help"},
      {"info", Card24()},
      {"info", "--json", Card24()},
      {"brightness", Card24(), "-o", "-"},
      {"scale", Card24(), "-o", "-", "--fit", "10"},
  };
  for (const auto& args : commands) {
    const ToolRun run = RunTool(args, {.standardOutputFile = "/dev/full"});
    EXPECT_EQ(run.status, 1) << ::testing::PrintToString(args) << run.err;
    EXPECT_NE(run.err.find("standard output"), std::string::npos)
        << ::testing::PrintToString(args) << run.err;
  }
  // Closed at start, standard output is /dev/null: what was printed is lost.
  for (const auto& args : std::vector<std::vector<std::string>>(commands.begin(), commands.begin() + 7)) {
    const ToolRun run = RunTool(args, {.closeStandardOutput = true});
    EXPECT_EQ(run.status, 1) << ::testing::PrintToString(args) << run.err;
    EXPECT_NE(run.err.find("cannot write standard output: it was closed"), std::string::npos)
        << ::testing::PrintToString(args) << run.err;
  }
}

// A terminal takes no image, whether standard output or named: -o /dev/tty
// and -o /dev/stdout are refused as -o - is.
TEST(StandardOutput, ATerminalIsRefusedAsAnOutputByAnyName) {
  testing::TempDir dir;
  const std::vector<std::vector<std::string>> commands = {
      {"brightness", Card24(), "-o", "-"},
      {"brightness", Card24(), "-o", "/dev/tty"},
      {"brightness", Card24(), "-o", "/dev/stdout"},
      {"brightness", Card24(), "-o", dir / "out.bmp", "--preview", "/dev/tty"},
      {"scale", Card24(), "-o", "/dev/tty", "--fit", "10"},
      {"scale", Card24(), "-o", "/dev/fd/1", "--fit", "10"},
  };
  for (const auto& args : commands) {
    const testing::TerminalRun run = testing::RunOnTerminal(args);
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args) << run.screen;
    EXPECT_NE(run.screen.find("terminal"), std::string::npos) << run.screen;
    EXPECT_EQ(run.screen.find("BM"), std::string::npos) << ::testing::PrintToString(args);
  }
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

// "-" is a standard stream wherever it is taken, and refused where a stream
// cannot go, never a file or folder named "-".
TEST(StandardOutput, DashMeansStandardStreamsOrIsRefused) {
  testing::TempDir dir;
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"brightness", Card24(), "-o", "out.bmp", "--preview", "-"},
           {"brightness", "--output-dir", "-", Card24()}}) {
    const ToolRun run = RunTool(args, {.workingDirectory = dir.Path()});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{}) << ::testing::PrintToString(args);
  }
}

// A mistyped option is named, not reported as the files it hid.
TEST(StandardOutput, UnknownOptionsAreNamed) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"brightness", "--hep"}, {"scale", "--wdth", "5"}, {"info", "--jsno"}}) {
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("not expected: " + args[1]), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace quindle
