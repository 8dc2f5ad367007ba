#pragma once

#include <cstdint>

#include "image/ChannelHistograms.h"
#include "image/ColorQuad.h"

namespace quindle {

// Three whole percentages, as the brightness job takes them.
struct ChannelPercentages {
  std::int32_t red = 100;
  std::int32_t green = 100;
  std::int32_t blue = 100;

  friend bool operator==(const ChannelPercentages&, const ChannelPercentages&) = default;
};

// Every percentage a balance chooses lies in 0..1000.
inline constexpr std::int32_t kMostBalancePercent = 1000;
// The share of the brightest pixels white-patch brings to white, by default.
inline constexpr double kDefaultWhitePercentile = 1.0;

// Each method picks, per channel, the percentage whose result (the brightness
// job's own truncated, clamped levels, counted through the histogram) comes
// closest to its target. A channel with nothing to scale keeps 100.

// Gray world: the channel means made equal at the mean of the three, so the
// picture keeps its overall brightness: as close to each other as whole
// percentages allow, their mean within 1 % of the picture's. A channel
// whose mean is 0 keeps 100 and is left out.
ChannelPercentages GrayWorldPercentages(const ChannelHistograms& histograms);

// White patch: each channel's level at the top `percentile` percent of its
// pixels (0 < percentile <= 100) brought to 255 by the least percentage that
// does so. A channel whose level is 0 (nothing to scale) or already 255
// (clipped: its cast cannot be seen) keeps 100.
ChannelPercentages WhitePatchPercentages(const ChannelHistograms& histograms, double percentile);

// Neutral: a colour made grey at the mean of its three channels.
ChannelPercentages NeutralPercentages(ColorQuad colour);

}  // namespace quindle
