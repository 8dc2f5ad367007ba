/*
 * Derives summary figures by scanning the three 256-bin channel histograms on each call; nothing
 * is cached, so every figure reflects all adds so far.
 */
#include "image/ChannelHistograms.h"

namespace quindle {

std::uint64_t ChannelHistograms::Count() const {
  std::uint64_t count = 0;
  // Every Add raises each channel by the same amount, so the red bins alone give the pixel count.
  for (const std::uint64_t bin : red_) count += bin;
  return count;
}

std::uint64_t ChannelHistograms::Sum(Channel channel) const {
  const Bins& bins = Of(channel);
  std::uint64_t sum = 0;
  // Each bin is weighed by its level: 3 pixels at level 200 add 600.
  for (std::size_t level = 0; level < bins.size(); ++level) sum += bins[level] * level;
  return sum;
}

double ChannelHistograms::Mean(Channel channel) const {
  const std::uint64_t count = Count();
  return count == 0 ? 0.0 : static_cast<double>(Sum(channel)) / static_cast<double>(count);
}

std::int32_t ChannelHistograms::Least(Channel channel) const {
  const Bins& bins = Of(channel);
  for (std::size_t level = 0; level < bins.size(); ++level) {
    if (bins[level] != 0) return static_cast<std::int32_t>(level);
  }
  return 0;
}

std::int32_t ChannelHistograms::Most(Channel channel) const {
  const Bins& bins = Of(channel);
  for (std::size_t level = bins.size(); level > 0; --level) {
    if (bins[level - 1] != 0) return static_cast<std::int32_t>(level - 1);
  }
  return 0;
}

}  // namespace quindle
