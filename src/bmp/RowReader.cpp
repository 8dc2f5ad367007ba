#include "bmp/RowReader.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <vector>

#include "bmp/BmpLayout.h"
#include "files/FileErrors.h"
#include "files/FileStream.h"
#include "files/UnnamedTemporary.h"
#include "bmp/LittleEndian.h"

namespace quindle {
namespace {

// Past the end of a 16-bit file every word is the last one read.
class LastWord {
 public:
  // Takes the words of a row that arrived (its first `validBytes` bytes),
  // then fills the row's other words with the last word.
  void Complete(std::uint8_t* row, std::int32_t words, std::int64_t validBytes) {
    const auto arrived = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(validBytes / 2, 0, words));
    if (arrived > 0) word_ = LoadLittleEndian16(row + 2 * static_cast<std::size_t>(arrived - 1));
    for (std::int32_t x = arrived; x < words; ++x) {
      StoreLittleEndian16(row + 2 * static_cast<std::size_t>(x), word_);
    }
  }

 private:
  std::uint16_t word_ = 0;
};

// Reads `rows` rows of a block: in one read when they lie side by side, else
// one read per row. Returns the bytes that arrived, counted as if side by side.
std::int64_t ReadBlock(ByteSource& source, const RowPlan& plan, std::uint8_t* block,
                       std::int32_t rows) {
  if (plan.pitch == plan.stride) {
    return static_cast<std::int64_t>(
        source.Read(block, static_cast<std::size_t>(plan.stride * rows)));
  }
  std::int64_t got = 0;
  for (std::int32_t k = 0; k < rows; ++k) {
    const std::size_t row = source.Read(block + plan.pitch * k, static_cast<std::size_t>(plan.stride));
    got += static_cast<std::int64_t>(row);
    if (row < static_cast<std::size_t>(plan.stride)) break;
  }
  return got;
}

void ReadBlocks(ByteSource& source, const RowPlan& plan, RowVisitor& visitor) {
  std::vector<std::uint8_t> buffer(plan.BufferBytes());
  LastWord lastWord;
  for (std::int32_t y = plan.height - 1; y >= 0;) {
    const std::int32_t rows = std::min(plan.rowsPerBlock, y + 1);
    const std::int64_t got = ReadBlock(source, plan, buffer.data(), rows);
    if (source.Error()) return;
    auto complete = static_cast<std::int32_t>(got / plan.stride);
    if (plan.depth == 16) {
      for (std::int32_t k = 0; k < rows; ++k) {
        const std::int64_t valid = k < complete ? plan.stride : got - plan.stride * k;
        lastWord.Complete(buffer.data() + plan.pitch * k, plan.width, valid);
      }
      complete = rows;
    }
    if (complete > 0 &&
        !visitor.Rows(RowPiece{y, complete, 0, plan.width, buffer.data(), plan.pitch, true})) {
      return;
    }
    if (complete < rows) {
      visitor.Missing(y - complete);
      return;
    }
    y -= rows;
  }
}

// A row of a source that cannot tell its size in advance (a pipe) is first
// copied whole into an unnamed temporary file, a budget's worth at a time, so
// that a cut row is never half handed over and memory stays within the
// budget; a complete row is then read back from the copy in runs.
class RowSpool {
 public:
  // False, with the source failed, when no temporary file can be made.
  bool Open(ByteSource& source) {
    errno = 0;
    file_ = OpenUnnamedTemporary();
    if (!file_) source.Fail(TemporaryFailed({errno != 0 ? errno : EIO, std::generic_category()}));
    return file_ != nullptr;
  }

  // Copies the next `bytes` bytes of the source; false when they did not all
  // arrive, or when the copy failed (the source then reports it).
  bool CopyRow(ByteSource& source, std::int64_t bytes, std::vector<std::uint8_t>& scratch) {
    std::rewind(file_.get());
    while (bytes > 0) {
      const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(bytes, static_cast<std::int64_t>(scratch.size())));
      const std::size_t got = source.Read(scratch.data(), piece);
      errno = 0;
      if (std::fwrite(scratch.data(), 1, got, file_.get()) != got) {
        source.Fail(TemporaryFailed({errno != 0 ? errno : EIO, std::generic_category()}));
        return false;
      }
      if (got < piece) return false;
      bytes -= static_cast<std::int64_t>(got);
    }
    // rewind would clear the error of a buffer that fails to reach the disk.
    errno = 0;
    if (std::fflush(file_.get()) != 0) {
      source.Fail(TemporaryFailed({errno != 0 ? errno : EIO, std::generic_category()}));
      return false;
    }
    std::rewind(file_.get());
    copy_.emplace(file_.get());
    return true;
  }

  ByteSource& Copy() { return *copy_; }

 private:
  FileStream file_;
  std::optional<FileSource> copy_;
};

// Whether every byte of the next row is there, known before any of its runs
// is handed over.
bool RowThere(const ByteSource& source, std::int64_t stride) {
  const std::optional<std::uint64_t> remaining = source.Remaining();
  return !remaining || *remaining >= static_cast<std::uint64_t>(stride);
}

// Rows longer than the budget, each in runs of pixels.
void ReadRuns(ByteSource& source, const RowPlan& plan, RowVisitor& visitor) {
  const std::int64_t padding = plan.stride - RowDataBytes(plan.width, plan.depth);
  std::vector<std::uint8_t> buffer(plan.BufferBytes());
  RowSpool spool;
  const bool spooled = plan.depth != 16 && !source.Remaining().has_value();
  if (spooled && !spool.Open(source)) return;
  LastWord lastWord;
  for (std::int32_t y = plan.height - 1; y >= 0; --y) {
    if (plan.depth != 16) {
      const bool rowThere = spooled ? spool.CopyRow(source, plan.stride, buffer)
                                    : RowThere(source, plan.stride);
      if (source.Error()) return;
      if (!rowThere) {
        visitor.Missing(y);
        return;
      }
    }
    ByteSource& runs = spooled ? spool.Copy() : source;
    for (std::int32_t x = 0; x < plan.width;) {
      const std::int32_t count = std::min(plan.runPixels, plan.width - x);
      const bool endsRow = x + count == plan.width;
      const std::int64_t bytes = RowDataBytes(count, plan.depth) + (endsRow ? padding : 0);
      const auto got = static_cast<std::int64_t>(runs.Read(buffer.data(), static_cast<std::size_t>(bytes)));
      if (runs.Error()) {
        source.Fail(runs.Error());
        return;
      }
      if (plan.depth == 16) {
        lastWord.Complete(buffer.data(), count, got);
      } else if (got < bytes) {
        // The file shrank after its size was taken: what was handed over of
        // this row can no longer be taken back.
        source.Fail(std::make_error_code(std::errc::io_error));
        return;
      }
      if (!visitor.Rows(RowPiece{y, 1, x, count, buffer.data(), plan.stride, endsRow})) return;
      x += count;
    }
  }
}

}  // namespace

void ReadRows(ByteSource& source, const RowPlan& plan, RowVisitor& visitor) {
  if (plan.InRuns()) {
    ReadRuns(source, plan, visitor);
  } else {
    ReadBlocks(source, plan, visitor);
  }
}

}  // namespace quindle
