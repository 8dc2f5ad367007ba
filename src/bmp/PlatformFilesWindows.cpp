/*
 * Windows side of replacing a file: paths are used as given, a folder or read-only attribute
 * refuses the target, the temporary is created exclusively, and an existing target is swapped with
 * ReplaceFileA while a new one is moved into place with MoveFileExA. Errors from the swap come
 * from GetLastError in the system category, not from errno.
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "bmp/PlatformFiles.h"

namespace quindle::platform {

std::error_code LastError() {
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

// No link resolution; the path is used unchanged.
std::string ResolvedTarget(const char* path) { return path; }

std::error_code CheckReplaceable(const std::string& target, TargetState& state) {
  const DWORD attributes = ::GetFileAttributesA(target.c_str());
  // Any failure to read attributes counts as no existing target.
  state.exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!state.exists) return {};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::make_error_code(std::errc::is_a_directory);
  }
  // Writability is judged by the read-only attribute alone.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return std::make_error_code(std::errc::permission_denied);
  }
  return {};
}

std::FILE* CreateExclusive(const std::string& path, const TargetState&) {
  // The state is unused here: ReplaceFileA carries the target's attributes over at replacement.
  const int descriptor =
      ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (descriptor < 0) return nullptr;
  std::FILE* stream = ::_fdopen(descriptor, "wb");
  if (stream == nullptr) {
    // Cleanup may overwrite errno, so the _fdopen error is restored for the caller.
    const int error = errno;
    ::_close(descriptor);
    ::remove(path.c_str());
    errno = error;
  }
  return stream;
}

std::error_code ReplaceTarget(const std::string& temporary, const std::string& target,
                              const TargetState& state) {
  // ReplaceFile keeps the replaced file's attributes and security; a new
  // target is simply moved into place.
  const BOOL replaced =
      state.exists
          ? ::ReplaceFileA(target.c_str(), temporary.c_str(), nullptr,
                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
          : ::MoveFileExA(temporary.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  // A failed replace or move leaves the temporary for the caller to remove.
  if (replaced) return {};
  return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
}

// The folder value is unused, since DeleteFileA takes the name alone.
int WorkingFolder() noexcept { return -1; }

void RemoveTemporaryEntry(int, const char* name) noexcept { ::DeleteFileA(name); }

}  // namespace quindle::platform
