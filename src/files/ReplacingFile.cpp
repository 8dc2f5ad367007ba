/*
 * Wraps PendingOutput around one stream: the constructor opens it, and Commit flushes it and hands
 * the stream over. A failed Open or Commit discards the stream and whatever PendingOutput created,
 * and keeps the reason in error_.
 */
#include "files/ReplacingFile.h"

#include <cerrno>
#include <utility>

namespace quindle {

ReplacingFile::ReplacingFile(const char* targetPath) {
  if (targetPath == nullptr || *targetPath == '\0') {
    error_ = std::make_error_code(std::errc::no_such_file_or_directory);
    return;
  }
  error_ = output_.Open(targetPath, stream_);
  if (error_) Discard();
}

ReplacingFile::~ReplacingFile() { Discard(); }

void ReplacingFile::Discard() noexcept {
  stream_.reset();
  output_.Discard();
}

void ReplacingFile::Reserve(std::uint64_t length) noexcept {
  if (stream_) output_.Reserve(stream_.get(), length);
}

bool ReplacingFile::Commit() {
  if (!stream_) {
    // A constructor failure keeps its own reason; otherwise Commit without a stream reports a bad
    // descriptor.
    if (!error_) error_ = std::make_error_code(std::errc::bad_file_descriptor);
    return false;
  }
  errno = 0;
  // ferror also catches a write that failed before this flush.
  if (std::fflush(stream_.get()) != 0 || std::ferror(stream_.get()) != 0) {
    error_ = platform::LastError();
    Discard();
    return false;
  }
  error_ = output_.Commit(std::move(stream_));
  if (error_) {
    Discard();
    return false;
  }
  return true;
}

}  // namespace quindle
