#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace quindle {

// The doors (the tool, the C library, Python, the npm package) refuse by
// default a file whose output would be both larger than this and far larger
// than the file itself: a few bytes of headers may declare gigabytes of
// rows. A real image of that size is as long as its output, and passes. The
// exported module function has no such limit.
inline constexpr std::uint64_t kDefaultMaxOutputBytes = std::uint64_t{64} << 20;
// How many times its input's length an output may be beyond the limit.
inline constexpr std::uint64_t kLargeOutputRatio = 100;
// No limit at all.
inline constexpr std::uint64_t kNoOutputLimit = std::numeric_limits<std::uint64_t>::max();

// The input bytes that let an output of `outputBytes` pass whatever the limit.
constexpr std::uint64_t InputBytesAllowing(std::uint64_t outputBytes) {
  return outputBytes / kLargeOutputRatio + (outputBytes % kLargeOutputRatio != 0 ? 1 : 0);
}

// Whether an output of `outputBytes` from an input of `inputBytes` is refused
// under `maxOutputBytes`.
constexpr bool ExceedsOutputLimit(std::uint64_t outputBytes, std::uint64_t inputBytes,
                                  std::uint64_t maxOutputBytes) {
  return outputBytes > maxOutputBytes && inputBytes < InputBytesAllowing(outputBytes);
}

// An output refused by the limit.
struct LargeOutput {
  std::int64_t width = 0;  // as declared
  std::int64_t height = 0;
  std::int32_t depth = 0;
  std::uint64_t outputBytes = 0;
  std::uint64_t inputBytes = 0;
  std::uint64_t maxOutputBytes = 0;
  // The size is a rescale's new one, not what the file declares.
  bool newSize = false;
};

// "it declares 16384 x 16384 pixels at 24 bits: 805306422 bytes of output
// from 54 bytes of input, ..." ("scaling to 16384 x 16384 pixels gives ..."
// for a new size), to be followed by how the door allows it.
std::string LargeOutputReason(const LargeOutput& refused);

}  // namespace quindle
