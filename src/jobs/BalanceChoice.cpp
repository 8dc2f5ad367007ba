#include "jobs/BalanceChoice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "export/ChannelBrightness.h"

namespace quindle {
namespace {

// The sum of a channel's levels after the brightness job scales them by
// `percent`: exactly the output's sum, since each level maps alone.
std::uint64_t ScaledSum(const ChannelHistograms::Bins& bins, std::int32_t percent) {
  const ChannelTable table = MakeChannelTable(ChannelFactor(percent));
  std::uint64_t sum = 0;
  for (std::size_t level = 0; level < bins.size(); ++level) sum += bins[level] * table[level];
  return sum;
}

// The percentage near `estimate` whose scaled sum lies closest to `target`;
// the estimate (the ideal ratio, rounded) wins ties, then the smaller one.
// Truncation and clamping make the estimate miss by a step at times.
std::int32_t Closest(const ChannelHistograms::Bins& bins, double target, double estimate) {
  const auto centre = static_cast<std::int32_t>(
      std::clamp(std::lround(estimate), 0L, static_cast<long>(kMostBalancePercent)));
  std::int32_t best = centre;
  double bestMiss = std::abs(static_cast<double>(ScaledSum(bins, centre)) - target);
  for (std::int32_t offset = 1; offset <= 3; ++offset) {
    for (const std::int32_t percent : {centre - offset, centre + offset}) {
      if (percent < 0 || percent > kMostBalancePercent) continue;
      const double miss = std::abs(static_cast<double>(ScaledSum(bins, percent)) - target);
      if (miss < bestMiss) {
        best = percent;
        bestMiss = miss;
      }
    }
  }
  return best;
}

std::int32_t& Of(ChannelPercentages& percentages, Channel channel) {
  return channel == Channel::Red     ? percentages.red
         : channel == Channel::Green ? percentages.green
                                     : percentages.blue;
}

// The level of a channel at the top `percentile` percent of its pixels: the
// highest level with at least that share of the pixels at or above it.
std::int32_t LevelAtTop(const ChannelHistograms::Bins& bins, std::uint64_t count, double percentile) {
  const auto wanted = std::max<std::uint64_t>(
      1, static_cast<std::uint64_t>(std::ceil(static_cast<double>(count) * percentile / 100.0)));
  std::uint64_t above = 0;
  for (std::int32_t level = 255; level > 0; --level) {
    above += bins[static_cast<std::size_t>(level)];
    if (above >= wanted) return level;
  }
  return 0;
}

}  // namespace

ChannelPercentages GrayWorldPercentages(const ChannelHistograms& histograms) {
  ChannelPercentages percentages;
  // The channels with anything to scale, and for each the percentages near
  // its ideal ratio with the sum each gives.
  struct Candidates {
    Channel channel;
    std::vector<std::pair<std::int32_t, double>> sums;
  };
  std::vector<Candidates> channels;
  double total = 0;
  for (const Channel channel : kChannels) {
    if (histograms.Sum(channel) > 0) {
      total += static_cast<double>(histograms.Sum(channel));
      channels.push_back({channel, {}});
    }
  }
  if (channels.empty()) return percentages;
  const double target = total / static_cast<double>(channels.size());
  for (Candidates& candidates : channels) {
    const ChannelHistograms::Bins& bins = histograms.Of(candidates.channel);
    const double estimate = 100 * target / static_cast<double>(histograms.Sum(candidates.channel));
    const auto centre = static_cast<std::int32_t>(
        std::clamp(std::lround(estimate), 0L, static_cast<long>(kMostBalancePercent)));
    for (std::int32_t percent = std::max(centre - 3, 0);
         percent <= std::min(centre + 3, kMostBalancePercent); ++percent) {
      candidates.sums.emplace_back(percent, static_cast<double>(ScaledSum(bins, percent)));
    }
  }
  // Truncation makes the steps between percentages uneven, so each channel
  // alone nearest the target can leave the means a step apart. Of the
  // choices that keep the overall level within a step (1 %) of the
  // picture's, the one with the closest means wins, then the closest level.
  std::vector<std::size_t> pick(channels.size(), 0);
  std::vector<std::size_t> best;
  double bestSpread = 0;
  double bestMiss = 0;
  for (;;) {
    double least = 0;
    double most = 0;
    double sum = 0;
    for (std::size_t c = 0; c < channels.size(); ++c) {
      const double value = channels[c].sums[pick[c]].second;
      least = c == 0 ? value : std::min(least, value);
      most = c == 0 ? value : std::max(most, value);
      sum += value;
    }
    const double miss = std::abs(sum / static_cast<double>(channels.size()) - target);
    const double spread = most - least;
    if (miss <= target / 100 &&
        (best.empty() || spread < bestSpread || (spread == bestSpread && miss < bestMiss))) {
      best = pick;
      bestSpread = spread;
      bestMiss = miss;
    }
    std::size_t c = 0;
    while (c < channels.size() && ++pick[c] == channels[c].sums.size()) pick[c++] = 0;
    if (c == channels.size()) break;
  }
  for (std::size_t c = 0; c < channels.size(); ++c) {
    Of(percentages, channels[c].channel) =
        best.empty() ? Closest(histograms.Of(channels[c].channel), target,
                               100 * target / static_cast<double>(histograms.Sum(channels[c].channel)))
                     : channels[c].sums[best[c]].first;
  }
  return percentages;
}

ChannelPercentages WhitePatchPercentages(const ChannelHistograms& histograms, double percentile) {
  ChannelPercentages percentages;
  const std::uint64_t count = histograms.Count();
  if (count == 0) return percentages;
  for (const Channel channel : kChannels) {
    const std::int32_t level = LevelAtTop(histograms.Of(channel), count, percentile);
    if (level == 0 || level == 255) continue;
    // The least percentage that takes the level to 255; single-precision
    // factors can fall a hair short of the ratio, so it is tried, not computed.
    // A level so dark that 1000 % cannot whiten it keeps the most there is.
    auto percent = std::clamp<std::int32_t>(25500 / level - 1, 0, kMostBalancePercent);
    const auto value = static_cast<std::uint8_t>(level);
    while (percent < kMostBalancePercent && AdjustComponent(value, ChannelFactor(percent)) < 255) {
      ++percent;
    }
    Of(percentages, channel) = percent;
  }
  return percentages;
}

ChannelPercentages NeutralPercentages(ColorQuad colour) {
  ChannelPercentages percentages;
  const double target = (colour.red + colour.green + colour.blue) / 3.0;
  for (const Channel channel : kChannels) {
    const std::uint8_t level = channel == Channel::Red     ? colour.red
                               : channel == Channel::Green ? colour.green
                                                           : colour.blue;
    if (level == 0) continue;
    ChannelHistograms::Bins one{};
    one[level] = 1;
    Of(percentages, channel) = Closest(one, target, 100 * target / level);
  }
  return percentages;
}

}  // namespace quindle
