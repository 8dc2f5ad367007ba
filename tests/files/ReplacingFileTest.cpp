// The replacing output file on its own: where its bytes land for every kind of
// target, what it keeps of an existing target, and what an interrupted
// process leaves behind.
#include "files/ReplacingFile.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/FileErrors.h"
#include "files/Temporaries.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

namespace fs = std::filesystem;

const std::vector<std::uint8_t> kOld{'o', 'l', 'd'};
const std::vector<std::uint8_t> kNew{'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};

bool WriteAll(ReplacingFile& file, const std::vector<std::uint8_t>& bytes) {
  return file.Stream() != nullptr &&
         std::fwrite(bytes.data(), 1, bytes.size(), file.Stream()) == bytes.size();
}

// Writes `bytes` through a ReplacingFile and commits; the reason on failure.
std::error_code Replace(const fs::path& target, const std::vector<std::uint8_t>& bytes = kNew) {
  ReplacingFile file(target.c_str());
  if (file.Stream() == nullptr) return file.Error();
  errno = 0;
  if (!WriteAll(file, bytes)) return {errno != 0 ? errno : EIO, std::generic_category()};
  return file.Commit() ? std::error_code() : file.Error();
}

std::size_t CountTemporaries(const testing::TempDir& dir) {
  std::size_t count = 0;
  for (const std::string& name : dir.Entries()) {
    if (name.ends_with(".tmp")) ++count;
  }
  return count;
}

struct stat StatusOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

// What the kernel says to opening `path` for writing, as the shell's ">"
// would, without changing anything: 0 or the errno.
int OpenForWritingResult(const fs::path& path) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_NOCTTY);
  if (descriptor < 0) return errno;
  close(descriptor);
  return 0;
}

// In a child: limits files to `bytes`, so that a write beyond fails with
// EFBIG instead of killing the process.
void LimitFileSize(rlim_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

// A named temporary, as outputs are made where the file system has no
// unnamed files: registered before it exists, removed when it goes away.
class NamedTemporary {
 public:
  NamedTemporary(int folder, std::string name) : folder_(folder), name_(std::move(name)) {
    slot_ = RegisterTemporary(folder_, name_.c_str());
    const int file = openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file >= 0) close(file);
    TemporaryCreated(slot_);
  }
  NamedTemporary(const NamedTemporary&) = delete;
  NamedTemporary& operator=(const NamedTemporary&) = delete;
  ~NamedTemporary() {
    unlinkat(folder_, name_.c_str(), 0);
    ReleaseTemporary(slot_);
  }

 private:
  int folder_;
  std::string name_;
  int slot_ = -1;
};

// Forks a child running `body`, which calls the function it is given once
// prepared: the child then waits there for a signal. Its pid once ready; -1
// when it failed first.
pid_t ChildWaitingForASignal(const std::function<void(const std::function<void()>&)>& body) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    body([&] {
      if (write(ready[1], "r", 1) != 1) _exit(2);
      for (;;) pause();
    });
    _exit(1);
  }
  close(ready[1]);
  char byte = 0;
  const bool prepared = child > 0 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  if (!prepared && child > 0) waitpid(child, nullptr, 0);
  return prepared ? child : -1;
}

extern "C" void RemoveAndExit(int) {
  RemoveTemporariesInFlight();
  _exit(7);
}

TEST(TemporariesInFlight, ASignalHandlerRemovesThemAndNothingElse) {
  testing::TempDir dir;
  testing::WriteBytes(dir / "existing.bmp", kOld);
  const pid_t child = ChildWaitingForASignal([&](const std::function<void()>& ready) {
    struct sigaction action {};
    action.sa_handler = RemoveAndExit;
    sigaction(SIGTERM, &action, nullptr);
    ReplacingFile existing((dir / "existing.bmp").c_str());
    ReplacingFile fresh((dir / "fresh.bmp").c_str());
    if (!WriteAll(existing, kNew) || !WriteAll(fresh, kNew) ||
        std::fflush(nullptr) != 0 || Replace(dir / "committed.bmp")) {
      return;
    }
    { ReplacingFile discarded((dir / "discarded.bmp").c_str()); }
    const NamedTemporary named(open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC),
                               NewTemporaryName());
    ready();
  });
  ASSERT_GT(child, 0);
  // Outputs are unnamed where the file system allows, so that no kill can
  // leave them; the named one is on disk, and so are the outputs elsewhere.
  EXPECT_GE(CountTemporaries(dir), 1u) << "the named temporary is on disk before the signal";
  ASSERT_EQ(kill(child, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"committed.bmp", "existing.bmp"}));
  EXPECT_EQ(testing::ReadBytes(dir / "existing.bmp"), kOld);
  EXPECT_EQ(testing::ReadBytes(dir / "committed.bmp"), kNew);
}

// Outputs are unnamed until they are put in place: a writer killed with
// SIGKILL, which runs no handler, leaves nothing behind.
TEST(TemporariesInFlight, AKilledWriterLeavesNoneWhereFilesMayBeUnnamed) {
  testing::TempDir dir;
  testing::WriteBytes(dir / "existing.bmp", kOld);
  const pid_t child = ChildWaitingForASignal([&](const std::function<void()>& ready) {
    ReplacingFile existing((dir / "existing.bmp").c_str());
    ReplacingFile fresh((dir / "fresh.bmp").c_str());
    if (WriteAll(existing, kNew) && WriteAll(fresh, kNew) && std::fflush(nullptr) == 0) ready();
  });
  ASSERT_GT(child, 0);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"existing.bmp"});
  EXPECT_EQ(testing::ReadBytes(dir / "existing.bmp"), kOld);
}

// A thread still saving while the process ends creates no temporary once they
// have been removed: it waits for the end instead.
TEST(TemporariesInFlight, NoneAppearsOnceTheyAreRemoved) {
  testing::TempDir dir;
  EXPECT_EQ(testing::RunInChild([&] {
              std::thread saver([&] {
                const int folder = ::open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                std::deque<std::unique_ptr<NamedTemporary>> open;
                for (;;) {
                  open.push_back(std::make_unique<NamedTemporary>(folder, NewTemporaryName()));
                  if (open.size() > 8) open.pop_front();
                }
              });
              saver.detach();
              while (CountTemporaries(dir) == 0) std::this_thread::yield();
              RemoveTemporariesInFlight();
              // Whatever keeps the process from ending at once.
              std::this_thread::sleep_for(std::chrono::milliseconds(100));
              return static_cast<int>(CountTemporaries(dir));
            }),
            0);
}

// Special files take the bytes as "wb" would give them and stay what they are.

// Runs `body` in a child that a watchdog ends should a FIFO never open.
int InChildWithDeadline(const std::function<int()>& body) {
  return testing::RunInChild([&] {
    alarm(20);
    signal(SIGPIPE, SIG_IGN);
    return body();
  });
}

TEST(SpecialTarget, FifoReceivesTheBytesAndStaysAFifo) {
  testing::TempDir dir;
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(InChildWithDeadline([&] {
              std::vector<std::uint8_t> received;
              std::thread reader([&] { received = testing::ReadBytes(fifo); });
              const std::error_code error = Replace(fifo);
              reader.join();
              return error ? error.value() : received == kNew ? 0 : 100;
            }),
            0);
  EXPECT_TRUE(S_ISFIFO(StatusOf(fifo).st_mode));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"fifo"});
}

TEST(SpecialTarget, FifoWhoseReaderLeftIsAFailure) {
  testing::TempDir dir;
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(InChildWithDeadline([&] {
              std::thread reader([&] { close(open(fifo.c_str(), O_RDONLY)); });
              ReplacingFile file(fifo.c_str());
              reader.join();
              if (!WriteAll(file, kNew)) return 100;
              return file.Commit() ? 0 : file.Error().value();
            }),
            EPIPE);
  EXPECT_TRUE(S_ISFIFO(StatusOf(fifo).st_mode));
}

// Nodes made here, with the numbers of the system's null and full devices;
// making them needs root, as the tests run in CI.
TEST(SpecialTarget, DevicesAreWrittenIntoAndNeverReplaced) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    dev_t device;
    std::error_code expected;  // full takes no byte: the write fails
  };
  const Case cases[] = {{"null", makedev(1, 3), {}},
                        {"full", makedev(1, 7), std::make_error_code(std::errc::no_space_on_device)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(mknod((dir / c.name).c_str(), S_IFCHR | 0666, c.device), 0)
        << std::strerror(errno) << " (making a device node needs root)";
    EXPECT_EQ(Replace(dir / c.name), c.expected);
    const struct stat status = StatusOf(dir / c.name);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    EXPECT_EQ(status.st_rdev, c.device);
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"full", "null"}));

  EXPECT_EQ(Replace("/dev/null"), std::error_code());
  const struct stat null = StatusOf("/dev/null");
  EXPECT_TRUE(S_ISCHR(null.st_mode));
  EXPECT_EQ(null.st_rdev, makedev(1, 3));
}

TEST(SpecialTarget, SocketIsRefusedAsOpeningItIs) {
  testing::TempDir dir;
  const fs::path path = dir / "socket";
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.native().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(Replace(path).value(), OpenForWritingResult(path));
  EXPECT_NE(OpenForWritingResult(path), 0);
  EXPECT_TRUE(S_ISSOCK(StatusOf(path).st_mode));
  close(listener);
}

// /dev/stdout of a child whose standard output is `descriptor`.
int ReplaceStandardOutputInChild(int descriptor) {
  return testing::RunInChild([&] {
    if (dup2(descriptor, STDOUT_FILENO) < 0) return 100;
    return Replace("/dev/stdout").value();
  });
}

TEST(SpecialTarget, StandardOutputAsPipeFileOrTerminal) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  EXPECT_EQ(ReplaceStandardOutputInChild(pipeEnds[1]), 0);
  close(pipeEnds[1]);
  std::vector<std::uint8_t> piped(64);
  piped.resize(static_cast<std::size_t>(std::max<ssize_t>(0, read(pipeEnds[0], piped.data(), piped.size()))));
  close(pipeEnds[0]);
  EXPECT_EQ(piped, kNew);

  testing::TempDir dir;
  const int file = open((dir / "captured").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file, 0);
  testing::WriteBytes(dir / "captured", kOld);
  EXPECT_EQ(ReplaceStandardOutputInChild(file), 0);
  close(file);
  EXPECT_EQ(testing::ReadBytes(dir / "captured"), kNew);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"captured"});

  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const int secondary = open(ptsname(terminal), O_RDWR | O_NOCTTY);
  ASSERT_GE(secondary, 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(secondary, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(secondary, TCSANOW, &raw), 0);
  EXPECT_EQ(ReplaceStandardOutputInChild(secondary), 0);
  std::vector<std::uint8_t> shown(64);
  shown.resize(static_cast<std::size_t>(std::max<ssize_t>(0, read(terminal, shown.data(), shown.size()))));
  close(secondary);
  close(terminal);
  EXPECT_EQ(shown, kNew);

  EXPECT_TRUE(S_ISLNK(StatusOf("/dev/stdout").st_mode)) << "/dev/stdout stays the system's link";
}

// Links are followed by the kernel, exactly where open() follows them.

TEST(LinkedTarget, ResultLandsAtTheFinalTargetAndLinksStayLinks) {
  testing::TempDir dir;
  for (const char* folder : {"a", "b", "c"}) fs::create_directory(dir / folder);
  testing::WriteBytes(dir / "c" / "real.bmp", kOld);
  ASSERT_EQ(chmod((dir / "c" / "real.bmp").c_str(), 0604), 0);
  fs::create_symlink("../b/second", dir / "a" / "first");
  fs::create_symlink("../c/real.bmp", dir / "b" / "second");

  EXPECT_EQ(Replace(dir / "a" / "first"), std::error_code());
  EXPECT_EQ(testing::ReadBytes(dir / "c" / "real.bmp"), kNew);
  EXPECT_EQ(StatusOf(dir / "c" / "real.bmp").st_mode & 07777, 0604u);
  EXPECT_EQ(fs::read_symlink(dir / "a" / "first"), "../b/second");
  EXPECT_EQ(fs::read_symlink(dir / "b" / "second"), "../c/real.bmp");
  EXPECT_EQ(testing::Entries(dir / "c"), std::vector<std::string>{"real.bmp"});
}

TEST(LinkedTarget, DanglingLinkCreatesItsTargetAsOpenWould) {
  testing::TempDir dir;
  fs::create_symlink("made.bmp", dir / "link");
  EXPECT_EQ(Replace(dir / "link"), std::error_code());
  EXPECT_EQ(testing::ReadBytes(dir / "made.bmp"), kNew);
  EXPECT_EQ(fs::read_symlink(dir / "link"), "made.bmp");

  // Into a folder that does not exist: refused, as by open().
  fs::create_symlink("missing/made.bmp", dir / "nowhere");
  EXPECT_EQ(Replace(dir / "nowhere"), std::make_error_code(std::errc::no_such_file_or_directory));

  // A failed save leaves the link dangling again.
  fs::create_symlink("never.bmp", dir / "failing");
  EXPECT_EQ(testing::RunInChild([&] {
              LimitFileSize(4);
              return Replace(dir / "failing").value();
            }),
            EFBIG);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"failing", "link", "made.bmp", "nowhere"}));
}

TEST(LinkedTarget, LoopIsRefused) {
  testing::TempDir dir;
  fs::create_symlink("b", dir / "a");
  fs::create_symlink("a", dir / "b");
  EXPECT_EQ(Replace(dir / "a"), std::error_code(ELOOP, std::generic_category()));
  EXPECT_EQ(fs::read_symlink(dir / "a"), "b");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a", "b"}));
}

// A link planted by another user in a sticky, world-writable folder, leading
// into a private folder: the kernel may refuse to follow it for root
// (fs.protected_symlinks); the save must do exactly what opening it does.
TEST(LinkedTarget, LinkInAStickyFolderIsFollowedOnlyAsTheKernelAllows) {
  testing::TempDir dir;
  const fs::path shared = dir / "shared";
  const fs::path victim = dir / "private" / "victim.bmp";
  fs::create_directory(dir / "private");
  ASSERT_EQ(chmod((dir / "private").c_str(), 0700), 0);
  testing::WriteBytes(victim, kOld);
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  fs::create_symlink(victim, shared / "link");
  ASSERT_EQ(lchown((shared / "link").c_str(), testing::kNobody, testing::kNobody), 0)
      << "giving the link to another user needs root";
  ASSERT_EQ(geteuid(), 0u) << "the protection concerns links followed by root";

  const int kernel = OpenForWritingResult(shared / "link");
  std::ifstream setting("/proc/sys/fs/protected_symlinks");
  int protection = 0;
  setting >> protection;
  EXPECT_EQ(kernel, protection != 0 ? EACCES : 0);

  EXPECT_EQ(Replace(shared / "link").value(), kernel);
  EXPECT_EQ(testing::ReadBytes(victim), kernel == 0 ? kNew : kOld);
  EXPECT_TRUE(fs::is_symlink(shared / "link"));
  EXPECT_EQ(testing::Entries(shared), std::vector<std::string>{"link"});
}

// An unprivileged user's link into a folder that user may not enter: the
// kernel refuses to follow it, and the link itself must not be replaced.
TEST(LinkedTarget, LinkTheWriterMayNotFollowIsRefused) {
  testing::TempDir dir;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  fs::create_directory(dir / "private");
  ASSERT_EQ(chmod((dir / "private").c_str(), 0700), 0);
  testing::WriteBytes(dir / "private" / "victim.bmp", kOld);
  fs::create_directory(dir / "mine");
  fs::create_symlink("../private/victim.bmp", dir / "mine" / "link");
  ASSERT_EQ(chown((dir / "mine").c_str(), testing::kNobody, testing::kNobody), 0);
  EXPECT_EQ(testing::RunInChild([&] {
              testing::DropPrivileges();
              return Replace(dir / "mine" / "link").value();
            }),
            EACCES);
  EXPECT_TRUE(fs::is_symlink(dir / "mine" / "link"));
  EXPECT_EQ(testing::Entries(dir / "mine"), std::vector<std::string>{"link"});
  EXPECT_EQ(testing::ReadBytes(dir / "private" / "victim.bmp"), kOld);
}

// The folder is fixed when the target is opened: repointing a link among the
// path's folders before Commit does not redirect the output.
TEST(LinkedTarget, FolderRepointedWhileWritingDoesNotRedirectTheOutput) {
  testing::TempDir dir;
  for (const char* folder : {"x", "y"}) {
    fs::create_directory(dir / folder);
    testing::WriteBytes(dir / folder / "out.bmp", kOld);
  }
  fs::create_symlink("x", dir / "current");
  ReplacingFile file((dir / "current" / "out.bmp").c_str());
  ASSERT_TRUE(WriteAll(file, kNew));
  fs::remove(dir / "current");
  fs::create_symlink("y", dir / "current");
  EXPECT_TRUE(file.Commit());
  EXPECT_EQ(testing::ReadBytes(dir / "x" / "out.bmp"), kNew);
  EXPECT_EQ(testing::ReadBytes(dir / "y" / "out.bmp"), kOld);
  EXPECT_EQ(testing::Entries(dir / "x"), std::vector<std::string>{"out.bmp"});
  EXPECT_EQ(testing::Entries(dir / "y"), std::vector<std::string>{"out.bmp"});
}

// A name given to another file while the output was written is not taken
// over: Commit fails and that file stays.
TEST(LinkedTarget, NameTakenWhileWritingIsLeftToItsNewFile) {
  testing::TempDir dir;
  const std::vector<std::uint8_t> theirs{'t', 'h', 'e', 'i', 'r', 's'};
  testing::WriteBytes(dir / "existing.bmp", kOld);
  ReplacingFile existing((dir / "existing.bmp").c_str());
  ReplacingFile fresh((dir / "fresh.bmp").c_str());
  ASSERT_TRUE(WriteAll(existing, kNew));
  ASSERT_TRUE(WriteAll(fresh, kNew));
  testing::WriteBytes(dir / "theirs", theirs);
  fs::rename(dir / "theirs", dir / "existing.bmp");
  testing::WriteBytes(dir / "fresh.bmp", theirs);

  EXPECT_FALSE(existing.Commit());
  EXPECT_EQ(existing.Error(), MakeErrorCode(OutputError::kReplacedMeanwhile));
  EXPECT_FALSE(fresh.Commit());
  EXPECT_EQ(fresh.Error(), MakeErrorCode(OutputError::kCreatedMeanwhile));
  EXPECT_EQ(testing::ReadBytes(dir / "existing.bmp"), theirs);
  EXPECT_EQ(testing::ReadBytes(dir / "fresh.bmp"), theirs);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"existing.bmp", "fresh.bmp"}));
}

// What an existing target keeps: its owner, group, mode and every name.

TEST(TargetIdentity, OwnerGroupAndModeAreKeptByARootWriter) {
  ASSERT_EQ(geteuid(), 0u) << "giving files to other owners needs root";
  struct Case {
    uid_t owner;
    gid_t group;
    mode_t mode;
  };
  const Case cases[] = {{testing::kNobody, testing::kNobody, 0640},
                        {0, testing::kNobody, 02755},
                        {testing::kNobody, 0, 04700},
                        {0, 0, 0444}};
  testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.owner << ":" << c.group << " " << std::oct << c.mode);
    const fs::path target = dir / "target.bmp";
    testing::WriteBytes(target, kOld);
    ASSERT_EQ(chown(target.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
    std::ifstream reader(target, std::ios::binary);  // open before the save

    EXPECT_EQ(Replace(target), std::error_code());
    const struct stat status = StatusOf(target);
    EXPECT_EQ(status.st_uid, c.owner);
    EXPECT_EQ(status.st_gid, c.group);
    EXPECT_EQ(status.st_mode & 07777, c.mode);
    EXPECT_EQ(testing::ReadBytes(target), kNew);
    // Replaced whole, not rewritten: a reader of the old file still sees it.
    std::string seen(3, '\0');
    reader.read(seen.data(), 3);
    EXPECT_EQ(seen, "old");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"target.bmp"});
  }
}

// Until it is complete the output is the writer's alone: no set-ID bit and no
// access for others, whatever the target will give it.
TEST(TargetIdentity, UnfinishedOutputIsPrivate) {
  testing::TempDir dir;
  const fs::path target = dir / "tool";
  testing::WriteBytes(target, kOld);
  ASSERT_EQ(chmod(target.c_str(), 04755), 0);
  ReplacingFile file(target.c_str());
  ASSERT_TRUE(WriteAll(file, kNew));
  ASSERT_EQ(std::fflush(file.Stream()), 0);
  struct stat unfinished {};
  ASSERT_EQ(fstat(fileno(file.Stream()), &unfinished), 0);
  EXPECT_EQ(unfinished.st_mode & 07777, 0600u);
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(StatusOf(target).st_mode & 07777, 04755u);
}

TEST(TargetIdentity, EveryHardLinkSeesTheNewContent) {
  testing::TempDir dir;
  const fs::path first = dir / "first.bmp";
  testing::WriteBytes(first, Pattern(5000));
  ASSERT_EQ(chmod(first.c_str(), 0604), 0);
  fs::create_hard_link(first, dir / "second.bmp");
  const ino_t inode = StatusOf(first).st_ino;

  // Longer and shorter than the old content, and more than one copy block.
  for (const std::size_t size : {std::size_t{3} << 20 | 17, std::size_t{9}}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(Replace(first, Pattern(size)), std::error_code());
    EXPECT_EQ(testing::ReadBytes(dir / "second.bmp"), Pattern(size));
    const struct stat status = StatusOf(first);
    EXPECT_EQ(status.st_ino, inode);
    EXPECT_EQ(status.st_nlink, 2u);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"first.bmp", "second.bmp"}));

  // The whole output exists before the target is touched: a failure to
  // stage it leaves both names as they were.
  EXPECT_EQ(testing::RunInChild([&] {
              LimitFileSize(4096);
              return Replace(first, Pattern(10000)).value();
            }),
            EFBIG);
  EXPECT_EQ(testing::ReadBytes(dir / "second.bmp"), Pattern(9));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"first.bmp", "second.bmp"}));
}

TEST(TargetIdentity, NameLinkedWhileWritingSeesTheNewContent) {
  testing::TempDir dir;
  testing::WriteBytes(dir / "first.bmp", kOld);
  ReplacingFile file((dir / "first.bmp").c_str());
  ASSERT_TRUE(WriteAll(file, kNew));
  fs::create_hard_link(dir / "first.bmp", dir / "second.bmp");
  EXPECT_TRUE(file.Commit());
  EXPECT_EQ(testing::ReadBytes(dir / "second.bmp"), kNew);
  EXPECT_EQ(StatusOf(dir / "first.bmp").st_nlink, 2u);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"first.bmp", "second.bmp"}));
}

// An unprivileged writer may not give a file to another owner, so another
// owner's writable file is rewritten in place; so is a writable file in a
// folder the writer may not change, where a new file may not be created.
TEST(TargetIdentity, UnprivilegedWriterRewritesInPlaceWhereARenameWouldNotDo) {
  testing::TempDir dir;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  for (const char* folder : {"open", "locked"}) {
    fs::create_directory(dir / folder);
    testing::WriteBytes(dir / folder / "theirs.bmp", kOld);
    ASSERT_EQ(chmod((dir / folder / "theirs.bmp").c_str(), 0666), 0);
  }
  ASSERT_EQ(chown((dir / "open").c_str(), testing::kNobody, testing::kNobody), 0)
      << "preparing files for another user needs root";
  ASSERT_EQ(chmod((dir / "locked").c_str(), 0755), 0);

  for (const char* folder : {"open", "locked"}) {
    SCOPED_TRACE(folder);
    const fs::path target = dir / folder / "theirs.bmp";
    const struct stat before = StatusOf(target);
    EXPECT_EQ(testing::RunInChild([&] {
                testing::DropPrivileges();
                return Replace(target).value();
              }),
              0);
    const struct stat after = StatusOf(target);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(testing::ReadBytes(target), kNew);
    EXPECT_EQ(testing::Entries(dir / folder), std::vector<std::string>{"theirs.bmp"});
  }
  // A new file in the locked folder cannot be made, as by open().
  EXPECT_EQ(testing::RunInChild([&] {
              testing::DropPrivileges();
              return Replace(dir / "locked" / "new.bmp").value();
            }),
            EACCES);
  EXPECT_EQ(testing::Entries(dir / "locked"), std::vector<std::string>{"theirs.bmp"});
}

// Targets that may not be renamed over: a process's own descriptor, reached
// through /dev/stdout and its kin, and a file bind-mounted over the name.

// In a child: a mount namespace of its own, so that mounts are seen by it
// alone and vanish with it. Needs root, as the tests run in CI.
bool EnterPrivateMounts() {
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
constexpr int kNoNamespace = 120;

// Runs `body` in a child that sees a 1 MiB file system of its own at `disk`;
// its result, or kNoNamespace when the file system could not be made.
int OnSmallDisk(const fs::path& disk, const std::function<int()>& body) {
  return testing::RunInChild([&] {
    if (!EnterPrivateMounts() || mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0) {
      return kNoNamespace;
    }
    return body();
  });
}

TEST(HeldTarget, DescriptorPathsWriteIntoTheOpenFileAsWbWould) {
  for (const std::string path : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(path);
    testing::TempDir dir;
    const fs::path file = dir / "log.bmp";
    testing::WriteBytes(file, Pattern(5000));
    const ino_t inode = StatusOf(file).st_ino;
    EXPECT_EQ(testing::RunInChild([&] {
                const int descriptor = open(file.c_str(), O_WRONLY);
                if (descriptor < 0 || dup2(descriptor, STDOUT_FILENO) < 0) return 100;
                if (const std::error_code error = Replace(path, kNew)) return 101;
                // The host's descriptor still names the file: it may go on.
                struct stat status {};
                if (fstat(STDOUT_FILENO, &status) != 0 || status.st_nlink != 1) return 102;
                return 0;
              }),
              0);
    EXPECT_EQ(StatusOf(file).st_ino, inode);
    EXPECT_EQ(testing::ReadBytes(file), kNew);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"log.bmp"});
  }
}

TEST(HeldTarget, BindMountedTargetIsWrittenIntoAsAHardLinkIs) {
  ASSERT_EQ(geteuid(), 0u) << "mounting needs root";
  testing::TempDir dir;
  const fs::path source = dir / "src.bmp";
  const fs::path target = dir / "target.bmp";
  testing::WriteBytes(source, Pattern(3000));
  testing::WriteBytes(target, kOld);
  EXPECT_EQ(testing::RunInChild([&] {
              if (!EnterPrivateMounts() ||
                  mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                return kNoNamespace;
              }
              if (const std::error_code error = Replace(target, kNew)) return error.value();
              return testing::ReadBytes(target) == kNew ? 0 : 101;
            }),
            0);
  // The mounted file took the output; the name under the mount is as it was.
  EXPECT_EQ(testing::ReadBytes(source), kNew);
  EXPECT_EQ(testing::ReadBytes(target), kOld);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"src.bmp", "target.bmp"}));
}

// A full disk: a hard-linked target is rewritten in place, and the space it
// grows by is reserved before its first byte changes.
TEST(HeldTarget, FullDiskLeavesAnInPlaceTargetWhole) {
  ASSERT_EQ(geteuid(), 0u) << "mounting needs root";
  testing::TempDir dir;
  const fs::path disk = dir.Path();
  EXPECT_EQ(OnSmallDisk(disk, [&] {
              const fs::path target = disk / "target.bmp";
              testing::WriteBytes(target, Pattern(100000));
              fs::create_hard_link(target, disk / "link.bmp");
              // About 300 KB stay free: enough to stage the output, not to grow
              // the target to it as well.
              std::ofstream filler(disk / "filler", std::ios::binary);
              const std::vector<char> block(4096, 'f');
              const std::size_t fill = (std::size_t{1} << 20) - 100000 - 300000;
              for (std::size_t written = 0; written < fill; written += block.size()) {
                filler.write(block.data(), static_cast<std::streamsize>(block.size()));
              }
              filler.close();
              const std::error_code error = Replace(target, Pattern(250000));
              if (error != std::errc::no_space_on_device) return 101;
              if (IsPartlyRewritten(error)) return 102;
              if (testing::ReadBytes(disk / "link.bmp") != Pattern(100000)) return 103;
              if (testing::Entries(disk) !=
                  std::vector<std::string>{"filler", "link.bmp", "target.bmp"}) {
                return 104;
              }
              // Once space is made, the same rewrite succeeds in place.
              fs::remove(disk / "filler");
              if (Replace(target, Pattern(250000))) return 105;
              return testing::ReadBytes(disk / "link.bmp") == Pattern(250000) ? 0 : 106;
            }),
            0);
}

// Space reserved ahead of the bytes is only a hint: a reservation the disk
// cannot hold fails nothing, and one larger than the output is given back.
TEST(Reservation, NeverFailsTheSaveNorKeepsSpacePastTheEnd) {
  ASSERT_EQ(geteuid(), 0u) << "mounting needs root";
  testing::TempDir dir;
  const fs::path disk = dir.Path();
  EXPECT_EQ(OnSmallDisk(disk, [&] {
              const auto save = [](const fs::path& target, std::uint64_t reserve,
                                   const std::vector<std::uint8_t>& bytes) {
                ReplacingFile file(target.c_str());
                file.Reserve(reserve);
                return WriteAll(file, bytes) && file.Commit();
              };
              const fs::path target = disk / "target.bmp";
              if (!save(target, std::uint64_t{8} << 20, kNew)) return 101;
              if (!save(target, 600000, kNew)) return 102;
              if (testing::ReadBytes(target) != kNew) return 103;
              if (StatusOf(target).st_blocks * 512 > 8192) return 104;
              // The whole disk is still there for the next file.
              return save(disk / "large.bmp", 0, Pattern(900000)) ? 0 : 105;
            }),
            0);
}

// A reservation past the file size limit is not made: on tmpfs it would raise
// SIGXFSZ, which ends a process that left the signal as it was, for an output
// well within the limit.
TEST(Reservation, BeyondTheFileSizeLimitEndsNothing) {
  ASSERT_EQ(geteuid(), 0u) << "mounting needs root";
  testing::TempDir dir;
  const fs::path disk = dir.Path();
  EXPECT_EQ(OnSmallDisk(disk, [&] {
              const rlimit limit{65536, 65536};
              if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 101;
              ReplacingFile file((disk / "target.bmp").c_str());
              file.Reserve(600000);
              if (!WriteAll(file, kNew) || !file.Commit()) return 102;
              return testing::ReadBytes(disk / "target.bmp") == kNew ? 0 : 103;
            }),
            0);
}

}  // namespace
}  // namespace quindle
