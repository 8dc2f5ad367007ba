#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "files/PlatformFiles.h"
#include "files/Temporaries.h"

namespace quindle::platform {

struct OutputState {
  std::string target;
  std::string temporary;  // while it exists
  int slot = -1;
  bool targetExists = false;
};

namespace {

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

// Whether the target may be replaced: not a folder, and not read-only when it
// exists, as opening it for writing would require.
std::error_code CheckReplaceable(OutputState& state) {
  const DWORD attributes = ::GetFileAttributesA(state.target.c_str());
  state.targetExists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!state.targetExists) return {};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::make_error_code(std::errc::is_a_directory);
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return std::make_error_code(std::errc::permission_denied);
  }
  return {};
}

FileStream CreateExclusive(const std::string& path) {
  const int descriptor =
      ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (descriptor < 0) return FileStream();
  FileStream stream(::_fdopen(descriptor, "wb"));
  if (!stream) {
    const int error = errno;
    ::_close(descriptor);
    ::remove(path.c_str());
    errno = error;
  }
  return stream;
}

}  // namespace

PendingOutput::PendingOutput() = default;
PendingOutput::~PendingOutput() { Discard(); }

std::error_code PendingOutput::Open(const char* targetPath, FileStream& stream) {
  state_ = std::make_unique<OutputState>();
  OutputState& state = *state_;
  state.target = targetPath;
  if (auto error = CheckReplaceable(state)) return error;
  const std::string folder = FolderOf(state.target);
  for (int attempt = 0; attempt < 64 && !stream; ++attempt) {
    const std::string temporary = folder + NewTemporaryName();
    const int slot = RegisterTemporary(-1, temporary.c_str());
    errno = 0;
    stream = CreateExclusive(temporary);
    if (stream) {
      state.temporary = temporary;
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

std::error_code PendingOutput::Commit(FileStream stream) {
  OutputState& state = *state_;
  errno = 0;
  if (std::fclose(stream.release()) != 0) return LastError();
  // ReplaceFile keeps the replaced file's attributes and security; a new
  // target is simply moved into place.
  const BOOL replaced =
      state.targetExists
          ? ::ReplaceFileA(state.target.c_str(), state.temporary.c_str(), nullptr,
                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
          : ::MoveFileExA(state.temporary.c_str(), state.target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!replaced) {
    return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
  }
  ReleaseTemporary(state.slot);
  state_.reset();
  return {};
}

void PendingOutput::Discard() noexcept {
  if (!state_) return;
  if (!state_->temporary.empty()) {
    ::remove(state_->temporary.c_str());
    ReleaseTemporary(state_->slot);
  }
  state_.reset();
}

std::error_code LastError() {
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

void RemoveTemporaryEntry(int, const char* name) noexcept { ::DeleteFileA(name); }

}  // namespace quindle::platform
