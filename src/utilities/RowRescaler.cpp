/*
 * Rescales bilinearly while source rows arrive one at a time in file order, writing each new row
 * as soon as both of its source rows are held. The constructor fixes the source columns that any
 * new column reads, and the reader fills only those, in the compact order of Columns(). A caller
 * asks NextWanted for the row, takes a slot from Buffer, then calls Deliver. Deliver records the
 * row and lets EmitReady compute and hand on every new row that is now ready. Two slots hold
 * source rows, and Buffer always keeps the one the next new row still needs.
 */
#include "utilities/RowRescaler.h"

#include <algorithm>

#include "bmp/BmpLayout.h"

namespace quindle {
namespace {

std::int32_t Clamp(std::int32_t index, std::int32_t side) { return std::clamp(index, 0, side - 1); }

// The column is always in `columns_`, since the constructor puts every column it looks up there,
// so the bound gives its exact place.
std::int32_t PlaceOf(const std::vector<std::int32_t>& columns, std::int32_t column) {
  return static_cast<std::int32_t>(std::lower_bound(columns.begin(), columns.end(), column) -
                                   columns.begin());
}

}  // namespace

RowRescaler::RowRescaler(std::int32_t oldWidth, std::int32_t oldHeight, RescaledSize size,
                         bool bottomUp, RescaledRows& out)
    : oldHeight_(oldHeight), size_(size), bottomUp_(bottomUp), out_(out),
      newRow_(static_cast<std::size_t>(RowStride(size.width, 24)), 0),
      next_(bottomUp ? size.height - 1 : 0) {
  // A new column reads its sample's column and the next one, clamped to the
  // grid as the whole-grid rescale reads them.
  const auto count = static_cast<std::size_t>(size.width - 1);
  xSamples_.reserve(count);
  columns_.reserve(2 * count + 1);
  // E.g. old width 10, new width 3: new column 0 reads columns 0 and 1, and column 1 sits at 4.5
  // and reads 4 and 5. With the last column 9 added, `columns_` is {0, 1, 4, 5, 9}, `left_` is {0,
  // 2}, `right_` is {1, 3} and `lastColumn_` is 4.
  for (std::int32_t i = 0; i + 1 < size.width; ++i) {
    const Sample x = SampleAt(i, oldWidth, size.width);
    xSamples_.push_back(x);
    // The clamp matters for a one-column source, where index + 1 would be 1.
    columns_.push_back(Clamp(x.index, oldWidth));
    columns_.push_back(Clamp(x.index + 1, oldWidth));
  }
  columns_.push_back(oldWidth - 1);
  std::sort(columns_.begin(), columns_.end());
  // Sorted and free of duplicates, as the lower_bound in PlaceOf needs.
  columns_.erase(std::unique(columns_.begin(), columns_.end()), columns_.end());
  columns_.shrink_to_fit();
  left_.reserve(count);
  right_.reserve(count);
  for (const Sample& x : xSamples_) {
    left_.push_back(PlaceOf(columns_, Clamp(x.index, oldWidth)));
    right_.push_back(PlaceOf(columns_, Clamp(x.index + 1, oldWidth)));
  }
  lastColumn_ = PlaceOf(columns_, oldWidth - 1);
}

RowRescaler::Needs RowRescaler::NeedsOf(std::int32_t y) const {
  // The last new row reads the last source row only.
  if (y == size_.height - 1) return {oldHeight_ - 1, oldHeight_ - 1};
  // E.g. old height 3, new height 5: new rows 0 and 1 read source rows 0 and 1, rows 2 and 3 read
  // rows 1 and 2, and row 4 reads row 2 alone.
  const std::int32_t upper = Clamp(SampleAt(y, oldHeight_, size_.height).index, oldHeight_);
  return {upper, Clamp(upper + 1, oldHeight_)};
}

const std::vector<ColorQuad>* RowRescaler::Held(std::int32_t row) const {
  for (std::size_t k = 0; k < 2; ++k) {
    if (heldRow_[k] == row) return &rows_[k];
  }
  return nullptr;
}

std::optional<std::int32_t> RowRescaler::NextWanted() const {
  if (Done()) return std::nullopt;
  const Needs needs = NeedsOf(next_);
  // A bottom-up file sends the higher row index first, so the lower row is asked for before the
  // upper one.
  const std::int32_t first = bottomUp_ ? needs.lower : needs.upper;
  const std::int32_t second = bottomUp_ ? needs.upper : needs.lower;
  if (Held(first) == nullptr) return first;
  if (Held(second) == nullptr) return second;
  return std::nullopt;  // not reached: EmitReady gives out a row once both are held
}

ColorQuad* RowRescaler::Buffer() {
  const Needs needs = NeedsOf(next_);
  // If slot 0 holds a row the next new row needs, slot 1 is filled and slot 0 is kept; otherwise
  // slot 0 holds a stale row and is overwritten. Both slots never hold needed rows here, because
  // EmitReady would already have used them.
  filling_ = heldRow_[0] == needs.upper || heldRow_[0] == needs.lower ? 1 : 0;
  // Sized to the compact column list, not to the source width.
  rows_[filling_].resize(columns_.size());
  return rows_[filling_].data();
}

bool RowRescaler::Deliver() {
  // Asked again before heldRow_ changes, so it still names the row the reader just filled.
  const std::optional<std::int32_t> row = NextWanted();
  if (!row) return false;
  heldRow_[filling_] = *row;
  return EmitReady();
}

bool RowRescaler::EmitReady() {
  while (!Done()) {
    const Needs needs = NeedsOf(next_);
    // When the grid grows, one delivered row may complete several new rows, so the loop runs until
    // a needed row is missing.
    if (Held(needs.upper) == nullptr || Held(needs.lower) == nullptr) return true;
    Compute(next_);
    // A false from the sink stops the rescale and is passed back to the caller of Deliver.
    if (!out_.Row(next_, newRow_)) return false;
    next_ += bottomUp_ ? -1 : 1;
  }
  return true;
}

void RowRescaler::Compute(std::int32_t y) {
  const Needs needs = NeedsOf(y);
  const std::vector<ColorQuad>& upper = *Held(needs.upper);
  const std::vector<ColorQuad>& lower = *Held(needs.lower);
  const bool lastRow = y == size_.height - 1;
  // The last new row holds the same source row as upper and lower, so its vertical fraction is
  // zero.
  const double fy = lastRow ? 0.0 : SampleAt(y, oldHeight_, size_.height).fraction;
  // Only three bytes per pixel are written; the padding of `newRow_` keeps the zeros it was made
  // with.
  std::uint8_t* out = newRow_.data();
  const auto put = [&out](ColorQuad pixel) {
    *out++ = pixel.blue;
    *out++ = pixel.green;
    *out++ = pixel.red;
  };
  for (std::size_t i = 0; i < xSamples_.size(); ++i) {
    const auto left = static_cast<std::size_t>(left_[i]);
    const auto right = static_cast<std::size_t>(right_[i]);
    const double fx = xSamples_[i].fraction;
    put(lastRow ? Between(upper[left], upper[right], fx)
                : Interior(upper[left], upper[right], lower[left], lower[right], fx, fy));
  }
  const auto last = static_cast<std::size_t>(lastColumn_);
  put(lastRow ? upper[last] : Between(upper[last], lower[last], fy));
}

}  // namespace quindle
