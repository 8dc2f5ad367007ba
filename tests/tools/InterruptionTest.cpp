// SIGINT and SIGTERM in the middle of the work, and the file-size limit.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Samples.h"
#include "ToolProcess.h"
#include "bmp/LittleEndian.h"
#include "support/Module.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

namespace fs = std::filesystem;
using testing::Card24;
using testing::RunTool;
using testing::ToolProcess;
using testing::ToolRun;
using testing::ToolSetup;

// A 24-bit file of a few megabytes whose bytes vary, written directly.
void WriteLargeBmp(const fs::path& path, std::uint32_t width, std::uint32_t height) {
  const std::uint32_t stride = (width * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> bytes(54 + std::size_t{stride} * height);
  std::uint8_t* at = bytes.data();
  *at++ = 'B';
  *at++ = 'M';
  at = StoreLittleEndian32(at, static_cast<std::uint32_t>(bytes.size()));
  at = StoreLittleEndian32(at, 0);
  at = StoreLittleEndian32(at, 54);
  for (const std::uint32_t field : {40u, width, height}) at = StoreLittleEndian32(at, field);
  at = StoreLittleEndian16(at, 1);
  at = StoreLittleEndian16(at, 24);
  for (const std::uint32_t field : {0u, stride * height, 2835u, 2835u, 0u, 0u}) {
    at = StoreLittleEndian32(at, field);
  }
  for (std::size_t i = 54; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  testing::WriteBytes(path, bytes);
}

std::vector<std::string> Temporaries(const fs::path& folder) {
  std::vector<std::string> found;
  for (const std::string& name : testing::Entries(folder)) {
    if (name.ends_with(".tmp")) found.push_back(name);
  }
  return found;
}

// Waits until the tool has a temporary in `folder`: a signal then lands while
// a file is being written. False when the tool ended first.
bool WaitForTemporary(ToolProcess& tool, const fs::path& folder) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(folder) && !Temporaries(folder).empty()) return true;
    if (tool.Ended()) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// Waits until the tool runs its work on a second thread, which it starts only
// once its signal handlers are in place.
bool WaitForWorkerThread(ToolProcess& tool) {
  const fs::path tasks = fs::path("/proc") / std::to_string(tool.Pid()) / "task";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    const auto count = std::distance(fs::directory_iterator(tasks, error), fs::directory_iterator());
    if (!error && count >= 2) return true;
    if (tool.Ended()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

struct SignalCase {
  int signal;
  int status;
  const char* name;
};

class Interruption : public ::testing::TestWithParam<SignalCase> {};

TEST_P(Interruption, BatchStopsWithEveryTargetOldOrNewAndNoTemporary) {
  const SignalCase signal = GetParam();
  testing::TempDir dir;
  fs::create_directory(dir / "in");
  WriteLargeBmp(dir / "in" / "f00.bmp", 1600, 1200);
  std::vector<std::string> args{"brightness", "--jobs", "2", "--red", "120", "--output-dir",
                                dir / "out"};
  constexpr int kFiles = 16;
  for (int i = 0; i < kFiles; ++i) {
    const fs::path input = dir / "in" / (std::string("f") + std::to_string(100 + i) + ".bmp");
    fs::copy_file(dir / "in" / "f00.bmp", input);
    args.push_back(input);
  }
  ASSERT_EQ(testing::CallModule(dir / "in" / "f00.bmp", dir / "expected.bmp", 120, 100, 100), 999);
  const auto expected = testing::ReadBytes(dir / "expected.bmp");

  ToolProcess tool(args);
  ASSERT_TRUE(WaitForTemporary(tool, dir / "out")) << "the batch ended before a file was written";
  tool.Signal(signal.signal);
  const ToolRun run = tool.Wait();
  EXPECT_EQ(run.status, signal.status) << run.err;
  EXPECT_NE(run.err.find(std::string("interrupted by ") + signal.name + ": done "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("not done "), std::string::npos) << run.err;
  EXPECT_EQ(Temporaries(dir / "out"), std::vector<std::string>{});
  const std::vector<std::string> written = testing::Entries(dir / "out");
  EXPECT_LT(written.size(), static_cast<std::size_t>(kFiles)) << "the signal came too late";
  for (const std::string& name : written) {
    EXPECT_EQ(testing::ReadBytes(dir / "out" / name), expected) << name;
  }
}

TEST_P(Interruption, SingleFileKeepsItsOldTargetOrTheWholeNewOne) {
  const SignalCase signal = GetParam();
  testing::TempDir dir;
  WriteLargeBmp(dir / "big.bmp", 3000, 2000);
  fs::create_directory(dir / "out");
  fs::copy_file(Card24(), dir / "out" / "target.bmp");
  const auto old = testing::ReadBytes(dir / "out" / "target.bmp");
  ToolProcess tool({"brightness", dir / "big.bmp", "-o", dir / "out" / "target.bmp", "--blue", "10"});
  ASSERT_TRUE(WaitForTemporary(tool, dir / "out"));
  tool.Signal(signal.signal);
  const ToolRun run = tool.Wait();
  EXPECT_EQ(run.status, signal.status) << run.err;
  EXPECT_EQ(run.err, std::string("quindle-bmp: interrupted by ") + signal.name + "\n");
  EXPECT_EQ(testing::Entries(dir / "out"), std::vector<std::string>{"target.bmp"});
  const auto now = testing::ReadBytes(dir / "out" / "target.bmp");
  if (now != old) {
    ASSERT_EQ(testing::CallModule(dir / "big.bmp", dir / "new.bmp", 100, 100, 10), 999);
    EXPECT_EQ(now, testing::ReadBytes(dir / "new.bmp"));
  }
}

TEST_P(Interruption, AToolWaitingOnAPipeStopsAtOnce) {
  const SignalCase signal = GetParam();
  testing::TempDir dir;
  ToolProcess tool({"brightness", "-", "-o", dir / "out.bmp"}, ToolSetup{.holdStandardInput = true});
  ASSERT_TRUE(WaitForWorkerThread(tool));
  tool.Signal(signal.signal);
  const ToolRun run = tool.Wait();
  EXPECT_EQ(run.status, signal.status) << run.err;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, Interruption,
                         ::testing::Values(SignalCase{SIGINT, 130, "SIGINT"},
                                           SignalCase{SIGTERM, 143, "SIGTERM"}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(FileSizeLimit, IsReportedAsAWriteFailure) {
  testing::TempDir dir;
  const ToolRun run = RunTool({"brightness", Card24(), "-o", dir / "out.bmp"},
                              ToolSetup{.fileSizeLimit = 10000});
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quindle-bmp: " + (dir / "out.bmp").string() + ": cannot write: File too large\n");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quindle
