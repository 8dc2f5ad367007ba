#include "PeekedInput.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>

#include "files/PlatformFiles.h"
#include "jobs/HeaderReport.h"

namespace quindle::tool {

// What the thread feeding the pipe shares with the stream's owner. The thread
// is left to run when the owner goes: it may wait on a pipe or the console
// that never ends, and the process ending ends it.
struct PeekedInput::Pump {
  std::mutex mutex;
  std::error_code readError;
};

namespace {

bool WriteAll(int descriptor, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const int wrote =
        _write(descriptor, data, static_cast<unsigned int>(std::min<std::size_t>(size, 1 << 20)));
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

PeekedInput::PeekedInput(int descriptor) : firstBytes_(ReadFirstBytes(descriptor, readError_)) {
  // A file on disk (a named input, or standard input redirected from one) is
  // stepped back over the bytes peeked and read directly.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (GetFileType(handle) == FILE_TYPE_DISK && !readError_ &&
      _lseeki64(descriptor, -static_cast<long long>(firstBytes_.size()), SEEK_CUR) >= 0) {
    const int own = _dup(descriptor);
    if (own >= 0) {
      stream_.reset(_fdopen(own, "rb"));
      if (!stream_) _close(own);
    }
    return;
  }
  int ends[2];
  if (_pipe(ends, 1 << 16, _O_BINARY | _O_NOINHERIT) != 0) return;
  stream_.reset(_fdopen(ends[0], "rb"));
  if (!stream_) {
    _close(ends[0]);
    _close(ends[1]);
    return;
  }
  pump_ = std::make_shared<Pump>();
  // A read error met while peeking ends the pipe after the bytes peeked; the
  // owner reports it as ReadError.
  const bool more = !readError_;
  std::thread([pump = pump_, first = firstBytes_, descriptor, writeEnd = ends[1], more] {
    bool open = WriteAll(writeEnd, first.data(), first.size());
    std::vector<std::uint8_t> buffer(1 << 16);
    while (open && more) {
      std::error_code error;
      const std::size_t got = platform::ReadUpTo(descriptor, buffer.data(), buffer.size(), error);
      open = WriteAll(writeEnd, buffer.data(), got);
      if (error) {
        const std::lock_guard lock(pump->mutex);
        pump->readError = error;
      }
      // Fewer bytes than asked for: the end of the input, or a failure.
      if (error || got < buffer.size()) break;
    }
    _close(writeEnd);
  }).detach();
}

std::error_code PeekedInput::ReadError() const {
  if (readError_ || !pump_) return readError_;
  const std::lock_guard lock(pump_->mutex);
  return pump_->readError;
}

}  // namespace quindle::tool
