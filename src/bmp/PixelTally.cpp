#include "bmp/PixelTally.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "bmp/BmpLayout.h"
#include "bmp/LittleEndian.h"
#include "bmp/RowPlan.h"
#include "bmp/RowReader.h"
#include "bmp/RunLengthStream.h"
#include "bmp/SixteenBitPixels.h"

namespace quindle {
namespace {

// Bytes of rows held at once, as the brightness job holds them.
constexpr std::int64_t kBudgetBytes = std::int64_t{1} << 20;

// Where a direct-colour channel lies in a pixel value, and its largest value.
struct Field {
  std::uint32_t mask = 0;
  unsigned shift = 0;
  std::uint64_t most = 0;

  std::uint8_t EightBits(std::uint32_t pixel) const {
    return FieldToEightBits((pixel & mask) >> shift, most);
  }
};

Field FieldOf(std::uint32_t mask, unsigned shift) { return {mask, shift, mask >> shift}; }

struct DirectFields {
  Field red;
  Field green;
  Field blue;

  ColorQuad Colour(std::uint32_t pixel) const {
    return ColorQuad{blue.EightBits(pixel), green.EightBits(pixel), red.EightBits(pixel), 0};
  }
};

// Pixels counted as they are stored, turned into colours once at the end:
// whole bytes of packed indices, single indices and 16-bit words are counted
// by value, each value's colour then found once.
class StoredCounts {
 public:
  ChannelHistograms& Colours() { return colours_; }
  std::array<std::uint64_t, 256>& Packed() { return packed_; }
  std::array<std::uint64_t, 256>& Indices() { return indices_; }
  std::vector<std::uint64_t>& Words() {
    if (words_.empty()) words_.assign(std::size_t{1} << 16, 0);
    return words_;
  }

  const ChannelHistograms& Colours() const { return colours_; }
  const std::array<std::uint64_t, 256>& Packed() const { return packed_; }
  const std::array<std::uint64_t, 256>& Indices() const { return indices_; }
  std::span<const std::uint64_t> Words() const { return words_; }

  void Add(const StoredCounts& other) {
    colours_.Add(other.colours_);
    for (std::size_t i = 0; i < 256; ++i) {
      packed_[i] += other.packed_[i];
      indices_[i] += other.indices_[i];
    }
    if (!other.words_.empty()) {
      std::vector<std::uint64_t>& words = Words();
      for (std::size_t i = 0; i < words.size(); ++i) words[i] += other.words_[i];
    }
  }

  void Clear() {
    colours_ = {};
    packed_.fill(0);
    indices_.fill(0);
    std::fill(words_.begin(), words_.end(), 0);
  }

 private:
  ChannelHistograms colours_;
  std::array<std::uint64_t, 256> packed_{};
  std::array<std::uint64_t, 256> indices_{};
  std::vector<std::uint64_t> words_;
};

// Counts the stored pixels of one depth and tells their colours.
class PixelCounter {
 public:
  // `fields` serve depth 16, and depths 24 and 32 unless `byteChannels`
  // says their channels are whole bytes (blue, green, red).
  PixelCounter(std::int32_t depth, std::vector<ColorQuad> palette, DirectFields fields,
               bool byteChannels)
      : depth_(depth), palette_(std::move(palette)), fields_(fields), byteChannels_(byteChannels) {}

  // `count` pixels from `bytes`, which starts a byte.
  void Count(const std::uint8_t* bytes, std::int32_t count, StoredCounts& counts) const {
    switch (depth_) {
      case 16: {
        std::vector<std::uint64_t>& words = counts.Words();
        for (std::int32_t x = 0; x < count; ++x, bytes += 2) ++words[LoadLittleEndian16(bytes)];
        return;
      }
      case 24:
      case 32:
        if (byteChannels_) {
          CountBytes(bytes, count, depth_ / 8, counts.Colours());
        } else {
          for (std::int32_t x = 0; x < count; ++x) counts.Colours().Add(At(bytes, x));
        }
        return;
      case 8:
        for (std::int32_t x = 0; x < count; ++x) ++counts.Indices()[bytes[x]];
        return;
      default: {
        const std::int64_t whole = std::int64_t{count} * depth_ / 8;
        for (std::int64_t i = 0; i < whole; ++i) ++counts.Packed()[bytes[i]];
        for (std::int64_t x = whole * 8 / depth_; x < count; ++x) {
          ++counts.Indices()[IndexAt(bytes, static_cast<std::int32_t>(x))];
        }
      }
    }
  }

  // Pixel x from `bytes`, which starts a byte.
  ColorQuad At(const std::uint8_t* bytes, std::int32_t x) const {
    if (depth_ <= 8) return IndexColour(IndexAt(bytes, x));
    const std::uint8_t* pixel = bytes + std::int64_t{x} * (depth_ / 8);
    if (depth_ == 16) return fields_.Colour(LoadLittleEndian16(pixel));
    if (byteChannels_) return ColorQuad{pixel[0], pixel[1], pixel[2], 0};
    std::uint32_t value = pixel[0] | std::uint32_t{pixel[1]} << 8 | std::uint32_t{pixel[2]} << 16;
    if (depth_ == 32) value |= std::uint32_t{pixel[3]} << 24;
    return fields_.Colour(value);
  }

  // An entry the palette does not hold is white, as readers have it.
  ColorQuad IndexColour(std::uint32_t index) const {
    return index < palette_.size() ? palette_[index] : kWhite;
  }

  void Finish(const StoredCounts& counts, ChannelHistograms& histograms) const {
    histograms.Add(counts.Colours());
    std::array<std::uint64_t, 256> indices = counts.Indices();
    if (depth_ < 8) {
      const unsigned fieldMask = (1u << depth_) - 1u;
      for (unsigned byte = 0; byte < 256; ++byte) {
        for (std::int32_t shift = 8 - depth_; shift >= 0; shift -= depth_) {
          indices[(byte >> shift) & fieldMask] += counts.Packed()[byte];
        }
      }
    }
    for (std::uint32_t index = 0; index < 256; ++index) {
      if (indices[index] != 0) histograms.Add(IndexColour(index), indices[index]);
    }
    const std::span<const std::uint64_t> words = counts.Words();
    for (std::size_t word = 0; word < words.size(); ++word) {
      if (words[word] != 0) {
        histograms.Add(fields_.Colour(static_cast<std::uint32_t>(word)), words[word]);
      }
    }
  }

 private:
  std::uint32_t IndexAt(const std::uint8_t* bytes, std::int32_t x) const {
    const std::int64_t bit = std::int64_t{x} * depth_;
    const auto shift = static_cast<unsigned>(8 - depth_ - bit % 8);
    return (bytes[bit / 8] >> shift) & ((1u << depth_) - 1u);
  }

  // Two sets of bins taken in turn: neighbouring pixels are often equal, and
  // one set would make each count wait for the one before.
  static void CountBytes(const std::uint8_t* bytes, std::int32_t count, std::int32_t step,
                         ChannelHistograms& histograms) {
    ChannelHistograms::Bins& blue = histograms.Of(Channel::Blue);
    ChannelHistograms::Bins& green = histograms.Of(Channel::Green);
    ChannelHistograms::Bins& red = histograms.Of(Channel::Red);
    std::array<std::array<std::uint32_t, 256>, 3> other{};
    std::int32_t x = 0;
    for (; x + 1 < count; x += 2, bytes += 2 * step) {
      ++blue[bytes[0]];
      ++green[bytes[1]];
      ++red[bytes[2]];
      ++other[0][bytes[step]];
      ++other[1][bytes[step + 1]];
      ++other[2][bytes[step + 2]];
    }
    if (x < count) {
      ++blue[bytes[0]];
      ++green[bytes[1]];
      ++red[bytes[2]];
    }
    for (std::size_t level = 0; level < 256; ++level) {
      blue[level] += other[0][level];
      green[level] += other[1][level];
      red[level] += other[2][level];
    }
  }

  std::int32_t depth_;
  std::vector<ColorQuad> palette_;
  DirectFields fields_;
  bool byteChannels_;
};

// The rows the read driver hands over, counted once all their bytes arrived.
class LoadRowTally final : public RowVisitor {
 public:
  LoadRowTally(const RowPlan& plan, const PixelCounter& counter, ByteSource& source,
               std::optional<PixelPoint> point)
      : plan_(plan), counter_(counter), source_(source), rowsStart_(source.Consumed()), point_(point) {}

  bool Rows(const RowPiece& piece) override {
    // At depth 16 rows past the file's end are made of its last word: a row
    // counts only when its own bytes were read.
    const auto arrived = static_cast<std::int64_t>((source_.Consumed() - rowsStart_) /
                                                   static_cast<std::uint64_t>(plan_.stride));
    for (std::int32_t k = 0; k < piece.rows; ++k) {
      const std::int32_t y = piece.bottomY - k;
      const bool whole = plan_.height - 1 - y < arrived;
      const std::uint8_t* row = piece.bytes + piece.pitch * k;
      if (plan_.InRuns()) {
        // A row longer than the budget comes in runs: counted apart until it ends.
        counter_.Count(row, piece.count, pending_);
        Look(row, y, piece, pendingColour_);
        if (piece.endsRow) {
          if (whole) {
            counts_.Add(pending_);
            Commit(pendingColour_);
          }
          pending_.Clear();
          pendingColour_.reset();
        }
      } else if (whole) {
        counter_.Count(row, piece.count, counts_);
        std::optional<ColorQuad> colour;
        Look(row, y, piece, colour);
        Commit(colour);
      }
    }
    return true;
  }

  void Missing(std::int32_t) override {}

  std::int64_t Rows() const { return rows_; }
  const StoredCounts& Counts() const { return counts_; }
  std::optional<ColorQuad> PointColour() const { return colour_; }

 private:
  void Look(const std::uint8_t* row, std::int32_t y, const RowPiece& piece,
            std::optional<ColorQuad>& colour) const {
    if (point_ && point_->y == y && point_->x >= piece.firstX &&
        point_->x - piece.firstX < piece.count) {
      colour = counter_.At(row, point_->x - piece.firstX);
    }
  }

  void Commit(std::optional<ColorQuad> colour) {
    if (colour) colour_ = colour;
    ++rows_;
  }

  const RowPlan& plan_;
  const PixelCounter& counter_;
  ByteSource& source_;
  std::uint64_t rowsStart_;
  std::optional<PixelPoint> point_;
  StoredCounts counts_;
  StoredCounts pending_;
  std::optional<ColorQuad> pendingColour_;
  std::optional<ColorQuad> colour_;
  std::int64_t rows_ = 0;
};

// The stored row a point of the picture lies in.
std::optional<std::int64_t> StoredRowOf(const BmpForm& form, std::optional<PixelPoint> point) {
  if (!point || point->x < 0 || point->x >= form.width || point->y < 0 || point->y >= form.height) {
    return std::nullopt;
  }
  return form.topDown ? point->y : std::int64_t{form.height} - 1 - point->y;
}

// Uncompressed rows in whatever order they are stored; a row counts once all
// its bytes, padding included, arrived.
void TallyPlain(const BmpForm& form, ByteSource& source, const PixelCounter& counter,
                std::optional<PixelPoint> point, StoredCounts& counts, PixelTally& tally) {
  const std::optional<std::int64_t> pointRow = StoredRowOf(form, point);
  const std::int64_t stride = form.Stride();
  // Pixels read at once: whole rows, or whole bytes of whole pixels of a
  // row longer than the budget.
  const std::int64_t pixelBytes = std::max(form.depth / 8, 1);
  const std::int64_t piecePixels =
      std::min<std::int64_t>(form.width, kBudgetBytes / pixelBytes * pixelBytes * 8 / form.depth);
  const bool inPieces = stride > kBudgetBytes;
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(inPieces ? RowDataBytes(piecePixels, form.depth) : stride));
  StoredCounts pending;
  std::int64_t stored = 0;
  for (; stored < form.height; ++stored) {
    StoredCounts& target = inPieces ? pending : counts;
    std::optional<ColorQuad> colour;
    bool whole = true;
    if (!inPieces) {
      whole = source.ReadAll(buffer.data(), static_cast<std::size_t>(stride));
      if (whole) counter.Count(buffer.data(), form.width, target);
      if (whole && pointRow == stored) colour = counter.At(buffer.data(), point->x);
    } else {
      pending.Clear();
      for (std::int64_t x = 0; x < form.width && whole; x += piecePixels) {
        const auto count = static_cast<std::int32_t>(std::min(piecePixels, form.width - x));
        whole = source.ReadAll(buffer.data(), static_cast<std::size_t>(RowDataBytes(count, form.depth)));
        if (!whole) break;
        counter.Count(buffer.data(), count, pending);
        if (pointRow == stored && point->x >= x && point->x - x < count) {
          colour = counter.At(buffer.data(), static_cast<std::int32_t>(point->x - x));
        }
      }
      whole = whole && source.Skip(static_cast<std::uint64_t>(stride - RowDataBytes(form.width, form.depth)));
      if (whole) counts.Add(pending);
    }
    if (!whole) break;
    if (colour) tally.point = colour;
  }
  tally.rowsPresent = stored;
  tally.cutShort = stored < form.height;
}

// Walks a run-length stream as DecodeForm expands it: runs clipped at the
// row's end, rows past the last dropped, a delta skipping anywhere. A row's
// counts are held apart until the stream leaves it, then the pixels it never
// painted are counted as palette entry 0, as the decoded picture has them.
class RunLengthTally {
 public:
  RunLengthTally(const BmpForm& form, const PixelCounter& counter, std::optional<PixelPoint> point,
                 StoredCounts& counts)
      : width_(form.width),
        height_(form.height),
        fourBit_(form.encoding == PixelEncoding::Rle4),
        counter_(counter),
        pointX_(point ? point->x : 0),
        pointRow_(StoredRowOf(form, point)),
        counts_(counts) {}

  // True when the stream said where it ends.
  bool Walk(ByteSource& source) {
    const bool ended = WalkRunLength(source, fourBit_, *this);
    if (ended) Leave(std::max<std::int64_t>(height_ - row_, 0));
    return ended;
  }

  // Rows the stream has left.
  std::int64_t RowsLeft() const { return std::min(row_, height_); }
  std::optional<ColorQuad> PointColour() const { return colour_; }

  void EndOfLine() {
    Leave(1);
    x_ = 0;
  }

  void Delta(std::uint8_t right, std::uint8_t up) {
    x_ += right;
    Leave(up);
  }

  void Put(unsigned index) {
    if (x_ < width_ && row_ < height_) {
      ++pending_[index];
      ++painted_;
      if (row_ == pointRow_ && x_ == pointX_) pointIndex_ = index;
    }
    ++x_;
  }

 private:
  // The stream moves `rows` rows on: the row it was in is complete, and the
  // rows it jumps over are entry 0 throughout.
  void Leave(std::int64_t rows) {
    if (rows == 0) return;
    if (row_ < height_) {
      pending_[0] += static_cast<std::uint64_t>(width_ - painted_);
      for (std::size_t i = 0; i < pending_.size(); ++i) counts_.Indices()[i] += pending_[i];
      if (row_ == pointRow_) colour_ = counter_.IndexColour(pointIndex_);
      const std::int64_t skipped = std::min(rows - 1, height_ - row_ - 1);
      counts_.Indices()[0] += static_cast<std::uint64_t>(skipped * width_);
      if (pointRow_ && *pointRow_ > row_ && *pointRow_ <= row_ + skipped) {
        colour_ = counter_.IndexColour(0);
      }
    }
    row_ += rows;
    pending_.fill(0);
    painted_ = 0;
    pointIndex_ = 0;
  }

  std::int64_t width_;
  std::int64_t height_;
  bool fourBit_;
  const PixelCounter& counter_;
  std::int64_t pointX_;
  std::optional<std::int64_t> pointRow_;
  StoredCounts& counts_;
  std::array<std::uint64_t, 256> pending_{};
  std::int64_t painted_ = 0;
  unsigned pointIndex_ = 0;
  std::optional<ColorQuad> colour_;
  std::int64_t x_ = 0;
  std::int64_t row_ = 0;
};

// At most `limit` bytes of another source: a run-length stream ends where an
// embedded profile starts, if not before, so the profile is never counted as
// pixels. A read error stays the inner source's to report.
class BoundedSource final : public ByteSource {
 public:
  BoundedSource(ByteSource& inner, std::int64_t limit) : inner_(inner), left_(limit) {}

 private:
  std::size_t ReadSome(void* destination, std::size_t size) override {
    const std::size_t want = std::min(size, static_cast<std::size_t>(left_));
    const std::size_t got = inner_.Read(destination, want);
    left_ -= static_cast<std::int64_t>(got);
    return got;
  }

  ByteSource& inner_;
  std::int64_t left_;
};

Field FieldOf(const ChannelField& field) { return FieldOf(field.mask, field.shift); }

bool ByteChannels(const BmpForm& form) {
  return form.red.mask == 0xFF0000u && form.green.mask == 0xFF00u && form.blue.mask == 0xFFu;
}

}  // namespace

void TallyLoadRows(ByteSource& source, const InfoHeader& info, const ColourArea& area,
                   std::optional<PixelPoint> point, PixelTally& tally) {
  const std::int32_t depth = info.biBitCount;
  const WordFields words = SixteenBitDecoder(area.masks).Fields();
  const DirectFields fields{FieldOf(words.redMask, words.redShift),
                            FieldOf(words.greenMask, words.greenShift),
                            FieldOf(words.blueMask, words.blueShift)};
  const PixelCounter counter(depth, area.palette, fields, true);
  const RowPlan plan = PlanRows(info.biWidth, info.biHeight, depth, kBudgetBytes);
  // Held on the heap: its counts are too large for every stack.
  const auto rows = std::make_unique<LoadRowTally>(plan, counter, source, point);
  ReadRows(source, plan, *rows);
  tally.rowsDeclared = plan.height;
  tally.rowsPresent = rows->Rows();
  tally.cutShort = tally.rowsPresent < tally.rowsDeclared;
  tally.point = rows->PointColour();
  counter.Finish(rows->Counts(), tally.histograms);
}

void TallyFormPixels(const BmpForm& form, std::int64_t consumed, ByteSource& source,
                     std::optional<PixelPoint> point, PixelTally& tally) {
  tally.rowsDeclared = form.height;
  const PixelCounter counter(form.depth, form.palette,
                             DirectFields{FieldOf(form.red), FieldOf(form.green), FieldOf(form.blue)},
                             form.depth >= 24 && ByteChannels(form));
  const auto counts = std::make_unique<StoredCounts>();
  if (!source.Skip(static_cast<std::uint64_t>(form.PixelStart() - consumed))) {
    tally.cutShort = true;
  } else if (form.RunLength()) {
    RunLengthTally walk(form, counter, point, *counts);
    BoundedSource beforeProfile(source, form.profileStart - form.PixelStart());
    const bool ended = walk.Walk(form.profileStart > 0 ? beforeProfile : source);
    tally.cutShort = !ended;
    tally.rowsPresent = ended ? form.height : walk.RowsLeft();
    tally.point = walk.PointColour();
  } else {
    TallyPlain(form, source, counter, point, *counts, tally);
  }
  counter.Finish(*counts, tally.histograms);
}

}  // namespace quindle
