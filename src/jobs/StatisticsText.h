#pragma once

#include <string>

#include "jobs/BalanceChoice.h"
#include "jobs/StatisticsJob.h"

namespace quindle {

// "red 112 green 100 blue 87": the words the tool prints a balance in.
std::string PercentagesText(const ChannelPercentages& percentages);
// {"red": 112, "green": 100, "blue": 87}
std::string PercentagesJson(const ChannelPercentages& percentages);

// The statistics of a measured file and what gray world and white patch (at
// its default share) would choose: lines indented under a file's report, and
// a JSON object with the 256 bins of each channel.
std::string StatisticsText(const StatisticsJobOutcome& outcome);
std::string StatisticsJson(const StatisticsJobOutcome& outcome);

}  // namespace quindle
