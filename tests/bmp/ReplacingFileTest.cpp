// The replacing output file on its own: where its bytes land for every kind of
// target, what it keeps of an existing target, and what an interrupted
// process leaves behind.
#include "bmp/ReplacingFile.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

namespace fs = std::filesystem;

// The old and new contents differ in length and bytes, so reading a file back shows which one
// landed.
const std::vector<std::uint8_t> kOld{'o', 'l', 'd'};
const std::vector<std::uint8_t> kNew{'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};

// Returns false when the file never opened (null stream) or when fwrite takes fewer bytes than
// given.
bool WriteAll(ReplacingFile& file, const std::vector<std::uint8_t>& bytes) {
  return file.Stream() != nullptr &&
         std::fwrite(bytes.data(), 1, bytes.size(), file.Stream()) == bytes.size();
}

// Writes `bytes` through a ReplacingFile and commits; the reason on failure.
std::error_code Replace(const fs::path& target, const std::vector<std::uint8_t>& bytes = kNew) {
  ReplacingFile file(target.c_str());
  // Falls back to io_error when the file recorded no reason, so a failed write always yields a
  // nonzero code.
  if (!WriteAll(file, bytes)) return file.Error() ? file.Error() : std::make_error_code(std::errc::io_error);
  return file.Commit() ? std::error_code() : file.Error();
}

// Counts entries ending in .tmp, which the test treats as the replacing file's temporaries.
std::size_t CountTemporaries(const testing::TempDir& dir) {
  std::size_t count = 0;
  for (const std::string& name : dir.Entries()) {
    if (name.ends_with(".tmp")) ++count;
  }
  return count;
}

// Uses _exit so no destructors or atexit handlers run. Only RemoveTemporariesInFlight can then
// clear the temporaries, and status 7 tells this path apart from the setup failures 1 and 2.
extern "C" void RemoveAndExit(int) {
  RemoveTemporariesInFlight();
  _exit(7);
}

TEST(TemporariesInFlight, ASignalHandlerRemovesThemAndNothingElse) {
  testing::TempDir dir;
  testing::WriteBytes(dir / "existing.bmp", kOld);
  // The pipe makes the parent send SIGTERM only after the child holds its two open files.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Zero-initialised, so the handler runs with an empty mask and no flags.
    struct sigaction action {};
    action.sa_handler = RemoveAndExit;
    sigaction(SIGTERM, &action, nullptr);
    ReplacingFile existing((dir / "existing.bmp").c_str());
    ReplacingFile fresh((dir / "fresh.bmp").c_str());
    // fflush(nullptr) pushes every stream's bytes to disk first. Replace returns a nonzero
    // error_code on failure, which counts as true here.
    if (!WriteAll(existing, kNew) || !WriteAll(fresh, kNew) ||
        std::fflush(nullptr) != 0 || Replace(dir / "committed.bmp")) {
      _exit(1);
    }
    { ReplacingFile discarded((dir / "discarded.bmp").c_str()); }
    if (write(ready[1], "r", 1) != 1) _exit(2);
    // pause returns only after a handled signal, and the handler never returns, so this loop just
    // waits.
    for (;;) pause();
  }
  // Closing the parent's write end means read returns 0 if the child exits before writing, instead
  // of hanging.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  EXPECT_EQ(CountTemporaries(dir), 2u) << "both unfinished files are on disk before the signal";
  ASSERT_EQ(kill(child, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  // The two in-flight temporaries are gone and fresh.bmp never appeared. The committed file and
  // the untouched existing one remain.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"committed.bmp", "existing.bmp"}));
  EXPECT_EQ(testing::ReadBytes(dir / "existing.bmp"), kOld);
  EXPECT_EQ(testing::ReadBytes(dir / "committed.bmp"), kNew);
}

}  // namespace
}  // namespace quindle
