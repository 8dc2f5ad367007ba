#include "files/CallbackStreams.h"

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

#include <cerrno>
#include <cstdint>

namespace quindle {
namespace {

// A callback written in C++ may throw; the exception must not unwind through
// the C frames between it and this library. It counts as the callback's
// failure. A thread's cancellation unwinds on as it must.
template <typename Call>
auto Guarded(Call call, decltype(call()) failure) -> decltype(call()) {
  try {
    return call();
#if defined(__GLIBCXX__)
  } catch (abi::__forced_unwind&) {
    throw;
#endif
  } catch (...) {
    return failure;
  }
}

}  // namespace

std::size_t CallbackSource::ReadSome(void* destination, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(destination);
  std::size_t got = 0;
  while (got < size) {
    const std::ptrdiff_t piece =
        Guarded([&] { return read_(context_, bytes + got, size - got); }, -EIO);
    if (piece == 0) break;
    if (piece < 0 || static_cast<std::size_t>(piece) > size - got) {
      // More than was asked for is a broken callback: its bytes cannot be trusted.
      const int reason = piece < 0 && piece >= -4095 ? static_cast<int>(-piece) : EIO;
      Fail(std::error_code(reason, std::generic_category()));
      break;
    }
    got += static_cast<std::size_t>(piece);
  }
  return got;
}

bool CallbackSink::Write(const void* data, std::size_t size) {
  if (error_) return false;
  if (size == 0) return true;
  const int reason = Guarded([&] { return write_(context_, data, size); }, EIO);
  if (reason == 0) return true;
  error_ = std::error_code(reason > 0 ? reason : EIO, std::generic_category());
  errno = error_.value();
  return false;
}

}  // namespace quindle
