// What the tool accepts on its command line: no form that overwrites by
// accident, decimal numbers only, and help for a mistyped command.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Samples.h"
#include "ToolProcess.h"
#include "bmp/BmpReader.h"
#include "support/Module.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

namespace fs = std::filesystem;
using testing::Card24;
using testing::RunTool;
using testing::ToolRun;

// A folder with two sample files, a.bmp and b.bmp, and their original bytes.
struct TwoFiles {
  // Members are initialised in declaration order, so dir must stay first: a and b are built from
  // it.
  testing::TempDir dir;
  std::string a = dir / "a.bmp";
  std::string b = dir / "b.bmp";
  // The sample's bytes are read once here, and every later check compares against them.
  std::vector<std::uint8_t> original = testing::ReadBytes(Card24());
  // Each test builds a new TwoFiles and so gets a fresh TempDir; std::filesystem::copy_file would
  // throw if a.bmp or b.bmp already existed.
  TwoFiles() {
    fs::copy_file(Card24(), a);
    fs::copy_file(Card24(), b);
  }
  // Checks the bytes of both files, and also that the folder holds exactly these two names, so a
  // stray output or a leftover temporary fails as well; context is appended to every failure.
  void ExpectUntouched(const std::string& context) const {
    EXPECT_EQ(testing::ReadBytes(a), original) << context;
    EXPECT_EQ(testing::ReadBytes(b), original) << context;
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.bmp", "b.bmp"})) << context;
  }
};

// Every form below must be refused as a usage error: status 2, a message that starts with
// "quindle-bmp <command>: ", a pointer to that command's help, and both files unchanged.
TEST(CommandLine, NoFormWritesWithoutAnExplicitOutput) {
  const TwoFiles files;
  const std::string& a = files.a;
  const std::string& b = files.b;
  // Among the cases are inputs with no destination, empty or "-" names, one output for two inputs,
  // an output that names a folder, --in-place combined with another destination, a preview that
  // names an input or the output (also through a "." path), and scale with no size or with both
  // width and height.
  const std::vector<std::vector<std::string>> usageErrors = {
      {"brightness", a, b},
      {"brightness", "--red", "150", a, b},
      {"brightness", a},
      {"brightness", "--output-dir", "", a, b},
      {"brightness", a, "-o", ""},
      {"brightness", a, b, "-o", files.dir / "c.bmp"},
      {"brightness", a, "-o", files.dir.Path()},
      {"scale", a, "-o", files.dir.Path(), "--fit", "10"},
      {"brightness", a, "-o", b, "--in-place"},
      {"brightness", a, b, "--in-place", "--output-dir", files.dir / "out"},
      {"brightness", "--in-place", a, ""},
      {"brightness", "--in-place", a, "-"},
      {"brightness", a, "-o", b, "--preview", a},
      {"brightness", a, "-o", b, "--preview", b},
      {"brightness", a, "-o", b, "--preview", files.dir / "." / "b.bmp"},
      {"brightness", a, "-o", b, "--preview", ""},
      {"brightness", "--in-place", "--preview", files.dir / "p.bmp", a},
      {"scale", a, b, "--fit", "10"},
      {"scale", a, "--fit", "10"},
      {"scale", a, "-o", b},
      {"scale", a, "-o", b, "--width", "3", "--height", "4"},
      {"info"},
      {"info", ""},
  };
  for (const auto& args : usageErrors) {
    const ToolRun run = RunTool(args);
    // Printing the arguments with stderr shows which form failed.
    const std::string context = ::testing::PrintToString(args) + "\n" + run.err;
    EXPECT_EQ(run.status, 2) << context;
    // args.front() is the command word, so each message has to name the command that was typed.
    EXPECT_NE(run.err.find("quindle-bmp " + args.front() + ": "), std::string::npos) << context;
    EXPECT_NE(run.err.find("Run 'quindle-bmp help " + args.front() + "'"), std::string::npos)
        << context;
    files.ExpectUntouched(context);
  }
}

// All five names reach a.bmp: the path twice, a symbolic link, a hard link and a "./" spelling.
// The summary must count one file done, and stderr must have exactly five lines.
TEST(CommandLine, EachInputIsProcessedOnce) {
  const TwoFiles files;
  ASSERT_EQ(symlink(files.a.c_str(), (files.dir / "link.bmp").c_str()), 0);
  fs::create_hard_link(files.a, files.dir / "hard.bmp");
  const ToolRun run = RunTool({"brightness", "--in-place", "--red", "50", files.a, files.a,
                               files.dir / "link.bmp", files.dir / "hard.bmp",
                               files.dir / "." / "a.bmp"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("done 1, failed 0"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 5) << run.err;
  EXPECT_NE(run.err.find("link.bmp: the same file as " + files.a + "; processed once"),
            std::string::npos)
      << run.err;
  // The reference output is made by CallModule with red at 50 and the other channels at 100; it
  // reports success as 999. A match shows the file went through a single pass.
  ASSERT_EQ(testing::CallModule(Card24(), files.dir / "once.bmp", 50, 100, 100), 999);
  EXPECT_EQ(testing::ReadBytes(files.a), testing::ReadBytes(files.dir / "once.bmp"));
}

TEST(CommandLine, ResultsIntoAFolderNeverReplaceAnotherInput) {
  const TwoFiles files;
  fs::create_directory(files.dir / "out");
  // out/x.bmp leads to b.bmp: the result of x.bmp would replace the input b.bmp.
  fs::copy_file(Card24(), files.dir / "x.bmp");
  // The result for x.bmp would go to out/x.bmp, which is a link to the input b.bmp.
  fs::create_symlink(files.b, files.dir / "out" / "x.bmp");
  const ToolRun run =
      RunTool({"brightness", "--output-dir", files.dir / "out", files.dir / "x.bmp", files.b});
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("would replace the input " + files.b), std::string::npos) << run.err;
  EXPECT_EQ(testing::ReadBytes(files.b), files.original);

  // Nor its own input: the folder holding it, a link to it or a hard link.
  fs::create_directory(files.dir / "links");
  fs::create_symlink(files.a, files.dir / "links" / "a.bmp");
  fs::create_directory(files.dir / "hard");
  fs::create_hard_link(files.b, files.dir / "hard" / "b.bmp");
  // The forms name the input's own folder, both by absolute path and as "." with a relative name,
  // a folder whose a.bmp is a symbolic link to the input, and a folder whose b.bmp is a hard link
  // to it.
  const std::vector<std::vector<std::string>> ownInput = {
      {"brightness", "--output-dir", files.dir.Path(), "--red", "50", files.a},
      {"brightness", "--output-dir", ".", "--red", "50", "a.bmp"},
      {"brightness", "--output-dir", files.dir / "links", "--red", "50", files.a},
      {"brightness", "--output-dir", files.dir / "hard", "--red", "50", files.b},
  };
  for (const auto& args : ownInput) {
    // The working directory is set so that "." and "a.bmp" in the second form resolve inside dir.
    const ToolRun own = RunTool(args, {.workingDirectory = files.dir.Path()});
    const std::string context = ::testing::PrintToString(args) + "\n" + own.err;
    EXPECT_EQ(own.status, 2) << context;
    EXPECT_NE(own.err.find("would replace the input"), std::string::npos) << context;
    EXPECT_NE(own.err.find("use --in-place"), std::string::npos) << context;
    EXPECT_EQ(testing::ReadBytes(files.a), files.original) << context;
    EXPECT_EQ(testing::ReadBytes(files.b), files.original) << context;
  }

  fs::create_directory(files.dir / "other");
  fs::copy_file(Card24(), files.dir / "other" / "a.bmp");
  // Two inputs with the same base name would both map to out/a.bmp.
  const ToolRun collision = RunTool(
      {"brightness", "--output-dir", files.dir / "out", files.a, files.dir / "other" / "a.bmp"});
  EXPECT_EQ(collision.status, 2);
  EXPECT_NE(collision.err.find("two inputs are named a.bmp"), std::string::npos) << collision.err;
}

// The refused values include hex, trailing text, spaces, an exponent, a decimal point, bare or
// doubled signs, a full-width digit, and values one past each end of the 32-bit range (-2147483649
// and 2147483648). A refusal must leave no output behind.
TEST(CommandLine, NumbersAreDecimalIntegersOnly) {
  testing::TempDir dir;
  const std::string out = dir / "out.bmp";
  for (const std::string value :
       {"", "0x10", "010x", " 5", "5 ", "1e2", "5.0", "+", "-", "--5", "２", "99999999999",
        "-2147483649", "2147483648"}) {
    const ToolRun run = RunTool({"brightness", Card24(), "-o", out, "--red", value});
    EXPECT_EQ(run.status, 2) << "'" << value << "'";
    EXPECT_NE(run.err.find("--red: "), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out)) << "'" << value << "'";
  }
  struct Accepted {
    std::string text;
    std::int32_t percent;
  };
  // These are accepted: leading zeros stay decimal ("0050" gives 50), an explicit plus, a negative
  // value and INT32_MAX. Each result has to match CallModule run with that green percentage.
  for (const Accepted& accepted : {Accepted{"0050", 50}, Accepted{"+120", 120},
                                   Accepted{"-5", -5}, Accepted{"2147483647", 2147483647}}) {
    const ToolRun run = RunTool({"brightness", Card24(), "-o", out, "--green", accepted.text});
    ASSERT_EQ(run.status, 0) << accepted.text << run.err;
    ASSERT_EQ(testing::CallModule(Card24(), dir / "module.bmp", 100, accepted.percent, 100), 999);
    EXPECT_EQ(testing::ReadBytes(out), testing::ReadBytes(dir / "module.bmp")) << accepted.text;
  }
  // A --jobs value of 0 or 1025, trailing text, or an empty string must each end with status 2.
  for (const std::string jobs : {"0", "1025", "07x", ""}) {
    const ToolRun run = RunTool({"brightness", "--jobs", jobs, "--in-place", dir / "none.bmp"});
    EXPECT_EQ(run.status, 2) << jobs;
  }
}

// A size below 1 is refused with "<option>: <value> is out of range; give at least 1" and leaves
// no output. The one exception is "010", which is valid and is read as ten.
TEST(CommandLine, ScaleSizesBelowOneAreUsageErrors) {
  testing::TempDir dir;
  const std::string out = dir / "out.bmp";
  for (const auto& size : std::vector<std::vector<std::string>>{{"--percent", "0"},
                                                                {"--percent", "-5"},
                                                                {"--width", "0"},
                                                                {"--height", "-1"},
                                                                {"--fit", "-1"},
                                                                {"--fit", "010"}}) {
    std::vector<std::string> args{"scale", Card24(), "-o", out};
    args.insert(args.end(), size.begin(), size.end());
    const ToolRun run = RunTool(args);
    if (size[1] == "010") {
      // Leading zeros are decimal: 10, not 8.
      ASSERT_EQ(run.status, 0) << run.err;
      BitmapImage image;
      ASSERT_TRUE(Load(image, out.c_str()));
      // A width of 10 shows that "010" was read as ten.
      EXPECT_EQ(image.Width(), 10);
      continue;
    }
    EXPECT_EQ(run.status, 2) << size[0] << " " << size[1];
    EXPECT_NE(run.err.find(size[0] + ": " + size[1] + " is out of range; give at least 1"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

// Close misspellings get a suggestion. Unrelated words and file names get the plain message, and
// no arguments at all lists the commands. Nothing goes to stdout in any case.
TEST(CommandLine, MistypedCommandsGetASuggestion) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"brightnes", "a.bmp", "-o", "b.bmp"}, "'brightnes' is not a command; did you mean 'brightness'?"},
      {{"sacle"}, "'sacle' is not a command; did you mean 'scale'?"},
      {{"inf", "x.bmp"}, "did you mean 'info'?"},
      {{"help", "scal"}, "'scal' is not a command; did you mean 'scale'?"},
      {{"frobnicate"}, "'frobnicate' is not a command\n"},
      {{"photo.bmp"}, "'photo.bmp' is not a command\n"},
      {{}, "a command is required: brightness, balance, info, scale or help"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(c.args);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// An output named with another format's extension is still written as a BMP, with a warning and
// status 0; "out.JPG" shows that uppercase extensions warn too. A .bmp name produces no stderr at
// all.
TEST(CommandLine, AnOutputNamedAfterAnotherFormatIsWarnedAbout) {
  testing::TempDir dir;
  for (const char* name : {"out.png", "out.JPG", "out.webp"}) {
    const ToolRun run = RunTool({"brightness", Card24(), "-o", dir / name});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(": warning: the name says"), std::string::npos) << name;
    EXPECT_NE(run.err.find("but the file is written as a BMP"), std::string::npos) << run.err;
    BitmapImage image;
    EXPECT_TRUE(Load(image, (dir / name).c_str()));
  }
  const ToolRun scaled = RunTool({"scale", Card24(), "-o", dir / "small.tiff", "--fit", "8"});
  EXPECT_EQ(scaled.status, 0);
  EXPECT_NE(scaled.err.find("the name says TIFF"), std::string::npos) << scaled.err;
  const ToolRun plain = RunTool({"brightness", Card24(), "-o", dir / "plain.bmp"});
  EXPECT_EQ(plain.err, "");
}

}  // namespace
}  // namespace quindle
