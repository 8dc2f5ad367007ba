#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/ColorQuad.h"

namespace quindle {

// The colour channels statistics are kept for, in the order people name them.
enum class Channel { Red = 0, Green = 1, Blue = 2 };
inline constexpr std::array<Channel, 3> kChannels{Channel::Red, Channel::Green, Channel::Blue};

// A 256-bin histogram per colour channel. Every other figure (count, least,
// most, mean, percentiles) follows from the bins exactly, so a pass over the
// pixels only ever adds to them, and pixels counted apart add up.
class ChannelHistograms {
 public:
  using Bins = std::array<std::uint64_t, 256>;

  void Add(ColorQuad colour, std::uint64_t times = 1) {
    red_[colour.red] += times;
    green_[colour.green] += times;
    blue_[colour.blue] += times;
  }

  void Add(const ChannelHistograms& other) {
    for (std::size_t level = 0; level < 256; ++level) {
      red_[level] += other.red_[level];
      green_[level] += other.green_[level];
      blue_[level] += other.blue_[level];
    }
  }

  Bins& Of(Channel channel) {
    return channel == Channel::Red ? red_ : channel == Channel::Green ? green_ : blue_;
  }
  const Bins& Of(Channel channel) const {
    return channel == Channel::Red ? red_ : channel == Channel::Green ? green_ : blue_;
  }

  // Pixels counted; the same in every channel.
  std::uint64_t Count() const;
  // The sum of a channel's levels: the mean is Sum / Count.
  std::uint64_t Sum(Channel channel) const;
  double Mean(Channel channel) const;
  // The least and the most level present; 0 when no pixel was counted.
  std::int32_t Least(Channel channel) const;
  std::int32_t Most(Channel channel) const;

  friend bool operator==(const ChannelHistograms&, const ChannelHistograms&) = default;

 private:
  Bins red_{};
  Bins green_{};
  Bins blue_{};
};

}  // namespace quindle
