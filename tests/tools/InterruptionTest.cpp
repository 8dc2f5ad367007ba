// SIGINT, SIGTERM and SIGHUP in the middle of the work, and the file-size
// limit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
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

// Whether the tool holds an output it is writing in `folder`: an unnamed file
// there (its descriptor's link reads "FOLDER/#INODE (deleted)"), or a named
// temporary where the file system has no unnamed files.
bool WritingInto(const ToolProcess& tool, const fs::path& folder) {
  if (fs::exists(folder) && !Temporaries(folder).empty()) return true;
  const std::string prefix = folder.string() + "/#";
  std::error_code error;
  for (const auto& entry :
       fs::directory_iterator("/proc/" + std::to_string(tool.Pid()) + "/fd", error)) {
    const fs::path link = fs::read_symlink(entry.path(), error);
    if (!error && link.string().starts_with(prefix) && link.string().ends_with(" (deleted)")) {
      return true;
    }
  }
  return false;
}

// Waits until the tool is writing an output in `folder`: a signal then lands
// while a file is being written. False when the tool ended first.
bool WaitForOutputInProgress(ToolProcess& tool, const fs::path& folder) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < deadline) {
    if (WritingInto(tool, folder)) return true;
    if (tool.Ended()) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// Feeds a file into a FIFO the tool reads: its first `held` bytes at once,
// the rest once released, so that until then the tool is in the middle of
// that file, its output half written, however fast it works. Writing ends
// early when the tool stops reading (ToolProcess ignores SIGPIPE).
class HeldFeed {
 public:
  HeldFeed(const fs::path& fifo, std::vector<std::uint8_t> bytes, std::size_t held)
      : thread_([this, fifo, bytes = std::move(bytes), held] { Feed(fifo, bytes, held); }) {}
  HeldFeed(const HeldFeed&) = delete;
  HeldFeed& operator=(const HeldFeed&) = delete;
  ~HeldFeed() {
    Release();
    thread_.join();
  }
  void Release() { released_ = true; }
  // Releases the rest once the tool has ended, or after a while if it does
  // not end without it.
  void ReleaseWhenEnded(ToolProcess& tool) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!tool.Ended() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Release();
  }

 private:
  void Feed(const fs::path& fifo, const std::vector<std::uint8_t>& bytes, std::size_t held) {
    // Without a reader yet, a non-blocking open fails with ENXIO; a tool that
    // never opens the FIFO must not leave this thread waiting forever.
    int descriptor = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (descriptor < 0 && !released_ && std::chrono::steady_clock::now() < deadline) {
      descriptor = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (descriptor < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (descriptor < 0) return;
    fcntl(descriptor, F_SETFL, 0);
    std::size_t at = 0;
    const auto writeUpTo = [&](std::size_t end) {
      while (at < end) {
        const ssize_t wrote = write(descriptor, bytes.data() + at, end - at);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        at += static_cast<std::size_t>(wrote);
      }
      return true;
    };
    if (writeUpTo(held)) {
      while (!released_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      writeUpTo(bytes.size());
    }
    close(descriptor);
  }

  std::atomic<bool> released_ = false;
  std::thread thread_;
};

// Waits until the tool runs its work on a second thread, which it starts only
// once its signal handlers are in place.
bool WaitForWorkerThread(ToolProcess& tool) {
  const fs::path tasks = fs::path("/proc") / std::to_string(tool.Pid()) / "task";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    const auto count = std::distance(fs::directory_iterator(tasks, error), fs::directory_iterator());
    if (!error && count >= 2 + testing::EmulatorThreads()) return true;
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
  // The first file comes through a FIFO held in its middle: the signal lands
  // while it is half written, whatever the others do meanwhile.
  const fs::path held = dir / "in" / "f099.bmp";
  ASSERT_EQ(mkfifo(held.c_str(), 0600), 0);
  args.push_back(held);
  constexpr int kFiles = 16;
  for (int i = 1; i < kFiles; ++i) {
    const fs::path input = dir / "in" / (std::string("f") + std::to_string(100 + i) + ".bmp");
    fs::copy_file(dir / "in" / "f00.bmp", input);
    args.push_back(input);
  }
  ASSERT_EQ(testing::CallModule(dir / "in" / "f00.bmp", dir / "expected.bmp", 120, 100, 100), 999);
  const auto expected = testing::ReadBytes(dir / "expected.bmp");
  auto input = testing::ReadBytes(dir / "in" / "f00.bmp");

  ToolProcess tool(args);
  HeldFeed feed(held, std::move(input), 1 << 20);
  ASSERT_TRUE(WaitForOutputInProgress(tool, dir / "out"))
      << "the batch ended before a file was written";
  tool.Signal(signal.signal);
  feed.ReleaseWhenEnded(tool);
  const ToolRun run = tool.Wait();
  EXPECT_EQ(run.status, signal.status) << run.err;
  EXPECT_NE(run.err.find(std::string("interrupted by ") + signal.name + ": done "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("not done "), std::string::npos) << run.err;
  EXPECT_EQ(Temporaries(dir / "out"), std::vector<std::string>{});
  const std::vector<std::string> written = testing::Entries(dir / "out");
  EXPECT_LT(written.size(), static_cast<std::size_t>(kFiles));
  EXPECT_FALSE(fs::exists(dir / "out" / "f099.bmp"));
  for (const std::string& name : written) {
    EXPECT_EQ(testing::ReadBytes(dir / "out" / name), expected) << name;
  }
}

// A signal that lands while the one output is half written leaves the old
// target and no temporary. (One that lands during the commit is acted on
// once the target is whole: InPlaceCopyIsFinishedBeforeTheToolEnds.)
TEST_P(Interruption, SingleFileStoppedMidWriteKeepsItsOldTarget) {
  const SignalCase signal = GetParam();
  testing::TempDir dir;
  WriteLargeBmp(dir / "big.bmp", 3000, 2000);
  ASSERT_EQ(mkfifo((dir / "in.bmp").c_str(), 0600), 0);
  fs::create_directory(dir / "out");
  fs::copy_file(Card24(), dir / "out" / "target.bmp");
  const auto old = testing::ReadBytes(dir / "out" / "target.bmp");
  auto input = testing::ReadBytes(dir / "big.bmp");
  ToolProcess tool({"brightness", dir / "in.bmp", "-o", dir / "out" / "target.bmp", "--blue", "10"});
  HeldFeed feed(dir / "in.bmp", std::move(input), 1 << 20);
  ASSERT_TRUE(WaitForOutputInProgress(tool, dir / "out"));
  tool.Signal(signal.signal);
  feed.ReleaseWhenEnded(tool);
  const ToolRun run = tool.Wait();
  EXPECT_EQ(run.status, signal.status) << run.err;
  EXPECT_EQ(run.err, std::string("quindle-bmp: interrupted by ") + signal.name + "\n");
  EXPECT_EQ(testing::Entries(dir / "out"), std::vector<std::string>{"target.bmp"});
  EXPECT_EQ(testing::ReadBytes(dir / "out" / "target.bmp"), old);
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

std::vector<std::uint8_t> BytesAt(int descriptor, off_t offset, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  const ssize_t got = pread(descriptor, bytes.data(), count, offset);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

std::size_t DoneCount(const std::string& err) {
  const auto at = err.find("done ");
  return at == std::string::npos ? 0 : std::stoul(err.substr(at + 5));
}

// Hard-linked targets are rewritten in place, which is not atomic: a signal
// that lands while a target is half rewritten (its first pixels new, its last
// still old) is acted on once the target is whole, and the count says so.
TEST_P(Interruption, InPlaceCopyIsFinishedBeforeTheToolEnds) {
  const SignalCase signal = GetParam();
  testing::TempDir dir;
  WriteLargeBmp(dir / "template.bmp", 2400, 1800);
  ASSERT_EQ(testing::CallModule(dir / "template.bmp", dir / "expected.bmp", 50, 100, 100), 999);
  const auto old = testing::ReadBytes(dir / "template.bmp");
  const auto expected = testing::ReadBytes(dir / "expected.bmp");
  constexpr std::size_t kProbe = 64;
  const off_t tailAt = static_cast<off_t>(old.size() - kProbe);
  const std::vector<std::uint8_t> newHead(expected.begin() + 54, expected.begin() + 54 + kProbe);
  const std::vector<std::uint8_t> oldTail(old.end() - kProbe, old.end());
  const std::vector<std::string> files{"c0.bmp", "c1.bmp"};
  const std::vector<std::string> linkNames{"l0.bmp", "l1.bmp"};

  bool hit = false;
  for (int attempt = 0; attempt < 40 && !hit; ++attempt) {
    std::vector<std::string> args{"brightness", "--in-place", "--jobs", "2", "--red", "50"};
    std::vector<int> links;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const fs::path file = dir / files[i];
      const fs::path link = dir / linkNames[i];
      fs::remove(file);
      fs::remove(link);
      fs::copy_file(dir / "template.bmp", file);
      fs::create_hard_link(file, link);
      links.push_back(open(link.c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_GE(links.back(), 0);
      args.push_back(file);
    }
    ToolProcess tool(args);
    while (!hit && !tool.Ended()) {
      for (const int link : links) {
        if (BytesAt(link, 54, kProbe) == newHead && BytesAt(link, tailAt, kProbe) == oldTail) {
          tool.Signal(signal.signal);
          hit = true;
          break;
        }
      }
    }
    const ToolRun run = tool.Wait();
    std::size_t replaced = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      close(links[i]);
      const auto now = testing::ReadBytes(dir / linkNames[i]);
      EXPECT_TRUE(now == old || now == expected) << "attempt " << attempt << ": " << files[i] << " torn";
      if (now == expected) ++replaced;
    }
    if (hit) {
      EXPECT_EQ(run.status, signal.status) << run.err;
      EXPECT_GE(replaced, 1u) << run.err;
    }
    EXPECT_EQ(DoneCount(run.err), replaced) << run.err;
  }
  EXPECT_TRUE(hit) << "no signal landed during a copy in place";
}

INSTANTIATE_TEST_SUITE_P(Signals, Interruption,
                         ::testing::Values(SignalCase{SIGINT, 130, "SIGINT"},
                                           SignalCase{SIGTERM, 143, "SIGTERM"},
                                           SignalCase{SIGHUP, 129, "SIGHUP"}),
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
