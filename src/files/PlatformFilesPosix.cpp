#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <limits>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "files/FileErrors.h"
#include "files/Interrupted.h"
#include "files/PlatformFiles.h"
#include "files/Temporaries.h"
#include "files/UnnamedTemporary.h"

namespace quindle::platform {
namespace {

#ifdef O_PATH
// A folder is only named through, never read: search permission suffices.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

std::error_code ErrorOf(int error) { return {error, std::generic_category()}; }

// An open file descriptor, closed when it goes out of scope.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    Reset(std::exchange(other.descriptor_, -1));
    return *this;
  }
  ~Descriptor() { Reset(); }

  int Get() const { return descriptor_; }
  explicit operator bool() const { return descriptor_ >= 0; }
  int Release() { return std::exchange(descriptor_, -1); }
  void Reset(int descriptor = -1) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = descriptor;
  }
  // Some file systems report a failed write only when the file is closed.
  std::error_code Close() {
    const int descriptor = Release();
    return ::close(descriptor) == 0 ? std::error_code() : LastError();
  }

 private:
  int descriptor_ = -1;
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A path cut at its last slash: the folder ("." for none) and the name.
struct PathParts {
  std::string folder;
  std::string name;
};

PathParts Split(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

FileStream StreamOf(Descriptor& descriptor) {
  FileStream stream(::fdopen(descriptor.Get(), "wb"));
  if (stream) descriptor.Release();
  return stream;
}

#if defined(__GLIBC__)
// A FIFO or a device may block in write() and a signal then interrupts it;
// stdio would drop its buffered bytes and report the error, so the stream of
// such a target writes through this, which goes on where it stopped.
ssize_t WriteWhole(void* cookie, const char* bytes, std::size_t count) {
  const int descriptor = static_cast<int>(reinterpret_cast<std::intptr_t>(cookie));
  std::size_t done = 0;
  while (done < count) {
    const ssize_t written = ::write(descriptor, bytes + done, count - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return static_cast<ssize_t>(done);  // short: stdio sees the error
    done += static_cast<std::size_t>(written);
  }
  return static_cast<ssize_t>(done);
}

int CloseDescriptor(void* cookie) {
  return ::close(static_cast<int>(reinterpret_cast<std::intptr_t>(cookie)));
}

FileStream DirectStreamOf(Descriptor& descriptor) {
  const cookie_io_functions_t functions{nullptr, WriteWhole, nullptr, CloseDescriptor};
  FileStream stream(::fopencookie(reinterpret_cast<void*>(std::intptr_t{descriptor.Get()}), "wb",
                                  functions));
  if (stream) descriptor.Release();
  return stream;
}
#else
FileStream DirectStreamOf(Descriptor& descriptor) { return StreamOf(descriptor); }
#endif

// How the bytes reach the target.
enum class Delivery {
  kDirect,   // a FIFO, device or terminal, written into as it is
  kCreate,   // a temporary, renamed to a name that did not exist
  kReplace,  // a temporary beside the target, renamed over it
  kInPlace,  // an unnamed staging file, copied into the target at the end
};

}  // namespace

struct OutputState {
  Delivery delivery = Delivery::kDirect;
  std::string path;
  Descriptor target;  // the file open() found; none for kCreate
  Descriptor folder;  // holds the target's final name (kCreate, kReplace)
  std::string name;   // the target's name in `folder`
  std::string temporary;  // the temporary's name in `folder` while it exists
  bool unnamed = false;   // the output is an unnamed file in `folder`, linked at commit
  int slot = -1;
  bool createdThroughLink = false;  // Open created the file a dangling link names
  std::uint64_t reserved = 0;  // bytes allocated for the output ahead of it
};

namespace {

// Opens the target as "wb" would but without truncating it: the kernel follows
// links and applies its protections. Leaves `state.target` unset for a name
// that does not exist yet, with `state.folder` and `state.name` set instead.
std::error_code OpenTarget(OutputState& state) {
  Descriptor target(
      RetryInterrupted([&] { return ::open(state.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC); }));
  if (target) {
    state.target = std::move(target);
    return {};
  }
  if (errno != ENOENT) return LastError();
  const PathParts parts = Split(state.path);
  if (parts.name.empty() || parts.name == "." || parts.name == "..") {
    return ErrorOf(EISDIR);
  }
  Descriptor folder(RetryInterrupted([&] { return ::open(parts.folder.c_str(), kFolderFlags); }));
  if (!folder) return LastError();
  struct stat entry {};
  if (::fstatat(folder.Get(), parts.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return LastError();
    state.delivery = Delivery::kCreate;
    state.folder = std::move(folder);
    state.name = parts.name;
    return {};
  }
  // A link that leads nowhere: open creates the file it names, as "wb" would,
  // through the same checks. (A name that appeared meanwhile is just opened.)
  target.Reset(RetryInterrupted(
      [&] { return ::open(state.path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666); }));
  if (!target) return LastError();
  struct stat created {};
  if (::fstat(target.Get(), &created) != 0) return LastError();
  state.createdThroughLink = S_ISLNK(entry.st_mode) && created.st_size == 0;
  state.target = std::move(target);
  return {};
}

// Finds a folder and a name in it that denote the open target, so that it can
// be renamed over: the path as given, or, when links lead elsewhere, the path
// the kernel reports for the open file. Either is proved by comparing the
// entry with the open file. False when neither is found.
bool LocateTarget(OutputState& state, const struct stat& target) {
  const auto tryPath = [&](const std::string& path) {
    const PathParts parts = Split(path);
    Descriptor folder(RetryInterrupted([&] { return ::open(parts.folder.c_str(), kFolderFlags); }));
    struct stat entry {};
    if (!folder || parts.name.empty() ||
        ::fstatat(folder.Get(), parts.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameFile(entry, target)) {
      return false;
    }
    state.folder = std::move(folder);
    state.name = parts.name;
    return true;
  };
  if (tryPath(state.path)) return true;
  const std::string link = "/proc/self/fd/" + std::to_string(state.target.Get());
  // The kernel names a descriptor's file in at most PATH_MAX bytes.
  char resolved[PATH_MAX];
  const ssize_t length = ::readlink(link.c_str(), resolved, sizeof resolved);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof resolved) return false;
  const std::string path(resolved, static_cast<std::size_t>(length));
  return path.starts_with('/') && tryPath(path);
}

// Whether following `path` passes through a process's table of descriptors
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N): its file is open in a process that
// expects to keep writing to it, so it is written into as "wb" would, never
// renamed over.
bool NamesADescriptor(std::string path) {
  for (int step = 0; step < 40; ++step) {
    const PathParts parts = Split(path);
    char* folder = ::realpath(parts.folder.c_str(), nullptr);
    if (folder == nullptr) return false;
    const std::string resolved(folder);
    std::free(folder);
    // /proc/PID/fd, and /proc/PID/task/TID/fd of a thread.
    if (resolved.starts_with("/proc/") && resolved.ends_with("/fd")) {
      return true;
    }
    char next[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), next, sizeof next);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof next) return false;
    const std::string link(next, static_cast<std::size_t>(length));
    path = link.starts_with('/') ? link : resolved + "/" + link;
  }
  return false;
}

// The path through which an open file can be given a name.
std::string DescriptorPath(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

// An unnamed file in `state.folder`, which no kill of the process can leave
// behind; none where the file system or the kernel has no unnamed files, or
// /proc, through which one is linked, is not mounted.
Descriptor CreateUnnamed(OutputState& state, mode_t mode) {
#ifdef O_TMPFILE
  static const bool linkable = ::access("/proc/self/fd", F_OK) == 0;
  if (!linkable) return Descriptor();
  Descriptor file(RetryInterrupted(
      [&] { return ::openat(state.folder.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode); }));
  if (file) state.unnamed = true;
  return file;
#else
  (void)state;
  (void)mode;
  return Descriptor();
#endif
}

// Gives the unnamed output `descriptor` a name of its own in `state.folder`,
// registered before it exists, as the temporary that is then renamed.
std::error_code NameUnnamed(OutputState& state, int descriptor) {
  const std::string path = DescriptorPath(descriptor);
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string name = NewTemporaryName();
    const int slot = RegisterTemporary(state.folder.Get(), name.c_str());
    if (RetryInterrupted([&] {
          return ::linkat(AT_FDCWD, path.c_str(), state.folder.Get(), name.c_str(),
                          AT_SYMLINK_FOLLOW);
        }) == 0) {
      TemporaryCreated(slot);
      state.temporary = std::move(name);
      state.slot = slot;
      return {};
    }
    const int error = errno;
    ReleaseTemporary(slot);
    errno = error;
    if (error != EEXIST) break;
  }
  return LastError();
}

// Creates the file the output is written into in `state.folder`: unnamed
// where it can be, else a named temporary, registered before it exists.
Descriptor CreateTemporary(OutputState& state, mode_t mode) {
  if (Descriptor unnamed = CreateUnnamed(state, mode)) return unnamed;
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string name = NewTemporaryName();
    const int slot = RegisterTemporary(state.folder.Get(), name.c_str());
    Descriptor temporary(RetryInterrupted([&] {
      return ::openat(state.folder.Get(), name.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    }));
    if (temporary) {
      TemporaryCreated(slot);
      state.temporary = std::move(name);
      state.slot = slot;
      return temporary;
    }
    const int error = errno;
    ReleaseTemporary(slot);
    errno = error;
    if (error != EEXIST) break;
  }
  return Descriptor();
}

// Stops tracking the temporary: its name is gone, or now the target's.
void ForgetTemporary(OutputState& state) noexcept {
  ReleaseTemporary(state.slot);
  state.temporary.clear();
  state.slot = -1;
}

void RemoveTemporary(OutputState& state) noexcept {
  if (state.temporary.empty()) return;
  ::unlinkat(state.folder.Get(), state.temporary.c_str(), 0);
  ForgetTemporary(state);
}

std::error_code GiveOwner(int temporary, const struct stat& target) {
  struct stat own {};
  if (::fstat(temporary, &own) != 0) return LastError();
  if ((own.st_uid != target.st_uid || own.st_gid != target.st_gid) &&
      ::fchown(temporary, target.st_uid, target.st_gid) != 0) {
    return LastError();
  }
  return {};
}

// Gives the finished temporary the target's owner, group and mode; the mode
// last, since a change of owner may clear the set-user-ID and set-group-ID
// bits, and only once the file is complete.
std::error_code GiveIdentity(int temporary, const struct stat& target) {
  if (auto error = GiveOwner(temporary, target)) return error;
  if (::fchmod(temporary, target.st_mode & 07777) != 0) return LastError();
  return {};
}

std::error_code WriteAll(int descriptor, const char* bytes, std::size_t count, off_t offset) {
  while (count > 0) {
    const ssize_t written = ::pwrite(descriptor, bytes, count, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
    offset += written;
  }
  return {};
}

// Reserves the blocks the output needs in the target without changing its
// bytes or length, so that a full disk or a size limit fails before the first
// byte changes. A file system that cannot reserve is written without.
std::error_code ReserveSpace(int target, off_t length) {
#if defined(__linux__)
  if (length == 0) return {};
  for (;;) {
    if (::fallocate(target, FALLOC_FL_KEEP_SIZE, 0, length) == 0) return {};
    if (errno != EINTR) break;
  }
  if (errno == EOPNOTSUPP || errno == ENOSYS) return {};
  return LastError();
#else
  (void)target;
  (void)length;
  return {};
#endif
}

// Copies the whole staged output over the target's bytes, then cuts the
// target to the output's length. Not atomic: once space is reserved only an
// I/O error can strike midway, and then the target is partly rewritten and
// the error says so.
std::error_code CopyIntoTarget(OutputState& state, int from) {
  struct stat status {};
  if (::fstat(from, &status) != 0) return LastError();
  if (auto error = ReserveSpace(state.target.Get(), status.st_size)) return error;
  std::vector<char> buffer(std::size_t{1} << 20);
  for (off_t offset = 0; offset < status.st_size;) {
    const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      const std::error_code error = got < 0 ? LastError() : ErrorOf(EIO);
      return offset == 0 ? error : PartlyRewritten(error);
    }
    if (auto error = WriteAll(state.target.Get(), buffer.data(), static_cast<std::size_t>(got), offset)) {
      return PartlyRewritten(error);
    }
    offset += got;
  }
  if (::ftruncate(state.target.Get(), status.st_size) != 0) return PartlyRewritten(LastError());
  const std::error_code error = state.target.Close();
  return error ? PartlyRewritten(error) : error;
}

std::error_code CloseStream(FileStream stream) {
  errno = 0;
  return std::fclose(stream.release()) == 0 ? std::error_code() : LastError();
}

// Moves the finished temporary to a name that did not exist, refusing to
// replace anything that appeared there meanwhile. An unnamed output
// (`staged`) is linked there directly.
std::error_code LinkNewName(const OutputState& state, int staged) {
  const int folder = state.folder.Get();
  if (state.unnamed) {
    const std::string path = DescriptorPath(staged);
    if (RetryInterrupted([&] {
          return ::linkat(AT_FDCWD, path.c_str(), folder, state.name.c_str(), AT_SYMLINK_FOLLOW);
        }) == 0) {
      return {};
    }
    return errno == EEXIST ? MakeErrorCode(OutputError::kCreatedMeanwhile) : LastError();
  }
  const char* temporary = state.temporary.c_str();
  const char* name = state.name.c_str();
#ifdef RENAME_NOREPLACE
  if (RetryInterrupted([&] {
        return ::renameat2(folder, temporary, folder, name, RENAME_NOREPLACE);
      }) == 0) {
    return {};
  }
  if (errno == EEXIST) return MakeErrorCode(OutputError::kCreatedMeanwhile);
  if (errno != EINVAL && errno != ENOSYS) return LastError();
#endif
  if (RetryInterrupted([&] { return ::linkat(folder, temporary, folder, name, 0); }) == 0) {
    ::unlinkat(folder, temporary, 0);
    return {};
  }
  if (errno == EEXIST) return MakeErrorCode(OutputError::kCreatedMeanwhile);
  // A file system without hard links: the name is checked, then renamed to.
  struct stat entry {};
  if (::fstatat(folder, name, &entry, AT_SYMLINK_NOFOLLOW) == 0) {
    return MakeErrorCode(OutputError::kCreatedMeanwhile);
  }
  return RetryInterrupted([&] { return ::renameat(folder, temporary, folder, name); }) == 0
             ? std::error_code()
             : LastError();
}

// Renames the finished temporary over the target, once the target's name is
// proved to still denote the file that was opened. The name could be swapped
// between that proof and the rename only by someone who may already change
// that folder's entries.
std::error_code RenameOverTarget(OutputState& state, FileStream stream) {
  struct stat target {};
  struct stat entry {};
  if (::fstat(state.target.Get(), &target) != 0 ||
      ::fstatat(state.folder.Get(), state.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    return LastError();
  }
  // The name was given to another file while the output was written.
  if (!SameFile(target, entry)) return MakeErrorCode(OutputError::kReplacedMeanwhile);
  // Linked meanwhile: a rename would split the names.
  if (target.st_nlink > 1) return CopyIntoTarget(state, ::fileno(stream.get()));
  if (auto error = GiveIdentity(::fileno(stream.get()), target)) return error;
  // Kept to read the output back should the rename be refused.
  const Descriptor staged(::dup(::fileno(stream.get())));
  if (!staged) return LastError();
  if (auto error = CloseStream(std::move(stream))) return error;
  // An unnamed output is named only now, for as long as the rename takes.
  if (state.unnamed) {
    if (auto error = NameUnnamed(state, staged.Get())) return error;
  }
  if (RetryInterrupted([&] {
        return ::renameat(state.folder.Get(), state.temporary.c_str(), state.folder.Get(),
                          state.name.c_str());
      }) != 0) {
    if (errno != EBUSY) return LastError();
    // A mount point (a file bind-mounted over the name) cannot be renamed
    // over, but can be written into as ">" would.
    const std::error_code error = CopyIntoTarget(state, staged.Get());
    RemoveTemporary(state);
    return error;
  }
  ForgetTemporary(state);
  return {};
}

// Gives back blocks reserved past the end of an output that came out shorter
// than expected; they would otherwise stay allocated beyond its end.
void ReleaseUnusedReserve(const OutputState& state, int output) noexcept {
  struct stat status {};
  if (state.reserved == 0 || ::fstat(output, &status) != 0 ||
      static_cast<std::uint64_t>(status.st_size) >= state.reserved) {
    return;
  }
  const int error = errno;
  // Should it fail, the blocks merely stay allocated.
  [[maybe_unused]] const int trimmed = ::ftruncate(output, status.st_size);
  errno = error;
}

}  // namespace

PendingOutput::PendingOutput() = default;
PendingOutput::~PendingOutput() { Discard(); }

std::error_code PendingOutput::Open(const char* targetPath, FileStream& stream) {
  state_ = std::make_unique<OutputState>();
  OutputState& state = *state_;
  state.path = targetPath;
  if (auto error = OpenTarget(state)) return error;

  if (state.delivery == Delivery::kCreate) {
    // Mode 0666 under the umask and the folder's default ACL: what creating
    // the target directly gives.
    Descriptor temporary = CreateTemporary(state, 0666);
    if (!temporary) return LastError();
    stream = StreamOf(temporary);
    return stream ? std::error_code() : LastError();
  }

  struct stat target {};
  if (::fstat(state.target.Get(), &target) != 0) return LastError();
  if (!S_ISREG(target.st_mode)) {
    // FIFOs, devices and terminals take the bytes as they come; O_TRUNC
    // means nothing to them.
    state.delivery = Delivery::kDirect;
    stream = DirectStreamOf(state.target);
    return stream ? std::error_code() : LastError();
  }

  // A rename keeps the target's identity only when the name is its only one,
  // the folder takes a new file, the process may give that file the target's
  // owner and no process holds the target as a descriptor it was named by;
  // otherwise the output is staged in an unnamed file, in the
  // target's folder where possible, and copied in at commit.
  Descriptor temporary;
  if (!NamesADescriptor(state.path) && LocateTarget(state, target)) {
    temporary = CreateTemporary(state, 0600);
    if (!temporary && errno != EACCES && errno != EPERM && errno != EROFS) return LastError();
  }
  state.delivery = Delivery::kInPlace;
  if (temporary && target.st_nlink == 1) {
    // Whether the owner may be given is known only by trying; it is given
    // again, with the mode, at commit.
    const std::error_code error = GiveOwner(temporary.Get(), target);
    if (!error) {
      state.delivery = Delivery::kReplace;
    } else if (error != std::errc::operation_not_permitted && error != std::errc::invalid_argument) {
      return error;
    }
  }
  if (state.delivery == Delivery::kInPlace) RemoveTemporary(state);  // still open, unnamed
  stream = temporary ? StreamOf(temporary) : OpenUnnamedTemporary();
  return stream ? std::error_code() : LastError();
}

// Besides knowing a full disk at once, blocks allocated before the bytes
// arrive spare the rename its cost on ext4, which writes out a file whose
// blocks are still to be allocated before renaming it over another.
void PendingOutput::Reserve(std::FILE* stream, std::uint64_t length) noexcept {
#if defined(__linux__)
  if (!state_ || state_->delivery == Delivery::kDirect || length == 0 ||
      length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return;
  }
  const int error = errno;
  // tmpfs holds a reservation to the file size limit and raises SIGXFSZ past
  // it: an output that stays within the limit must not end the process.
  if (struct rlimit limit {};
      ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      length > limit.rlim_cur) {
    errno = error;
    return;
  }
  // One attempt: a hint is not worth retrying under a stream of signals.
  const int result =
      ::fallocate(::fileno(stream), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length));
  // A failed reservation may still have allocated part of it.
  if (result == 0 || (errno != EOPNOTSUPP && errno != ENOSYS)) state_->reserved = length;
  errno = error;
#else
  (void)stream;
  (void)length;
#endif
}

std::error_code PendingOutput::Commit(FileStream stream) {
  OutputState& state = *state_;
  if (state.delivery == Delivery::kCreate || state.delivery == Delivery::kReplace) {
    ReleaseUnusedReserve(state, ::fileno(stream.get()));
  }
  std::error_code error;
  switch (state.delivery) {
    case Delivery::kDirect:
      error = CloseStream(std::move(stream));
      break;
    case Delivery::kCreate: {
      // Kept to link an unnamed output once the stream is closed.
      const Descriptor staged(state.unnamed ? ::dup(::fileno(stream.get())) : -1);
      if (state.unnamed && !staged) return LastError();
      error = CloseStream(std::move(stream));
      if (!error) error = LinkNewName(state, staged.Get());
      if (!error) ForgetTemporary(state);
      break;
    }
    case Delivery::kReplace:
      error = RenameOverTarget(state, std::move(stream));
      break;
    case Delivery::kInPlace:
      error = CopyIntoTarget(state, ::fileno(stream.get()));
      break;
  }
  if (error) return error;
  state.createdThroughLink = false;
  Discard();
  return {};
}

void PendingOutput::Discard() noexcept {
  if (!state_) return;
  OutputState& state = *state_;
  RemoveTemporary(state);
  if (state.createdThroughLink && state.folder) {
    // Open created this file for the output that never came: it goes again
    // while it is still the same, empty file.
    struct stat target {};
    struct stat entry {};
    if (::fstat(state.target.Get(), &target) == 0 && target.st_size == 0 &&
        ::fstatat(state.folder.Get(), state.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(target, entry)) {
      ::unlinkat(state.folder.Get(), state.name.c_str(), 0);
    }
  }
  state_.reset();
}

std::error_code LastError() { return ErrorOf(errno != 0 ? errno : EIO); }

void RemoveTemporaryEntry(int folder, const char* name) noexcept { ::unlinkat(folder, name, 0); }

FileStream OpenInput(const char* path, bool& folder) {
  folder = false;
  FileStream stream = OpenFile(path, "rbe");
  if (struct stat status {};
      stream && ::fstat(::fileno(stream.get()), &status) == 0 && S_ISDIR(status.st_mode)) {
    folder = true;
    stream.reset();
  }
  return stream;
}

FileStart ReadFileStart(const char* path, std::size_t count) {
  FileStart start;
  // A descriptor, not a stream: a FIFO or a device gives up no byte beyond
  // those asked for.
  const Descriptor file(RetryInterrupted([&] { return ::open(path, O_RDONLY | O_CLOEXEC); }));
  if (!file) {
    start.openError = ErrorOf(errno);
    return start;
  }
  if (struct stat status {}; ::fstat(file.Get(), &status) == 0 && S_ISDIR(status.st_mode)) {
    start.folder = true;
    return start;
  }
  start.bytes.resize(count);
  start.bytes.resize(ReadUpTo(file.Get(), start.bytes.data(), count, start.readError));
  return start;
}

std::size_t ReadUpTo(int descriptor, std::uint8_t* data, std::size_t size, std::error_code& error) {
  std::size_t have = 0;
  while (have < size) {
    const ssize_t got = ::read(descriptor, data + have, size - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = ErrorOf(errno);
      break;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  return have;
}

bool ProgramOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::stringstream folders(path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    // An empty entry is the current folder.
    const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
    std::error_code error;
    if (::access(candidate.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(candidate, error)) {
      return true;
    }
  }
  return false;
}

}  // namespace quindle::platform
