#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <system_error>

#include "files/ByteSink.h"
#include "files/FileStream.h"
#include "files/PlatformFiles.h"

namespace quindle {

// The output of one save. The target is opened as "wb" would open it: links
// are followed by the kernel, with its protections, and a target that may
// not be written is refused. Its bytes reach it only on Commit:
//
// - a FIFO, device or terminal is written into directly, and Commit means
//   every byte was accepted;
// - a regular file is written beside the target and renamed over it, so the
//   target is either untouched or completely replaced, keeping its mode,
//   owner and group (a new file gets what creating it directly gives);
// - where a rename would split, re-own or orphan the target (more hard
//   links, an owner the process may not give, a folder it may not write, a
//   mount point, a file reached through a descriptor such as /dev/stdout),
//   the complete output is staged in an unnamed file and then copied into
//   the target. Its space is reserved first, so a full disk fails before any
//   byte changes (where the file system can reserve); a failure after the
//   first byte changed leaves the target partly rewritten, and Error() then
//   says so (IsPartlyRewritten).
//
// Until Commit, whatever was created is removed when the object goes away.
class ReplacingFile {
 public:
  explicit ReplacingFile(const char* targetPath);
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();

  // Null when the target could not be opened or the output not created.
  std::FILE* Stream() const { return stream_.get(); }

  // Allocates the `length` bytes the output is expected to hold, before the
  // first is written; a hint that never fails the save.
  void Reserve(std::uint64_t length) noexcept;

  // Flushes the stream and puts its bytes in place; false with Error() set
  // when any step fails.
  bool Commit();

  // The system's reason for the last failure.
  std::error_code Error() const { return error_; }

 private:
  void Discard() noexcept;

  FileStream stream_;
  platform::PendingOutput output_;
  std::error_code error_;
};

// One save through a ReplacingFile at `outputPath`: space for `length` bytes
// is reserved when it is known, `write` fills the sink (false: it failed, said
// why itself, and nothing is put in place), then `beforeCommit` runs and the
// output takes the target's place. The reason when the output could not be
// opened or put in place; none otherwise, also when `write` failed.
template <typename Write>
std::error_code SaveReplacing(const char* outputPath, std::optional<std::uint64_t> length,
                              Write write, const std::function<void()>& beforeCommit) {
  ReplacingFile output(outputPath);
  if (output.Stream() == nullptr) return output.Error();
  if (length) output.Reserve(*length);
  FileSink sink(output.Stream());
  if (!write(static_cast<ByteSink&>(sink))) return {};
  if (beforeCommit) beforeCommit();
  return output.Commit() ? std::error_code() : output.Error();
}

// Removes every temporary file that a ReplacingFile of this process has
// created and not yet committed or discarded, for a process that is about to
// end on a signal. Async-signal-safe: it only walks a fixed table and unlinks.
// The targets are left as they are.
void RemoveTemporariesInFlight() noexcept;

}  // namespace quindle
