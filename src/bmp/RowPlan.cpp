/*
 * Cuts a file's pixel rows into pieces that fit a byte budget.
 */
#include "bmp/RowPlan.h"

#include <algorithm>

#include "bmp/BmpLayout.h"

namespace quindle {
namespace {

constexpr std::int64_t kPageBytes = 4096;
constexpr std::int64_t kCacheLineBytes = 64;

}  // namespace

// The padding is counted once, because a run buffer holds a single row and only its last run
// carries padding; 4 spare bytes follow.
std::size_t RowPlan::BufferBytes() const {
  const std::int64_t padding = stride - RowDataBytes(width, depth);
  const std::int64_t bytes = InRuns() ? RowDataBytes(runPixels, depth) + padding
                                      : pitch * rowsPerBlock;
  return static_cast<std::size_t>(bytes + 4);
}

RowPlan PlanRows(std::int32_t width, std::int32_t height, std::int32_t depth,
                 std::int64_t budgetBytes, bool skewPageRows) {
  RowPlan plan;
  plan.width = width;
  plan.height = height;
  plan.depth = depth;
  plan.stride = RowStride(width, depth);
  // For example, a stride of 8192 with skewing gives a pitch of 8256.
  plan.pitch = skewPageRows && plan.stride % kPageBytes == 0 ? plan.stride + kCacheLineBytes
                                                             : plan.stride;
  if (plan.pitch <= budgetBytes) {
    plan.rowsPerBlock = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(budgetBytes / plan.pitch, 1, kMaxRowsPerBlock));
    plan.runPixels = width;
  } else {
    // A run holds one row, so skewing has no use here.
    plan.pitch = plan.stride;
    // Rounds down to a multiple of 8 and is never below 8: a budget of 100 at depth 24 gives 32
    // pixels; a budget of 1 at depth 32 gives 8.
    const std::int64_t pixels = std::max<std::int64_t>(budgetBytes * 8 / depth / 8 * 8, 8);
    plan.runPixels = static_cast<std::int32_t>(std::min<std::int64_t>(pixels, width));
  }
  return plan;
}

}  // namespace quindle
