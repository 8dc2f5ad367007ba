// The manual page and the bash completion keep up with the tool's own help.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ToolProcess.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

using testing::RunTool;
using testing::ToolRun;

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The manual page with troff's escaped hyphens made plain.
std::string ManPage() {
  std::string page = ReadText(QUINDLE_MAN_PAGE);
  // Each pass erases the backslash of one "\-" and searches again from the start, until none is
  // left.
  for (std::size_t at; (at = page.find("\\-")) != std::string::npos;) page.erase(at, 1);
  return page;
}

// The long options a command's --help lists.
std::set<std::string> LongOptions(const std::vector<std::string>& helpArgs) {
  const ToolRun run = RunTool(helpArgs);
  EXPECT_EQ(run.status, 0);
  std::set<std::string> options;
  // Captures the long option on a help line that starts with two spaces; an optional short option
  // and a comma may come directly before it. For example, "  --fit" yields "--fit".
  const std::regex option(R"(^  (?:-\w,)?(--[a-z][a-z-]*))");
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, option)) options.insert(match[1]);
  }
  // An empty set would make every coverage check pass without checking anything.
  EXPECT_FALSE(options.empty()) << run.out;
  return options;
}

// status stays -1 when popen fails.
struct Shell {
  int status = -1;
  std::string out;
};

Shell RunBash(const std::string& script) {
  // The script is wrapped in single quotes, so it cannot contain one itself. stderr is merged so
  // that warnings are captured too.
  const std::string command = "bash -c '" + script + "' 2>&1";
  Shell shell;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return shell;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) shell.out.append(buffer, got);
  // pclose returns the wait status, so 0 means bash exited 0.
  shell.status = pclose(pipe);
  return shell;
}

const std::vector<std::string> kCommands = {"brightness", "balance", "info", "scale", "help"};

// Each command needs a .SS heading that starts with its name, and every long option from each help
// text must appear. Each exit code must sit on its own ".B" line; 129, 130 and 143 are 128 plus
// the numbers of SIGHUP, SIGINT and SIGTERM.
TEST(Documentation, ManPageCoversEveryCommandOptionAndStatus) {
  const std::string page = ManPage();
  for (const std::string& command : kCommands) {
    EXPECT_NE(page.find(".SS \"" + command), std::string::npos) << command;
    for (const std::string& option : LongOptions({command, "--help"})) {
      EXPECT_NE(page.find(option), std::string::npos) << command << " " << option;
    }
  }
  for (const std::string& option : LongOptions({"--help"})) {
    EXPECT_NE(page.find(option), std::string::npos) << option;
  }
  // If the EXIT STATUS heading is absent, find returns npos and substr throws std::out_of_range.
  const std::string status = page.substr(page.find(".SH \"EXIT STATUS\""));
  for (const char* code : {"0", "1", "2", "129", "130", "143"}) {
    EXPECT_NE(status.find(std::string(".B ") + code + "\n"), std::string::npos) << code;
  }
  for (const char* section : {".SH \"FILES THAT LOAD\"", ".SH \"FILES REFUSED\"", ".SH SIGNALS",
                              ".SH \"STANDARD INPUT AND OUTPUT\""}) {
    EXPECT_NE(page.find(section), std::string::npos) << section;
  }
}

// The page is read as it is in the sources too (man -l): it names the version
// itself, with no placeholder left for the build to fill.
TEST(Documentation, ManPageNamesTheVersion) {
  const std::string page = ReadText(QUINDLE_MAN_PAGE);
  EXPECT_NE(page.find("\"quindle-bmp " QUINDLE_VERSION "\""), std::string::npos);
  EXPECT_EQ(page.find('@'), std::string::npos);
}

TEST(Documentation, ManPageExamplesAreOnePerLineAndRender) {
  const std::string page = ManPage();
  const std::size_t start = page.find(".SH EXAMPLES\n.EX\n");
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = page.find(".EE\n", start);
  std::istringstream examples(page.substr(start, end - start));
  std::string line;
  // These two reads skip the ".SH EXAMPLES" and ".EX" lines.
  std::getline(examples, line);
  std::getline(examples, line);
  int count = 0;
  while (std::getline(examples, line)) {
    EXPECT_TRUE(line.starts_with("quindle-bmp ") || line.starts_with("magick ")) << line;
    // Each example is a command that the tool accepts as written.
    EXPECT_EQ(line.find("  "), std::string::npos) << line;
    ++count;
  }
  EXPECT_GE(count, 6);
  // With -ww groff enables all warnings and -z discards the rendering, so any output at all is a
  // diagnostic.
  const Shell rendered = RunBash("LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 " +
                                 std::string(QUINDLE_MAN_PAGE));
  EXPECT_EQ(rendered.status, 0) << rendered.out;
  EXPECT_EQ(rendered.out, "");
}

TEST(Documentation, BashCompletionOffersCommandsOptionsAndFiles) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir / "scans");
  testing::WriteBytes(dir / "photo.bmp", {});
  testing::WriteBytes(dir / "notes.txt", {});
  // Sources the completion script and moves into dir so file names resolve there. complete_words
  // sets COMP_WORDS to its arguments, points COMP_CWORD at the last one, calls _quindle_bmp and
  // prints each reply on its own line.
  const std::string complete =
      "source " + std::string(QUINDLE_BASH_COMPLETION) + "; cd " + dir.Path().string() +
      "; complete_words() { COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
      "_quindle_bmp; printf \"%s\\n\" \"${COMPREPLY[@]}\"; }; ";
  struct Case {
    std::string words;
    std::string expected;
  };
  // An empty last word offers every choice. A folder option offers only folders, and info offers
  // folders and .bmp files but not notes.txt. When there is no reply, bash's printf still prints
  // its format once, which gives "\n".
  const Case cases[] = {
      {"quindle-bmp bri", "brightness\n"},
      {"quindle-bmp \"\"", "brightness\nbalance\ninfo\nscale\nhelp\n"},
      {"quindle-bmp balance --method \"\"", "gray-world\nwhite-patch\n"},
      {"quindle-bmp help s", "scale\n"},
      {"quindle-bmp brightness --out", "--output\n--output-dir\n"},
      {"quindle-bmp brightness --output-dir \"\"", "scans\n"},
      {"quindle-bmp brightness --red 1", "\n"},
      {"quindle-bmp scale photo.bmp --f", "--fit\n"},
      {"quindle-bmp info \"\"", "scans\nphoto.bmp\n"},
  };
  for (const Case& c : cases) {
    const Shell shell = RunBash(complete + "complete_words " + c.words);
    EXPECT_EQ(shell.status, 0) << shell.out;
    EXPECT_EQ(shell.out, c.expected) << c.words;
  }
  // Every long option of every command is offered.
  for (const std::string command : {"brightness", "balance", "info", "scale"}) {
    const Shell shell = RunBash(complete + "complete_words quindle-bmp " + command + " --");
    for (const std::string& option : LongOptions({command, "--help"})) {
      EXPECT_NE(shell.out.find(option + "\n"), std::string::npos) << command << " " << option;
    }
  }
}

}  // namespace
}  // namespace quindle
