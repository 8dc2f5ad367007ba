#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <system_error>

namespace quindle {

// Where the reader takes a file's bytes from, strictly in order. A read comes
// back short only at the end of the data or on an error; the two are told
// apart, because a file cut short is still loaded and an error is not.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Reads up to `size` bytes; returns how many arrived. Once a read has come
  // back short, every further read returns 0.
  std::size_t Read(void* destination, std::size_t size);
  // Reads exactly `size` bytes; false when fewer arrived.
  bool ReadAll(void* destination, std::size_t size) { return Read(destination, size) == size; }
  // Reads and discards up to byteCount bytes in bounded pieces.
  bool Skip(std::uint64_t byteCount);

  bool Ended() const { return ended_; }
  // The bytes read (and skipped) so far.
  std::uint64_t Consumed() const { return consumed_; }
  // The system's reason when a read failed for another reason than the end.
  std::error_code Error() const { return error_; }
  // The bytes left before the end when the source knows it in advance.
  virtual std::optional<std::uint64_t> Remaining() const { return std::nullopt; }
  // Records a failure that leaves the bytes read so far unusable.
  void Fail(std::error_code error) { error_ = error; }

 protected:
  // Reads up to `size` bytes; fewer only at the end or on an error, which it
  // reports through Fail.
  virtual std::size_t ReadSome(void* destination, std::size_t size) = 0;

 private:
  bool ended_ = false;
  std::uint64_t consumed_ = 0;
  std::error_code error_;
};

// The bytes of an open stream, from its current position; the stream stays
// the caller's. A regular file tells how many bytes are left, asked anew
// each time, so a file that grows while it is read is followed.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(std::FILE* stream);
  std::optional<std::uint64_t> Remaining() const override;

 private:
  std::size_t ReadSome(void* destination, std::size_t size) override;

  std::FILE* stream_;
  std::optional<std::uint64_t> start_;  // where reading began, in a regular file
  std::uint64_t consumed_ = 0;
};

// Bytes held in memory, for tests, fuzz targets and benchmarks.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::optional<std::uint64_t> Remaining() const override { return bytes_.size() - position_; }

 private:
  std::size_t ReadSome(void* destination, std::size_t size) override;

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace quindle
