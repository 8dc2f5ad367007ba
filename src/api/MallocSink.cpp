#include "api/MallocSink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quindle::api {

bool MallocSink::Write(const void* data, std::size_t size) {
  if (size > capacity_ - size_) {
    if (size > SIZE_MAX / 2 - size_) {
      errno = ENOMEM;
      return false;
    }
    const std::size_t capacity =
        std::max({std::size_t{4096}, capacity_ * 2, size_ + size, expected_});
    auto* grown = static_cast<unsigned char*>(std::realloc(buffer_.get(), capacity));
    if (grown == nullptr && expected_ > 0) {
      // The expected length was too much at once: grow as the bytes come.
      expected_ = 0;
      return Write(data, size);
    }
    if (grown == nullptr) {
      errno = ENOMEM;
      return false;
    }
    static_cast<void>(buffer_.release());
    buffer_.reset(grown);
    capacity_ = capacity;
  }
  std::memcpy(buffer_.get() + size_, data, size);
  size_ += size;
  return true;
}

MallocBuffer MallocSink::Release(std::size_t& size) {
  size = size_;
  size_ = 0;
  capacity_ = 0;
  return std::move(buffer_);
}

}  // namespace quindle::api
