#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

#include "files/ByteSink.h"

namespace quindle::api {

struct FreeDeleter {
  void operator()(unsigned char* data) const noexcept { std::free(data); }
};
using MallocBuffer = std::unique_ptr<unsigned char, FreeDeleter>;

// Collects the bytes in a buffer of the C heap, which the caller frees with
// the library's own function. Growing a large block by realloc moves pages,
// not bytes.
class MallocSink final : public ByteSink {
 public:
  // The length the output will about have, when known: the first write
  // makes room for all of it, where a buffer grown step by step is copied
  // at every step wherever realloc cannot remap pages (WebAssembly). Nothing
  // is allocated before the first write, so an input refused costs nothing.
  void Expect(std::size_t size) { expected_ = size; }
  bool Write(const void* data, std::size_t size) override;
  // Hands the buffer over; the sink is empty afterwards.
  MallocBuffer Release(std::size_t& size);

 private:
  MallocBuffer buffer_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t expected_ = 0;
};

}  // namespace quindle::api
