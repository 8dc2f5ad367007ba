// Standard input and output as files, and standard descriptors that were
// closed when the tool started.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Samples.h"
#include "ToolProcess.h"
#include "bmp/BmpReader.h"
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
using testing::ToolSetup;

using testing::Text;

// Each sample goes through the tool three ways: pipe to pipe, named file to pipe, and pipe to
// named file. All three must match, byte for byte, the file the module writes itself at the same
// red, green and blue percents.
TEST(Pipes, BrightnessReadsAndWritesStandardStreams) {
  testing::TempDir dir;
  for (const char* sample : {"g/pal8.bmp", "g/rgb24.bmp", "g/rgb16-565.bmp", "g/pal1.bmp"}) {
    // The reference is made by calling the module directly on the same sample, so any difference
    // comes only from how the tool reads and writes its streams.
    ASSERT_EQ(testing::CallModule(Suite(sample), dir / "module.bmp", 120, 90, 40), 999);
    const std::string expected = Text(testing::ReadBytes(dir / "module.bmp"));
    const std::string input = Text(testing::ReadBytes(Suite(sample)));
    const std::vector<std::string> percents{"--red", "120", "--green", "90", "--blue", "40"};
    // Takes the argument list by value so a braced list can be extended. It appends the same three
    // percents, so the runs differ only in where input and output go.
    const auto with = [&](std::vector<std::string> args) {
      args.insert(args.end(), percents.begin(), percents.end());
      return args;
    };
    // A successful pipe-to-pipe run writes nothing to standard error.
    ToolRun run = RunTool(with({"brightness", "-", "-o", "-"}), ToolSetup{.standardInput = input});
    ASSERT_EQ(run.status, 0) << sample << run.err;
    EXPECT_EQ(run.out, expected) << sample;
    EXPECT_EQ(run.err, "");

    run = RunTool(with({"brightness", Suite(sample), "-o", "-"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected) << sample;

    // When the output is a named file, the image must not also appear on standard output.
    run = RunTool(with({"brightness", "-", "-o", dir / "from-pipe.bmp"}),
                  ToolSetup{.standardInput = input});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Text(testing::ReadBytes(dir / "from-pipe.bmp")), expected) << sample;
    EXPECT_EQ(run.out, "");
  }
}

// 25 percent of the card gives 80 x 60. The info check below expects the card's width of 320.
TEST(Pipes, ScaleAndInfoReadStandardInput) {
  const std::string card = Text(testing::ReadBytes(Card24()));
  const ToolRun scaled =
      RunTool({"scale", "-", "-o", "-", "--percent", "25"}, ToolSetup{.standardInput = card});
  ASSERT_EQ(scaled.status, 0) << scaled.err;
  BitmapImage image;
  ASSERT_EQ(testing::LoadBytes(image, {scaled.out.begin(), scaled.out.end()}), LoadStatus::Loaded);
  EXPECT_EQ(image.Width(), 80);
  EXPECT_EQ(image.Height(), 60);

  // Both spellings of standard input are accepted, and the JSON "path" repeats the name exactly as
  // it was given.
  for (const std::string name : {"-", "/dev/stdin"}) {
    const ToolRun info = RunTool({"info", "--json", name}, ToolSetup{.standardInput = card});
    ASSERT_EQ(info.status, 0) << name << info.err;
    const testing::JsonValue files = testing::JsonParser::Parse(info.out);
    EXPECT_EQ(files[0]["path"].String(), name);
    EXPECT_EQ(files[0]["width"].Number(), 320);
    EXPECT_TRUE(files[0]["loads"].Bool());
  }
  // Standard input can be consumed only once, so naming it twice is a usage error with status 2.
  const ToolRun twice = RunTool({"info", "-", "-"}, ToolSetup{.standardInput = card});
  EXPECT_EQ(twice.status, 2);
}

// A refused standard input is named "standard input" in the message. The run ends with status 1
// and leaves standard output empty.
TEST(Pipes, RefusedStandardInputIsExplained) {
  // 100 bytes that begin with the PNG signature and are zeros after it.
  std::string png(100, '\0');
  png.replace(0, 8, "\x89PNG\r\n\x1A\n");
  const ToolRun run = RunTool({"brightness", "-", "-o", "-"}, ToolSetup{.standardInput = png});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "quindle-bmp: standard input: this is a PNG file, not a BMP; to convert it: "
            "magick - -compress none BMP3:-\n");
  const std::string jpeg = Text(testing::ReadBytes(Suite("q/rgb24jpeg.bmp")));
  const ToolRun scaled =
      RunTool({"scale", "-", "-o", "-", "--fit", "5"}, ToolSetup{.standardInput = jpeg});
  EXPECT_EQ(scaled.status, 1);
  EXPECT_EQ(scaled.err,
            "quindle-bmp: standard input: a JPEG image inside a BMP file (compression 4), which "
            "is not supported\n");
  // No standardInput is set here, and the run is expected to report an empty file.
  const ToolRun empty = RunTool({"brightness", "-", "-o", "-"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.err.find("standard input: an empty file"), std::string::npos) << empty.err;
}

// Where descriptor `number` of a process leads, or empty.
std::string DescriptorTarget(pid_t pid, int number) {
  // Reads the /proc/<pid>/fd/<number> link. A closed descriptor or an ended process sets the
  // error, which gives the empty string.
  std::error_code error;
  const fs::path target = fs::read_symlink(
      fs::path("/proc") / std::to_string(pid) / "fd" / std::to_string(number), error);
  return error ? std::string() : target.string();
}

// The tool starts with descriptors 0, 1 and 2 closed. Once it has the FIFO open, all three must
// lead to /dev/null. If they were not reopened, opening the input would have taken descriptor 0.
TEST(Pipes, ClosedStandardDescriptorsAreOpenedOnDevNull) {
  testing::TempDir dir;
  const fs::path fifo = dir / "fifo.bmp";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Held open for reading and writing, the FIFO lets the tool open it at once
  // and then wait in its first read.
  const int held = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  testing::ToolProcess tool({"info", fifo},
                            ToolSetup{.closeStandardInput = true, .closeStandardOutput = true,
                                      .closeStandardError = true});
  // The wait gives up after a minute or as soon as the tool ends, and the assertion below then
  // fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  bool opened = false;
  while (!opened && std::chrono::steady_clock::now() < deadline && !tool.Ended()) {
    // Until exec the child holds a copy of the test's own descriptor.
    std::error_code error;
    // Until the child's executable is the tool itself, its descriptor table is not yet the tool's,
    // so the scan is skipped.
    if (fs::read_symlink(fs::path("/proc") / std::to_string(tool.Pid()) / "exe", error) !=
        fs::path(testing::ToolCommand().front())) {
      continue;
    }
    // Looks for the FIFO among the first eight descriptors: the three standard ones plus a few the
    // tool may open first.
    for (int number = 0; number < 8 && !opened; ++number) {
      opened = DescriptorTarget(tool.Pid(), number) == fifo.string();
    }
  }
  ASSERT_TRUE(opened);
  for (int number = 0; number < 3; ++number) {
    EXPECT_EQ(DescriptorTarget(tool.Pid(), number), "/dev/null") << number;
  }
  // Closing the only other holder leaves the FIFO with no writer, so the tool's read sees end of
  // file. An empty input then ends the run with status 1.
  close(held);
  EXPECT_EQ(tool.Wait().status, 1);
}

// 24 real inputs and 24 missing ones are processed by two jobs with standard error closed. Error
// messages for the missing files must not land in any output image, so every one of the 24 outputs
// equals the module's reference.
TEST(Pipes, ClosedStandardDescriptorsNeverReceiveFileContents) {
  testing::TempDir dir;
  fs::create_directory(dir / "in");
  std::vector<std::string> args{"brightness", "--jobs", "2", "--output-dir", dir / "out",
                                "--red", "70"};
  for (int i = 0; i < 24; ++i) {
    const std::string name = std::string("f") + std::to_string(i) + ".bmp";
    fs::copy_file(Card24(), dir / "in" / name);
    args.push_back(dir / "in" / name);
    args.push_back(dir / "in" / ("missing-" + name));
  }
  const ToolRun run = RunTool(args, ToolSetup{.closeStandardError = true});
  // The missing inputs make the batch as a whole fail with status 1.
  EXPECT_EQ(run.status, 1);
  ASSERT_EQ(testing::CallModule(Card24(), dir / "expected.bmp", 70, 100, 100), 999);
  const auto expected = testing::ReadBytes(dir / "expected.bmp");
  ASSERT_EQ(testing::Entries(dir / "out").size(), 24u);
  for (const std::string& name : testing::Entries(dir / "out")) {
    EXPECT_EQ(testing::ReadBytes(dir / "out" / name), expected) << name;
  }

  // With standard input closed, "-" is a usage error (status 2). Standard error is open here, so
  // the message can be checked.
  const ToolRun noInput = RunTool({"brightness", "-", "-o", dir / "x.bmp"},
                                  ToolSetup{.closeStandardInput = true});
  EXPECT_EQ(noInput.status, 2);
  EXPECT_NE(noInput.err.find("standard input is closed"), std::string::npos) << noInput.err;
  const ToolRun noOutput = RunTool({"brightness", Card24(), "-o", "-"},
                                   ToolSetup{.closeStandardOutput = true});
  EXPECT_EQ(noOutput.status, 2);
  EXPECT_NE(noOutput.err.find("standard output is closed"), std::string::npos) << noOutput.err;
  // The refusal comes before the named output file is created.
  EXPECT_FALSE(fs::exists(dir / "x.bmp"));
}

}  // namespace
}  // namespace quindle
