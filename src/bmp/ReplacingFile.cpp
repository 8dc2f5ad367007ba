/*
 * Writes new contents to a temporary file beside the target and puts it in place only on Commit,
 * so a failed write leaves the target untouched. The constructor resolves and checks the target,
 * then tries fresh names until one is created exclusively; each temporary is registered while it
 * may exist and released once removed or committed. Discard, also run by the destructor, removes
 * an unfinished temporary.
 */
#include "bmp/ReplacingFile.h"

#include <cerrno>
#include <cstdio>
#include "bmp/PlatformFiles.h"
#include "bmp/Temporaries.h"

namespace quindle {
namespace {

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return {};
  // The trailing separator is kept so the name joins directly: "out/a.bmp" gives "out/", and a
  // bare name gives an empty folder.
  return path.substr(0, slash + 1);
}

}  // namespace

ReplacingFile::ReplacingFile(const char* targetPath) {
  if (targetPath == nullptr || *targetPath == '\0') {
    error_ = std::make_error_code(std::errc::no_such_file_or_directory);
    return;
  }
  targetPath_ = platform::ResolvedTarget(targetPath);
  error_ = platform::CheckReplaceable(targetPath_, target_);
  if (error_) {
    return;
  }
  const std::string folder = FolderOf(targetPath_);
  // Up to 64 names are tried, retrying only when a name is taken.
  for (int attempt = 0; attempt < 64 && !stream_; ++attempt) {
    temporaryPath_ = folder + NewTemporaryName();
    // Registered before creation, so the file never exists unregistered.
    temporarySlot_ = RegisterTemporary(platform::WorkingFolder(), temporaryPath_.c_str());
    errno = 0;
    stream_.reset(platform::CreateExclusive(temporaryPath_, target_));
    if (!stream_) {
      const int error = errno;
      // Releasing the slot may change errno, so the creation error is saved and restored.
      ReleaseTemporary(temporarySlot_);
      temporarySlot_ = -1;
      errno = error;
      if (error != EEXIST) break;
    }
  }
  if (!stream_) {
    error_ = platform::LastError();
    // Cleared so Discard removes nothing that was never created.
    temporaryPath_.clear();
  }
}

ReplacingFile::~ReplacingFile() { Discard(); }

// A second call does nothing, as the path is cleared.
void ReplacingFile::Discard() {
  stream_.reset();
  if (!temporaryPath_.empty()) {
    std::remove(temporaryPath_.c_str());
    temporaryPath_.clear();
    ReleaseTemporary(temporarySlot_);
    temporarySlot_ = -1;
  }
}

bool ReplacingFile::Commit() {
  if (!stream_) {
    return false;
  }
  errno = 0;
  // ferror also catches write errors from earlier buffered writes.
  const bool written = std::fflush(stream_.get()) == 0 && std::ferror(stream_.get()) == 0;
  if (!written) error_ = platform::LastError();
  // Released so stream_ no longer owns the stream; fclose runs even after a failed flush.
  const bool closed = std::fclose(stream_.release()) == 0;
  if (written && !closed) error_ = platform::LastError();
  if (written && closed) {
    error_ = platform::ReplaceTarget(temporaryPath_, targetPath_, target_);
  }
  if (!written || !closed || error_) {
    // Removes the temporary; the stream is already closed.
    Discard();
    return false;
  }
  // After the replace the temporary name no longer exists, so it is cleared to keep Discard from
  // removing anything.
  temporaryPath_.clear();
  ReleaseTemporary(temporarySlot_);
  temporarySlot_ = -1;
  return true;
}

}  // namespace quindle
