// Every command in fixed memory, whatever the file declares: each run of the
// tool is measured in a child of its own, whose largest child is the tool.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolProcess.h"
#include "bmp/LittleEndian.h"
#include "support/BmpBytes.h"
#include "support/ChildProcess.h"
#include "support/NoiseFiles.h"
#include "support/Sanitizers.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

using testing::Bytes;
using testing::RunTool;
using testing::ToolSetup;

#ifndef QUINDLE_SANITIZED
constexpr long kBudgetBytes = 16L << 20;

// The tool's peak resident set for one run; -1 when the run failed.
long PeakOf(const std::vector<std::string>& args) {
  testing::TempDir scratch;
  const std::string peakFile = (scratch / "peak").string();
  const int status = testing::RunInChild([&] {
    ToolSetup setup;
    setup.standardOutputFile = "/dev/null";
    if (RunTool(args, setup).status != 0) return 1;
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const std::string text = std::to_string(usage.ru_maxrss * 1024L);
    testing::WriteBytes(peakFile, Bytes(text.begin(), text.end()));
    return 0;
  });
  if (status != 0) return -1;
  const Bytes text = testing::ReadBytes(peakFile);
  return std::stol(std::string(text.begin(), text.end()));
}

// Headers declaring 16384 x 16384, with what follows them.
Bytes Declaring(std::uint16_t depth, std::uint32_t compression, std::int32_t height,
                std::uint32_t colours, const Bytes& rest) {
  testing::BmpFields fields;
  fields.biWidth = 16384;
  fields.biHeight = height;
  fields.biBitCount = depth;
  fields.biCompression = compression;
  fields.bfOffBits = 54 + 4 * colours;
  Bytes file = testing::ByteWriter().Headers(fields).Take();
  const Bytes palette = testing::Noise(4 * colours, 7);
  file.insert(file.end(), palette.begin(), palette.end());
  file.insert(file.end(), rest.begin(), rest.end());
  return file;
}

TEST(Memory, EveryCommandPeaksWithinSixteenMiBOnTinyFilesThatDeclareHugeImages) {
  testing::TempDir dir;
  // Runs, an end of line, a delta far down and right, a run, the end.
  const Bytes stream = {255, 1, 255, 2, 255, 3, 0, 0, 0, 2, 200, 255, 10, 4, 0, 1};
  Bytes os2Core = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 3, 0, 0, 12, 0, 0, 0,
                   0, 0x40, 0, 0x40, 1, 0, 8, 0};
  const Bytes os2Rest = testing::Noise(768 + 50, 3);
  os2Core.insert(os2Core.end(), os2Rest.begin(), os2Rest.end());
  const struct {
    const char* name;
    Bytes bytes;
  } files[] = {
      {"rle8.bmp", Declaring(8, 1, 16384, 256, stream)},
      {"top-down.bmp", Declaring(24, 0, -16384, 0, testing::Noise(100, 5))},
      {"os2-core.bmp", std::move(os2Core)},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string input = (dir / f.name).string();
    testing::WriteBytes(input, f.bytes);
    const std::string output = (dir / "out.bmp").string();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"scale", input, "-o", output, "--fit", "100"},
          std::vector<std::string>{"scale", input, "-o", "-", "--width", "1000"},
          std::vector<std::string>{"brightness", input, "-o", output, "--preview",
                                   (dir / "preview.bmp").string()},
          std::vector<std::string>{"info", input}}) {
      SCOPED_TRACE(args[0] + " " + args.back());
      const long peak = PeakOf(args);
      EXPECT_GE(peak, 0) << "the run failed";
      EXPECT_LE(peak, kBudgetBytes);
    }
  }
}

TEST(Memory, ScaleAndPreviewPeakWithinSixteenMiBOnALargeFile) {
  testing::TempDir dir;
  const std::string input = (dir / "large.bmp").string();
  for (const bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    {
      // Released before the runs: a child's peak counts what it inherits
      // from the test until it runs the tool.
      Bytes file = testing::NoiseFile(32, 6000, 4000);  // 96 MB
      if (topDown) StoreLittleEndian32(file.data() + 22, static_cast<std::uint32_t>(-4000));
      testing::WriteBytes(input, file);
    }
    // A top-down file's new rows wait in a temporary file: a narrower new
    // grid keeps the test's disk use small.
    const std::string width = topDown ? "2048" : "16384";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"scale", input, "-o", "-", "--width", width},
          std::vector<std::string>{"scale", input, "-o", "-", "--percent", "7"},
          std::vector<std::string>{"brightness", input, "-o", (dir / "out.bmp").string(),
                                   "--preview", (dir / "preview.bmp").string()}}) {
      SCOPED_TRACE(args[0] + " " + args.back());
      const long peak = PeakOf(args);
      EXPECT_GE(peak, 0) << "the run failed";
      EXPECT_LE(peak, kBudgetBytes);
    }
  }
}
#else
// Sanitizer shadow memory makes resident sizes meaningless; the release
// build runs this check.
#endif

}  // namespace
}  // namespace quindle
