/*
 * POSIX side of replacing a file: a target that is a symbolic link is resolved to its real path,
 * the target is checked as replaceable, a temporary is created exclusively with the target's
 * permissions, and rename puts it over the target.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "bmp/PlatformFiles.h"

namespace quindle::platform {

std::error_code LastError() {
  // An errno of 0 is reported as EIO, so a failure always carries a nonzero code.
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

std::string ResolvedTarget(const char* path) {
  struct stat linkStatus {};
  // Only a link is resolved; when realpath fails, as for a dangling link, the path is returned as
  // given.
  if (::lstat(path, &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path, resolved) != nullptr) {
      return resolved;
    }
  }
  return path;
}

std::error_code CheckReplaceable(const std::string& target, TargetState& state) {
  struct stat status {};
  // Any stat failure counts as no existing target.
  state.exists = ::stat(target.c_str(), &status) == 0;
  if (!state.exists) return {};
  if (S_ISDIR(status.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  if (::access(target.c_str(), W_OK) != 0) return LastError();
  // Keeps the setuid, setgid and sticky bits along with the access bits.
  state.permissions = status.st_mode & 07777;
  return {};
}

std::FILE* CreateExclusive(const std::string& path, const TargetState& state) {
  // Mode 0666 under the umask: what creating the target directly gives.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // O_EXCL makes creation fail with EEXIST when the name is taken, which the caller retries on.
  if (descriptor < 0) return nullptr;
  if (state.exists) {
    ::fchmod(descriptor, static_cast<mode_t>(state.permissions));
  }
  std::FILE* stream = ::fdopen(descriptor, "wb");
  if (stream == nullptr) {
    // close and unlink may overwrite errno, so the fdopen error is restored for the caller.
    const int error = errno;
    ::close(descriptor);
    ::unlink(path.c_str());
    errno = error;
  }
  return stream;
}

std::error_code ReplaceTarget(const std::string& temporary, const std::string& target,
                              const TargetState&) {
  // The temporary is created in the target's folder, so rename swaps it in as one step.
  return ::rename(temporary.c_str(), target.c_str()) == 0 ? std::error_code() : LastError();
}

// AT_FDCWD makes unlinkat resolve a relative name against the working folder.
int WorkingFolder() noexcept { return AT_FDCWD; }

void RemoveTemporaryEntry(int folder, const char* name) noexcept { ::unlinkat(folder, name, 0); }

}  // namespace quindle::platform
