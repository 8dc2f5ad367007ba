#pragma once

#include <cstddef>
#include <system_error>

#include "files/ByteSink.h"
#include "files/ByteSource.h"

namespace quindle {

// Reads up to `size` bytes: how many arrived, 0 at the end, or a negated
// errno value on failure. A caller's function (a language's file object, a
// socket), so it is trusted for nothing but its return value.
using ReadCallback = std::ptrdiff_t (*)(void* context, void* buffer, std::size_t size);
// Writes all `size` bytes: 0, or an errno value on failure.
using WriteCallback = int (*)(void* context, const void* data, std::size_t size);

// The bytes a read callback gives; short pieces are asked again until the end.
class CallbackSource final : public ByteSource {
 public:
  CallbackSource(ReadCallback read, void* context) : read_(read), context_(context) {}

 private:
  std::size_t ReadSome(void* destination, std::size_t size) override;

  ReadCallback read_;
  void* context_;
};

// Hands every piece to a write callback. On failure it sets errno to the
// callback's reason, where writers look for it as after a stream's failure.
class CallbackSink final : public ByteSink {
 public:
  CallbackSink(WriteCallback write, void* context) : write_(write), context_(context) {}
  bool Write(const void* data, std::size_t size) override;
  std::error_code Error() const { return error_; }

 private:
  WriteCallback write_;
  void* context_;
  std::error_code error_;
};

}  // namespace quindle
