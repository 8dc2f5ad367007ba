/*
 * Turns a measured outcome into the report lines and the JSON object the tool prints. Both give
 * pixel and row counts, each channel's least, most and three-decimal mean, and the balances gray
 * world and white patch would choose from the same histograms. The JSON also lists every bin of
 * each channel as an array, in level order from 0. Both forms take channels in kChannels order and
 * name them through NameOf.
 */
#include "jobs/StatisticsText.h"

#include <cstdio>

namespace quindle {
namespace {

const char* NameOf(Channel channel) {
  // Any channel other than red or green is named blue.
  return channel == Channel::Red ? "red" : channel == Channel::Green ? "green" : "blue";
}

std::string Mean(const ChannelHistograms& histograms, Channel channel) {
  // Both the text and the JSON call this, so the mean shows the same three decimals in each.
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", histograms.Mean(channel));
  return text;
}

}  // namespace

std::string PercentagesText(const ChannelPercentages& percentages) {
  return "red " + std::to_string(percentages.red) + " green " + std::to_string(percentages.green) +
         " blue " + std::to_string(percentages.blue);
}

std::string PercentagesJson(const ChannelPercentages& percentages) {
  return "{\"red\": " + std::to_string(percentages.red) +
         ", \"green\": " + std::to_string(percentages.green) +
         ", \"blue\": " + std::to_string(percentages.blue) + "}";
}

std::string StatisticsText(const StatisticsJobOutcome& outcome) {
  const PixelTally& tally = outcome.tally;
  const ChannelHistograms& histograms = tally.histograms;
  // The note is added only when the tally marks the file cut short, so a reader knows the counts
  // cover only the rows present.
  std::string text = "  statistics:    " + std::to_string(histograms.Count()) + " pixels in " +
                     std::to_string(tally.rowsPresent) + " of " +
                     std::to_string(tally.rowsDeclared) + " rows" +
                     (tally.cutShort ? " (cut short: only the rows present are counted)" : "") +
                     "\n";
  for (const Channel channel : kChannels) {
    char line[128];
    // The name is padded to six characters and the levels to three digits, so the columns of the
    // three channel lines align.
    std::snprintf(line, sizeof line, "                 %-6s least %3d  most %3d  mean %s\n", NameOf(channel),
                  histograms.Least(channel), histograms.Most(channel),
                  Mean(histograms, channel).c_str());
    text += line;
  }
  text += "  gray-world:    " + PercentagesText(GrayWorldPercentages(histograms)) + "\n";
  text += "  white-patch:   " +
          PercentagesText(WhitePatchPercentages(histograms, kDefaultWhitePercentile)) + "\n";
  return text;
}

std::string StatisticsJson(const StatisticsJobOutcome& outcome) {
  const PixelTally& tally = outcome.tally;
  const ChannelHistograms& histograms = tally.histograms;
  std::string json = "{\"pixels\": " + std::to_string(histograms.Count()) +
                     ", \"rows_present\": " + std::to_string(tally.rowsPresent) +
                     ", \"rows_declared\": " + std::to_string(tally.rowsDeclared) +
                     ", \"cut_short\": " + (tally.cutShort ? "true" : "false");
  for (const Channel channel : kChannels) {
    json += ", \"" + std::string(NameOf(channel)) + "\": {\"least\": " +
            std::to_string(histograms.Least(channel)) +
            ", \"most\": " + std::to_string(histograms.Most(channel)) +
            ", \"mean\": " + Mean(histograms, channel) + ", \"histogram\": [";
    const ChannelHistograms::Bins& bins = histograms.Of(channel);
    for (std::size_t level = 0; level < bins.size(); ++level) {
      // A comma goes before every bin but the first, so the array has no trailing comma.
      if (level > 0) json += ',';
      json += std::to_string(bins[level]);
    }
    json += "]}";
  }
  json += ", \"gray_world\": " + PercentagesJson(GrayWorldPercentages(histograms));
  // The final brace closes the object opened before "pixels".
  json += ", \"white_patch\": " +
          PercentagesJson(WhitePatchPercentages(histograms, kDefaultWhitePercentile)) + "}";
  return json;
}

}  // namespace quindle
