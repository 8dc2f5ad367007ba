// The progress line on a terminal: a pseudo-terminal of a chosen width.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "Samples.h"
#include "ToolProcess.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

namespace fs = std::filesystem;
using testing::RunOnTerminal;
using testing::TerminalRun;

// The pieces of text between carriage returns and line feeds, with the
// erase-to-end-of-line sequence removed: what each draw leaves on a line.
std::vector<std::string> Lines(std::string screen) {
  // Removes every erase sequence. Each search restarts from the front, which is enough because
  // removals only shorten the text.
  for (std::size_t at; (at = screen.find("\033[K")) != std::string::npos;) screen.erase(at, 3);
  std::vector<std::string> lines;
  std::string line;
  for (const char c : screen) {
    // Both carriage return and line feed end a piece. Empty pieces are dropped, so "\r\n" or
    // repeated returns add nothing.
    if (c == '\r' || c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Thirty copies of the card are brightened with one job on terminals of several widths. Every draw
// before the summary must be narrower than the terminal, and some draw must contain the expected
// tail of the finished line.
TEST(Progress, LineFitsTheTerminalWidth) {
  testing::TempDir dir;
  fs::create_directory(dir / "in");
  std::vector<std::string> args{"brightness", "--output-dir", dir / "out", "--jobs", "1"};
  constexpr int kFiles = 30;
  for (int i = 0; i < kFiles; ++i) {
    const fs::path input = dir / "in" / (std::string("card") + std::to_string(i) + ".bmp");
    fs::copy_file(testing::Card24(), input);
    args.push_back(input);
  }
  struct Case {
    unsigned short columns;
    std::string finalDraw;
  };
  // As the width shrinks, the bar goes first, then trailing text. At 14 columns "30/30 files" (11
  // characters) fits; at 4 only "30/" does.
  for (const Case& c : {Case{100, "[########################] 30/30 files, "},
                        Case{50, "] 30/30 files, "}, Case{36, "30/30 files, "},
                        Case{14, "30/30 files"}, Case{4, "30/"}}) {
    const TerminalRun run = RunOnTerminal(args, c.columns);
    ASSERT_EQ(run.status, 0) << run.screen;
    const std::vector<std::string> lines = Lines(run.screen);
    ASSERT_GE(lines.size(), 2u) << run.screen;
    // The summary stays, on a line of its own.
    EXPECT_EQ(lines.back().rfind("done 30, failed 0, ", 0), 0u) << run.screen;
    bool drawn = false;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      // Every line except the last is a progress draw, and each must stay strictly under the
      // column count.
      EXPECT_LT(lines[i].size(), c.columns) << c.columns << ": '" << lines[i] << "'";
      drawn |= lines[i].find(c.finalDraw) != std::string::npos;
    }
    EXPECT_TRUE(drawn) << c.columns << "\n" << run.screen;
  }
}

// With standard output or standard input on the terminal, each command stops with status 2 and
// names the stream. No image bytes reach the screen.
TEST(Terminal, ImagesAreNeitherWrittenToNorReadFromIt) {
  testing::TempDir dir;
  const std::string card = testing::Card24();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"brightness", card, "-o", "-"}, "standard output is a terminal"},
      {{"scale", card, "-o", "-", "--fit", "9"}, "standard output is a terminal"},
      {{"brightness", "-", "-o", dir / "out.bmp"}, "standard input is a terminal"},
      {{"info", "-"}, "standard input is a terminal"},
  };
  for (const Case& c : cases) {
    const TerminalRun run = RunOnTerminal(c.args, 80);
    EXPECT_EQ(run.status, 2) << run.screen;
    EXPECT_NE(run.screen.find(c.message), std::string::npos) << run.screen;
    // The file header of the card: its signature and size.
    EXPECT_EQ(run.screen.find("BM6\x84"), std::string::npos) << run.screen;
  }
  // Nothing, including the named output file, was created.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quindle
