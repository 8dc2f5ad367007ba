/*
 * Shows how Save fails and how it replaces an existing file: bad paths, a write cut short by a
 * file-size limit, a folder, a read-only file, kept permissions and a symbolic link. After each
 * failure the folder listing proves the target kept its old bytes and nothing else was left. After
 * each success the size 60 054 and the mode bits are checked. Steps that change process-wide
 * limits or privileges run in a forked child, so the test process keeps its own.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "bmp/BmpWriter.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

namespace fs = std::filesystem;

// 200 x 100 at depth 24: 60 054 bytes.
bool SaveLargeImage(const std::filesystem::path& path) {
  BitmapImage image;
  // Each row is 600 bytes, already a multiple of four, and 100 rows plus 54 header bytes give the
  // 60 054.
  image.SetDimensions(200, 100);
  return Save(image, path.c_str());
}

const std::vector<std::uint8_t> kOldContent{'o', 'l', 'd'};

TEST(SaveFailure, MissingFolderOrNullPathCreatesNothing) {
  testing::TempDir dir;
  BitmapImage image;
  EXPECT_FALSE(Save(image, (dir / "missing" / "out.bmp").c_str()));
  EXPECT_FALSE(Save(image, nullptr));
  EXPECT_FALSE(Save(image, ""));
  // None of the three refused paths leaves a file or a temporary behind.
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(SaveFailure, ShortWriteLeavesTheTargetAndNoTemporary) {
  testing::TempDir dir;
  const auto target = dir / "out.bmp";
  testing::WriteBytes(target, kOldContent);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Writes past 4096 bytes fail instead of killing the process.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    // A limit of 4096 bytes lies far below 60 054, so the save fails partway through writing.
    setrlimit(RLIMIT_FSIZE, &limit);
    // The exit status carries Save's result back to the parent; _exit skips the forked copy's
    // test-framework teardown.
    _exit(SaveLargeImage(target) ? 10 : 20);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 20) << "Save must report the short write";
  EXPECT_EQ(testing::ReadBytes(target), kOldContent);
  // The old bytes survive and the partly written temporary is gone.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.bmp"});
}

TEST(SaveFailure, DirectoryAsTargetIsRefused) {
  testing::TempDir dir;
  fs::create_directory(dir / "folder.bmp");
  EXPECT_FALSE(SaveLargeImage(dir / "folder.bmp"));
  EXPECT_TRUE(fs::is_directory(dir / "folder.bmp"));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"folder.bmp"});
}

// A read-only file is refused to an unprivileged writer, as opening it for
// writing is; root may write it, and it stays read-only.
TEST(SaveFailure, ReadOnlyTargetIsRefusedUnlessPrivileged) {
  testing::TempDir dir;
  // The folder is opened to everyone, so only the file's own 0444 mode can refuse the unprivileged
  // child.
  ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
  const auto target = dir / "out.bmp";
  testing::WriteBytes(target, kOldContent);
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  EXPECT_EQ(testing::RunInChild([&] {
              testing::DropPrivileges();
              return SaveLargeImage(target) ? 0 : 1;
            }),
            1);
  EXPECT_EQ(testing::ReadBytes(target), kOldContent);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.bmp"});

  // Root can write the 0444 file, so this half proves the replacement also succeeds and keeps the
  // mode.
  ASSERT_EQ(geteuid(), 0u) << "the privileged half needs root, as the tests run in CI";
  ASSERT_TRUE(SaveLargeImage(target));
  EXPECT_EQ(testing::ReadBytes(target).size(), 60054u);
  struct stat status {};
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0444u);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.bmp"});
}

TEST(SaveReplace, ExistingTargetKeepsItsPermissionsNewFileFollowsTheUmask) {
  testing::TempDir dir;
  const auto existing = dir / "existing.bmp";
  testing::WriteBytes(existing, kOldContent);
  ASSERT_EQ(chmod(existing.c_str(), 0640), 0);
  ASSERT_TRUE(SaveLargeImage(existing));
  struct stat status {};
  ASSERT_EQ(stat(existing.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(testing::ReadBytes(existing).size(), 60054u);

  // The expected 0640 is 0666 with the 027 bits cleared.
  const mode_t previous = umask(027);
  const auto fresh = dir / "fresh.bmp";
  const bool saved = SaveLargeImage(fresh);
  // Restored before asserting, so a failure does not leave the umask changed for later tests.
  umask(previous);
  ASSERT_TRUE(saved);
  ASSERT_EQ(stat(fresh.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"existing.bmp", "fresh.bmp"}));
}

TEST(SaveReplace, WritesThroughASymbolicLink) {
  testing::TempDir dir;
  testing::WriteBytes(dir / "real.bmp", kOldContent);
  // The relative link target resolves inside the same folder.
  fs::create_symlink("real.bmp", dir / "link.bmp");
  ASSERT_TRUE(SaveLargeImage(dir / "link.bmp"));
  // The link stays a link and the file it names gets the new bytes.
  EXPECT_TRUE(fs::is_symlink(dir / "link.bmp"));
  EXPECT_EQ(testing::ReadBytes(dir / "real.bmp").size(), 60054u);
}

}  // namespace
}  // namespace quindle
