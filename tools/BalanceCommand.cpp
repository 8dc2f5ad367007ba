/*
 * Adds the "balance" subcommand, which measures each input BMP and turns the result into red,
 * green and blue percentages. The percentages come from channel means (gray-world), the brightest
 * percentile (white-patch), one pixel made neutral, or a given colour made neutral. Run checks
 * every option once into a Request before any file is read. With --print it measures inputs
 * itself, and otherwise it hands a choose callback to RunBrightness, which asks it for each
 * input's percentages. Both paths record into a shared, mutex-guarded Chosen, whose text is
 * printed after the batch in the order the inputs were given.
 */
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BrightnessRun.h"
#include "Commands.h"
#include "InputStream.h"
#include "Messages.h"
#include "OptionValues.h"
#include "files/ByteSource.h"
#include "jobs/BalanceChoice.h"
#include "jobs/StatisticsJob.h"
#include "jobs/StatisticsText.h"
#include "jobs/TextEscaping.h"

namespace quindle::tool {
namespace {

// Each field is bound to a command-line option in AddBalanceCommand. brightness holds the input
// files and the destination options shared with the brightness run.
struct Options {
  BrightnessOptions brightness;
  std::string method = "gray-world";
  double percentile = kDefaultWhitePercentile;
  std::string neutral;
  std::string neutralColour;
  bool print = false;
  bool json = false;
};

// What was asked for, checked once before any file is read.
struct Request {
  std::string method;
  double percentile = kDefaultWhitePercentile;
  // Run allows at most one of point, colour and an explicit --method.
  std::optional<PixelPoint> point;
  std::optional<ColorQuad> colour;
};

std::optional<PixelPoint> ParsePoint(const std::string& text) {
  // Splits at the first comma. For example, "120,48" gives column 120, row 48, while "120" has no
  // comma and is rejected.
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const auto x = ParseDecimal(std::string_view(text).substr(0, comma));
  const auto y = ParseDecimal(std::string_view(text).substr(comma + 1));
  // Negative values are refused here, so Choose only needs to compare the point against the width
  // and height.
  if (!x || !y || *x < 0 || *y < 0 || *x > INT32_MAX || *y > INT32_MAX) return std::nullopt;
  return PixelPoint{static_cast<std::int32_t>(*x), static_cast<std::int32_t>(*y)};
}

std::optional<ColorQuad> ParseColour(std::string text) {
  // Takes exactly six hex digits in either case, with or without a leading '#'. For example,
  // "#FF8000" gives 255, 128 and 0, since "80" is 8 × 16 + 0.
  if (text.starts_with("#")) text.erase(0, 1);
  if (text.size() != 6) return std::nullopt;
  std::uint8_t channels[3];
  for (std::size_t i = 0; i < 3; ++i) {
    unsigned value = 0;
    for (std::size_t k = 0; k < 2; ++k) {
      const char digit = text[2 * i + k];
      value *= 16;
      if (digit >= '0' && digit <= '9') value += static_cast<unsigned>(digit - '0');
      else if (digit >= 'a' && digit <= 'f') value += static_cast<unsigned>(digit - 'a' + 10);
      else if (digit >= 'A' && digit <= 'F') value += static_cast<unsigned>(digit - 'A' + 10);
      else return std::nullopt;
    }
    channels[i] = static_cast<std::uint8_t>(value);
  }
  return MakeColor(channels[0], channels[1], channels[2]);
}

// The percentages for one measured input, or the message that ends its job.
PercentChoice Choose(const Request& request, const std::string& input,
                     const StatisticsJobOutcome& outcome) {
  if (!outcome.Read()) return {};  // refused: the brightness job says why, as it reads the same way
  if (outcome.openError) {
    return {std::nullopt, FileMessage(InputName(input), "cannot read: " + outcome.openError.message())};
  }
  const PixelTally& tally = outcome.tally;
  if (request.point) {
    const PixelPoint point = *request.point;
    // The point is zero-based. For example, in a 100 × 50 picture x = 100 is already outside.
    if (point.x >= outcome.width || point.y >= outcome.height) {
      return {std::nullopt,
              FileMessage(InputName(input), "the point " + std::to_string(point.x) + "," +
                                                std::to_string(point.y) + " lies outside the " +
                                                std::to_string(outcome.width) + " x " +
                                                std::to_string(outcome.height) + " picture")};
    }
    // The point lies inside the stated size, but no value was recorded for it, which Choose
    // reports as rows the file lacks.
    if (!tally.point) {
      return {std::nullopt, FileMessage(InputName(input), "the point " + std::to_string(point.x) +
                                                              "," + std::to_string(point.y) +
                                                              " lies in rows the file lacks")};
    }
    return {NeutralPercentages(*tally.point), {}};
  }
  if (request.method == "white-patch") {
    return {WhitePatchPercentages(tally.histograms, request.percentile), {}};
  }
  return {GrayWorldPercentages(tally.histograms), {}};
}

// The balance of each input, printed once the batch is done, in the order
// the inputs were given.
class Chosen {
 public:
  // Entries are keyed by input name, so an input named twice keeps the last percentages recorded
  // for it.
  void Record(const std::string& input, ChannelPercentages percentages) {
    const std::lock_guard<std::mutex> lock(mutex_);
    chosen_.emplace(input, percentages);
  }

  std::string Text(const std::vector<std::string>& inputs, const std::string& method, bool json) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Inputs with no recorded percentages, because they failed, are skipped. The rest follow the
    // order of inputs, not the order in which they were recorded.
    std::string text = json ? "[" : "";
    bool first = true;
    for (const std::string& input : inputs) {
      const auto found = chosen_.find(input);
      if (found == chosen_.end()) continue;
      if (json) {
        std::string object = PercentagesJson(found->second);
        // The file and method fields are inserted after the first character of PercentagesJson's
        // text, ahead of its own fields.
        object.insert(1, "\"file\": " + JsonString(input) + ", \"method\": " + JsonString(method) + ", ");
        text += (first ? "" : ",\n ") + object;
      } else {
        // The file name is shown only when there is more than one input, so a single input prints
        // just "balance: ...".
        text += (inputs.size() > 1 ? Shown(input) + ": " : std::string()) + "balance: " +
                PercentagesText(found->second) + "\n";
      }
      first = false;
    }
    if (json) text += "]\n";
    return text;
  }

 private:
  // It is mutable so that the const Text can still take the lock.
  mutable std::mutex mutex_;
  std::map<std::string, ChannelPercentages> chosen_;
};

std::string MethodName(const Request& request) {
  // A point or a colour is reported as "neutral". Otherwise the method given, or the default, is
  // reported.
  return request.point || request.colour ? std::string("neutral") : request.method;
}

// --print: each input measured and its balance printed; nothing is written.
int PrintOnly(const Request& request, const Options& options, Chosen& chosen) {
  int status = 0;
  for (const std::string& input : options.brightness.files) {
    PercentChoice choice;
    // A given colour needs no reading, so its percentages are the same for every input.
    if (request.colour) {
      choice.percentages = NeutralPercentages(*request.colour);
    } else {
      const InputStream stream(input);
      StatisticsJobOutcome outcome;
      // When the input cannot be opened, outcome stays default and unread. The failure message
      // then comes from the stream's own reason.
      if (stream.Stream() != nullptr) {
        FileSource source(stream.Stream());
        outcome = MeasureStreamJob(source, request.point);
      }
      choice = Choose(request, input, outcome);
      if (!outcome.Read()) {
        choice.failure = FileMessage(InputName(input),
                                     stream.FailureReason(outcome.load, outcome.form, outcome.openError));
      }
    }
    if (choice.percentages) chosen.Record(input, *choice.percentages);
    if (!choice.failure.empty()) {
      std::fprintf(stderr, "%s\n", choice.failure.c_str());
      // A failure marks the exit status 1, but the remaining inputs are still measured.
      status = 1;
    }
  }
  return status;
}

int Run(const CLI::App& command, Options& options) {
  Request request;
  request.method = options.method;
  request.percentile = options.percentile;
  if (request.method != "gray-world" && request.method != "white-patch") {
    return UsageError(command, "--method takes gray-world or white-patch, not " + Shown(options.method));
  }
  // Written as a negation so that a NaN, which fails both comparisons, is rejected too. For
  // example, 0 is refused and 100 accepted.
  if (!(options.percentile > 0 && options.percentile <= 100)) {
    return UsageError(command, "--percentile takes a share above 0 and at most 100");
  }
  // The option is counted as given only when typed, because its default value is always present.
  if (command.count("--percentile") > 0 && request.method != "white-patch") {
    return UsageError(command, "--percentile goes with --method white-patch");
  }
  if (!options.neutral.empty()) {
    request.point = ParsePoint(options.neutral);
    if (!request.point) {
      return UsageError(command, "--neutral takes X,Y: a pixel's column and row from the top left, "
                                 "not " + Shown(options.neutral));
    }
  }
  if (!options.neutralColour.empty()) {
    request.colour = ParseColour(options.neutralColour);
    if (!request.colour) {
      return UsageError(command, "--neutral-colour takes RRGGBB in hexadecimal, not " +
                                     Shown(options.neutralColour));
    }
  }
  // --method counts only when given explicitly, so the default gray-world does not clash with
  // --neutral or --neutral-colour.
  const int choices = (request.point ? 1 : 0) + (request.colour ? 1 : 0) +
                      (command.count("--method") > 0 ? 1 : 0);
  if (choices > 1) return UsageError(command, "--method, --neutral and --neutral-colour exclude each other");

  const auto chosen = std::make_shared<Chosen>();
  int status = 0;
  if (options.print) {
    const BrightnessOptions& b = options.brightness;
    // --print writes no files, so any destination option is a usage error rather than being
    // silently ignored.
    if (!b.output.empty() || !b.outputDir.empty() || b.inPlace || !b.preview.empty()) {
      return UsageError(command, "--print writes nothing: leave out -o, --output-dir, --in-place and --preview");
    }
    status = PrintOnly(request, options, *chosen);
  } else {
    // The lambda keeps copies of request and of the shared Chosen, so it does not depend on this
    // stack frame. When the run hands over a stream, that stream is measured. Otherwise the file
    // is measured by its name.
    options.brightness.choose = [request, chosen](const std::string& input, std::FILE* copy) {
      PercentChoice choice;
      if (request.colour) {
        choice.percentages = NeutralPercentages(*request.colour);
      } else if (copy != nullptr) {
        FileSource source(copy);
        choice = Choose(request, input, MeasureStreamJob(source, request.point));
      } else {
        choice = Choose(request, input, MeasureFileJob(input.c_str(), request.point));
      }
      if (choice.percentages) chosen->Record(input, *choice.percentages);
      return choice;
    };
    status = RunBrightness(command, options.brightness);
    // A status of 2 is a usage error from the brightness run, and it returns before any
    // percentages are printed.
    if (status == 2) return status;
  }
  // Beside a result written to standard output, the numbers go to standard error.
  std::FILE* out = options.brightness.output == "-" ? stderr : stdout;
  std::fputs(chosen->Text(options.brightness.files, MethodName(request), options.json).c_str(), out);
  return status;
}

}  // namespace

void AddBalanceCommand(CLI::App& app, int& exitStatus) {
  // Options is shared with the callback, so the bound fields outlive this function until parsing
  // runs the command.
  auto options = std::make_shared<Options>();
  CLI::App* command = app.add_subcommand(
      "balance", "Work out red, green and blue percentages that remove a colour cast, and apply them");
  command->add_option("files", options->brightness.files, "input BMP files; - reads standard input")
      ->required()
      ->check(NonEmpty())
      ->type_name("FILE...");
  command->add_option("--method", options->method,
                      "gray-world (default: equal channel means) or white-patch (brightest to white)")
      ->type_name("METHOD");
  command->add_option("--percentile", options->percentile,
                      "white-patch: the share of the brightest pixels brought to white, in percent "
                      "(default 1)")
      ->type_name("P");
  command->add_option("--neutral", options->neutral,
                      "make the pixel at column X, row Y (from the top left) neutral grey")
      ->type_name("X,Y");
  command->add_option("--neutral-colour,--neutral-color", options->neutralColour,
                      "make this colour neutral grey")
      ->type_name("RRGGBB");
  AddDestinationOptions(*command, options->brightness);
  command->add_flag("--print", options->print, "print the percentages only; write nothing");
  command->add_flag("--json", options->json, "print the percentages as a JSON array, one object per file");
  command->footer(
      "Prints the percentages it applies; 'quindle-bmp brightness' with them writes the same bytes.\n"
      "Examples:\n"
      "  quindle-bmp balance scan.bmp -o fixed.bmp\n"
      "  quindle-bmp balance --method white-patch --percentile 0.5 photo.bmp -o fixed.bmp\n"
      "  quindle-bmp balance --neutral 120,48 photo.bmp -o fixed.bmp\n"
      "  quindle-bmp balance --print --json scans/*.bmp\n"
      "  quindle-bmp balance --output-dir fixed/ scans/*.bmp");
  // The callback runs only when "balance" is chosen. exitStatus is captured by reference, so it
  // must outlive the parse.
  command->callback([command, options, &exitStatus] { exitStatus = Run(*command, *options); });
}

}  // namespace quindle::tool
