#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace quindle {

// Where the writer puts a file's bytes, strictly in order.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // False when not every byte could be written.
  virtual bool Write(const void* data, std::size_t size) = 0;
};

// Writes into an open stream that stays the caller's.
class FileSink final : public ByteSink {
 public:
  explicit FileSink(std::FILE* stream) : stream_(stream) {}
  bool Write(const void* data, std::size_t size) override {
    return std::fwrite(data, 1, size, stream_) == size;
  }

 private:
  std::FILE* stream_;
};

// Collects the bytes in memory, for tests, fuzz targets and benchmarks.
class MemorySink final : public ByteSink {
 public:
  bool Write(const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + size);
    return true;
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  void Clear() { bytes_.clear(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace quindle
