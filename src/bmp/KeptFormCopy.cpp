#include "bmp/KeptFormCopy.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "bmp/BmpLayout.h"

namespace quindle {
namespace {

// Bytes held at once, as the module's streamed job holds; a small file that
// says its size gets a buffer of that size, but never less than this.
constexpr std::int64_t kBufferBytes = std::int64_t{1} << 20;
constexpr std::int64_t kLeastBufferBytes = 4096;

std::int64_t BufferBytesFor(const ByteSource& source) {
  const std::optional<std::uint64_t> left = source.Remaining();
  if (!left || *left >= static_cast<std::uint64_t>(kBufferBytes)) return kBufferBytes;
  return std::max(static_cast<std::int64_t>(*left), kLeastBufferBytes);
}

class Copier {
 public:
  Copier(ByteSource& source, ByteSink& sink)
      : source_(source), sink_(sink), buffer_(static_cast<std::size_t>(BufferBytesFor(source))) {}

  std::int64_t Capacity() const { return static_cast<std::int64_t>(buffer_.size()); }

  std::uint8_t* Buffer() { return buffer_.data(); }

  // Reads up to `size` bytes (at most the buffer) into the buffer.
  std::size_t Read(std::int64_t size) {
    return source_.Read(buffer_.data(), static_cast<std::size_t>(size));
  }

  void Write(const std::uint8_t* bytes, std::size_t size) {
    written_ = written_ && (size == 0 || sink_.Write(bytes, size));
  }

  // Copies `size` bytes as they are; false when the source ends first.
  bool CopyVerbatim(std::int64_t size) {
    while (size > 0 && written_) {
      const std::int64_t want = std::min(size, Capacity());
      const std::size_t got = Read(want);
      Write(buffer_.data(), got);
      if (static_cast<std::int64_t>(got) < want) return false;
      size -= want;
    }
    return true;
  }

  // Copies everything left.
  void CopyRest() {
    while (written_ && !source_.Ended()) {
      Write(buffer_.data(), Read(Capacity()));
    }
  }

  bool Written() const { return written_; }

 private:
  ByteSource& source_;
  ByteSink& sink_;
  std::vector<std::uint8_t> buffer_;
  bool written_ = true;
};

// Uncompressed rows, in whatever order they are stored.
class PlainRows {
 public:
  PlainRows(const BmpForm& form, const PixelValueMap& map, std::int64_t capacity)
      : map_(map),
        capacity_(capacity),
        stride_(form.Stride()),
        indexed_(form.Indexed()),
        pixelBytes_(std::max(form.depth / 8, 1)),
        fullBytes_(std::int64_t{form.width} * form.depth / 8),
        partialFields_(static_cast<std::int32_t>(std::int64_t{form.width} * form.depth % 8 / form.depth)) {}

  // Maps the whole pixels of `size` bytes that start `position` bytes into a
  // row.
  void Map(std::uint8_t* bytes, std::int64_t size, std::int64_t position) const {
    while (size > 0) {
      const std::int64_t take = std::min(size, stride_ - position);
      if (position < fullBytes_) {
        const std::int64_t end = std::min(position + take, fullBytes_);
        if (indexed_) {
          map_.MapPackedBytes(bytes, static_cast<std::size_t>(end - position));
        } else {
          map_.MapPixels(bytes, static_cast<std::size_t>((end - position) / pixelBytes_));
        }
      }
      if (partialFields_ > 0 && position <= fullBytes_ && fullBytes_ < position + take) {
        std::uint8_t& last = bytes[fullBytes_ - position];
        last = map_.MapLeadingFields(last, partialFields_);
      }
      bytes += take;
      size -= take;
      position = (position + take) % stride_;
    }
  }

  std::int64_t Stride() const { return stride_; }
  // Bytes read at once within a row too long for the buffer: whole pixels.
  std::int64_t PieceBytes() const { return capacity_ / pixelBytes_ * pixelBytes_; }

 private:
  const PixelValueMap& map_;
  std::int64_t capacity_;
  std::int64_t stride_;
  bool indexed_;
  std::int64_t pixelBytes_;
  std::int64_t fullBytes_;      // bytes filled with pixels
  std::int32_t partialFields_;  // pixels in the byte after them
};

void CopyPlain(const BmpForm& form, const PixelValueMap& map, Copier& copier,
               KeptFormCopyResult& result) {
  const PlainRows rows(form, map, copier.Capacity());
  const std::int64_t stride = rows.Stride();
  const std::int64_t rowsPerRead = copier.Capacity() / stride;
  std::int64_t done = 0;
  std::int64_t position = 0;
  while (done < form.height && copier.Written()) {
    const std::int64_t want = rowsPerRead > 0
                                  ? std::min<std::int64_t>(form.height - done, rowsPerRead) * stride
                                  : std::min(rows.PieceBytes(), stride - position);
    const auto got = static_cast<std::int64_t>(copier.Read(want));
    rows.Map(copier.Buffer(), got, position);
    copier.Write(copier.Buffer(), static_cast<std::size_t>(got));
    done += (position + got) / stride;
    position = (position + got) % stride;
    if (got < want) {
      result.cutShort = true;
      break;
    }
  }
  result.rowsPresent = done;
  if (!result.cutShort) copier.CopyRest();
}

// Walks a run-length stream byte by byte, mapping the pixel values of encoded
// and absolute runs and leaving every code, count, delta and pad as it is.
class RunLengthWalk {
 public:
  RunLengthWalk(const PixelValueMap& map, bool fourBit) : map_(map), fourBit_(fourBit) {}

  // Maps the values among the next `size` bytes of the stream; bytes after
  // its end of bitmap are left as they are.
  void Walk(std::uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      std::uint8_t& byte = bytes[i];
      switch (state_) {
        case State::Count:
          count_ = byte;
          state_ = byte == 0 ? State::Escape : State::Value;
          break;
        case State::Value:
          byte = fourBit_ ? map_.MapLeadingFields(byte, std::min(count_, 2)) : map_.Index(byte);
          state_ = State::Count;
          break;
        case State::Escape:
          if (byte == 0) {
            ++rowsEnded_;
            state_ = State::Count;
          } else if (byte == 1) {
            ended_ = true;
            return;
          } else if (byte == 2) {
            state_ = State::DeltaX;
          } else {
            left_ = byte;  // pixels of the absolute run
            const std::int32_t bytesOfRun = fourBit_ ? (byte + 1) / 2 : byte;
            padding_ = bytesOfRun % 2;
            state_ = State::Absolute;
          }
          break;
        case State::DeltaX:
          state_ = State::DeltaY;
          break;
        case State::DeltaY:
          rowsEnded_ += byte;
          state_ = State::Count;
          break;
        case State::Absolute:
          if (fourBit_) {
            byte = map_.MapLeadingFields(byte, std::min(left_, 2));
            left_ -= std::min(left_, 2);
          } else {
            byte = map_.Index(byte);
            --left_;
          }
          if (left_ == 0) state_ = padding_ > 0 ? State::Padding : State::Count;
          break;
        case State::Padding:
          state_ = State::Count;
          break;
      }
    }
  }

  bool Ended() const { return ended_; }
  std::int64_t RowsEnded() const { return rowsEnded_; }

 private:
  enum class State { Count, Value, Escape, DeltaX, DeltaY, Absolute, Padding };

  const PixelValueMap& map_;
  bool fourBit_;
  State state_ = State::Count;
  std::int32_t count_ = 0;
  std::int32_t left_ = 0;
  std::int32_t padding_ = 0;
  std::int64_t rowsEnded_ = 0;
  bool ended_ = false;
};

void CopyRunLength(const BmpForm& form, const PixelValueMap& map, Copier& copier,
                   KeptFormCopyResult& result) {
  RunLengthWalk walk(map, form.encoding == PixelEncoding::Rle4);
  // The stream ends where an embedded profile starts, if not before: the
  // profile is never read as pixels, also when the stream's end would lie
  // past it.
  std::int64_t left = form.profileStart > 0 ? form.profileStart - form.PixelStart()
                                            : std::int64_t{-1};
  while (!walk.Ended() && left != 0 && copier.Written()) {
    const std::int64_t want = left < 0 ? copier.Capacity() : std::min(left, copier.Capacity());
    const std::size_t got = copier.Read(want);
    walk.Walk(copier.Buffer(), got);
    copier.Write(copier.Buffer(), got);
    if (left > 0) left -= static_cast<std::int64_t>(got);
    if (static_cast<std::int64_t>(got) < want) break;
  }
  result.cutShort = !walk.Ended();
  result.rowsPresent = walk.Ended() ? form.height : std::min<std::int64_t>(walk.RowsEnded(), form.height);
  copier.CopyRest();
}

}  // namespace

KeptFormCopyResult CopyKeptForm(const BmpForm& form, const PixelValueMap& map,
                                std::span<const std::uint8_t> consumed, ByteSource& source,
                                ByteSink& sink) {
  KeptFormCopyResult result;
  result.rowsDeclared = form.height;
  Copier copier(source, sink);
  copier.Write(consumed.data(), consumed.size());
  if (!copier.CopyVerbatim(form.PixelStart() - static_cast<std::int64_t>(consumed.size()))) {
    result.cutShort = true;
  } else if (form.RunLength()) {
    CopyRunLength(form, map, copier, result);
  } else {
    CopyPlain(form, map, copier, result);
  }
  result.written = copier.Written();
  return result;
}

}  // namespace quindle
