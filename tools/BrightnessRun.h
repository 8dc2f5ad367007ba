#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jobs/BalanceChoice.h"
#include "jobs/OutputLimit.h"

namespace quindle::tool {

// The percentages for one input, chosen from its own pixels before the
// brightness job runs with them.
struct PercentChoice {
  // None when the input could not be read: the brightness job, which reads
  // it the same way, then says why.
  std::optional<ChannelPercentages> percentages;
  std::string failure;  // a message line that ends this input's job
};
// Called once per input with its name and, for an input read once (a pipe),
// a copy of it positioned at its start (null for a file read in place).
using ChoosePercentages =
    std::function<PercentChoice(const std::string& input, std::FILE* copy)>;

// What the brightness command and the commands that choose its percentages
// run: the inputs, where their results go and how.
struct BrightnessOptions {
  std::vector<std::string> files;
  std::string output;
  std::string outputDir;
  bool inPlace = false;
  std::int32_t red = 100;
  std::int32_t green = 100;
  std::int32_t blue = 100;
  std::int32_t jobs = 0;
  bool quiet = false;
  std::string preview;
  bool allowLarge = false;
  // When set, replaces red, green and blue for each input.
  ChoosePercentages choose;

  std::uint64_t MaxOutputBytes() const {
    return allowLarge ? kNoOutputLimit : kDefaultMaxOutputBytes;
  }
};

// The options of where results go (-o, --output-dir, --in-place, --jobs,
// --quiet, --allow-large, --preview), shared by every command that writes
// brightened files.
void AddDestinationOptions(CLI::App& command, BrightnessOptions& options);

// Checks the destinations, then brightens every input; the exit status.
int RunBrightness(const CLI::App& command, const BrightnessOptions& options);

}  // namespace quindle::tool
