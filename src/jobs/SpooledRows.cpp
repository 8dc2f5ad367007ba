/*
 * Keeps new rows at offset stride times y in an unnamed temporary file, so Row can take them in
 * any order and Read can fetch them in another. Open must succeed first; the first failure is kept
 * in error_, and every later Row or Read then returns false.
 */
#include "jobs/SpooledRows.h"

#include <cerrno>
#include <cstdio>

#include "files/FileErrors.h"
#include "files/UnnamedTemporary.h"

namespace quindle {

bool SpooledRows::Open() {
  // Cleared so that Failed can tell a reason set by this open from a stale one.
  errno = 0;
  file_ = OpenUnnamedTemporary();
  return file_ != nullptr || Failed();
}

bool SpooledRows::Failed() {
  // Only the first failure is recorded; a failure that left errno at 0 is reported as EIO.
  if (!error_) error_ = TemporaryFailed({errno != 0 ? errno : EIO, std::generic_category()});
  return false;
}

// Offsets stay below 2^31: a grid within the pixel limit has at most 2^30
// bytes of 24-bit rows.
bool SpooledRows::Seek(std::int32_t y) {
  errno = 0;
  const auto offset = static_cast<long>(stride_ * static_cast<std::size_t>(y));
  return std::fseek(file_.get(), offset, SEEK_SET) == 0 || Failed();
}

bool SpooledRows::Row(std::int32_t y, std::span<const std::uint8_t> bytes) {
  if (error_ || !Seek(y)) return false;
  return std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) == bytes.size() || Failed();
}

bool SpooledRows::Read(std::int32_t y, std::span<std::uint8_t> bytes) {
  if (error_ || !Seek(y)) return false;
  return std::fread(bytes.data(), 1, bytes.size(), file_.get()) == bytes.size() || Failed();
}

}  // namespace quindle
