#include "api/MallocSink.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quindle::api {
namespace {

// A large result fills fresh pages: in huge pages, where the system offers
// them for the asking, that takes half the time of faulting in 4 KiB pages.
// A hint on the whole pages of [bytes, bytes + size); failure is harmless.
// Only above 32 MiB, which glibc's malloc serves with a mapping of its own,
// unmapped when freed: the hint never outlives the buffer on the heap.
void AskForHugePages(unsigned char* bytes, std::size_t size) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t kLeast = (std::size_t{32} << 20) + 1;
  const long page = ::sysconf(_SC_PAGESIZE);
  if (size < kLeast || page <= 0) return;
  const auto unit = static_cast<std::uintptr_t>(page);
  const auto first = (reinterpret_cast<std::uintptr_t>(bytes) + unit - 1) / unit * unit;
  const auto end = (reinterpret_cast<std::uintptr_t>(bytes) + size) / unit * unit;
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)bytes;
  (void)size;
#endif
}

}  // namespace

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
    AskForHugePages(grown + size_, capacity - size_);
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
