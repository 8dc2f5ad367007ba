/*
 * Adds the info subcommand. For each file it builds a header report, from the file, from standard
 * input's first bytes, or from a temporary copy of standard input when --stats needs its pixels
 * too. It may measure statistics as well, then appends text or a JSON object to one buffer that is
 * printed at the end. Open and read errors also go to standard error. The status is 2 for standard
 * input given twice, 1 when any file does not load or output cannot be flushed, and 0 otherwise.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "InputCopy.h"
#include "OptionValues.h"
#include "jobs/HeaderReport.h"
#include "jobs/InfoText.h"
#include "jobs/StatisticsJob.h"
#include "jobs/StatisticsText.h"
#include "files/ByteSource.h"
#include "files/FileStream.h"
#include "Messages.h"
#include "jobs/RefusalReason.h"
#include "StandardDescriptors.h"
#include "ToolPath.h"

namespace quindle::tool {
namespace {

struct Options {
  std::vector<std::string> files;
  bool json = false;
  bool stats = false;
};

HeaderReport Inspect(const std::string& path) {
  if (path != "-") return InspectFile(path);
  struct stat status = {};
  // Standard input redirected from a folder is marked as a folder rather than read.
  if (fstat(STDIN_FILENO, &status) == 0 && S_ISDIR(status.st_mode)) {
    HeaderReport report;
    report.folder = true;
    return report;
  }
  std::error_code readError;
  // Only the first bytes are read; without --stats nothing more of standard input is needed.
  std::vector<std::uint8_t> bytes = ReadFirstBytes(STDIN_FILENO, readError);
  HeaderReport report = InspectBytes(std::move(bytes));
  report.readError = readError;
  return report;
}

// Standard input held in a temporary copy, so that its headers are judged
// and its pixels counted from the same bytes.
HeaderReport InspectHeld(FileStream& held) {
  HeaderReport report;
  std::error_code error;
  // held is filled for the caller, which passes it on to Measure; a failed copy leaves it empty
  // and records readError, so no statistics are taken.
  held = CopyToTemporary(stdin, error);
  if (!held) {
    report.readError = error;
    return report;
  }
  report = InspectBytes(ReadFirstBytes(fileno(held.get()), error));
  report.readError = error;
  // ReadFirstBytes moved the descriptor's offset beneath the FILE; lseek resets the descriptor and
  // rewind resets the FILE's buffer, so Measure reads from byte 0.
  lseek(fileno(held.get()), 0, SEEK_SET);
  std::rewind(held.get());
  return report;
}

// The statistics of an input whose headers were judged, or nothing when its
// pixels cannot be counted (the report says why).
std::optional<StatisticsJobOutcome> Measure(const std::string& path, std::FILE* held) {
  StatisticsJobOutcome outcome;
  if (held != nullptr) {
    // A held copy of standard input is measured from the stream; any other path is opened by name.
    FileSource source(held);
    outcome = MeasureStreamJob(source);
  } else {
    outcome = MeasureFileJob(path.c_str());
  }
  // An input whose pixels cannot be counted gets no statistics; the report already says why.
  if (!outcome.Succeeded()) return std::nullopt;
  return outcome;
}

int Run(const CLI::App& command, const Options& options) {
  const auto standardInputs = std::count(options.files.begin(), options.files.end(), "-");
  if (standardInputs > 1) return UsageError(command, "standard input (-) can be read only once");
  if (standardInputs == 1) {
    if (const std::string problem = StandardStreamProblem("-", {}); !problem.empty()) {
      return UsageError(command, problem);
    }
  }
  bool allLoad = true;
  std::string output = options.json ? "[" : "";
  for (std::size_t n = 0; n < options.files.size(); ++n) {
    const std::string& path = options.files[n];
    FileStream held;
    // held is filled only for "-" with --stats and is closed at the end of this iteration.
    const HeaderReport report = options.stats && path == "-" ? InspectHeld(held) : Inspect(path);
    allLoad &= ReportLoads(report);
    std::optional<StatisticsJobOutcome> stats;
    // Statistics are taken only when the input could be opened and read.
    if (options.stats && !report.openError && !report.readError) stats = Measure(path, held.get());
    if (options.json) {
      std::string object = ReportJson(path, report);
      // Splices the statistics in before the object's last brace, so {"path": ...} becomes
      // {"path": ..., "stats": {...}}.
      if (stats) object.insert(object.rfind('}'), ", \"stats\": " + StatisticsJson(*stats));
      // The separator ",\n " puts each later object on its own line, lined up after the opening
      // "[".
      output += (n > 0 ? ",\n " : "") + object;
    } else {
      output += ReportText(path, InputName(path), report);
      if (stats) output += StatisticsText(*stats);
    }
    // The error is told on standard error as well as in the report.
    if (report.openError || report.readError) {
      std::fprintf(stderr, "%s\n",
                   FileMessage(InputName(path), ReportReason(path, report)).c_str());
    }
  }
  if (options.json) output += "]\n";
  std::fputs(output.c_str(), stdout);
  // The whole result is written at once; a failed flush means the output did not all reach
  // standard output, and gives status 1.
  if (std::fflush(stdout) != 0) {
    std::perror("quindle-bmp: standard output");
    return 1;
  }
  return allLoad ? 0 : 1;
}

}  // namespace

void AddInfoCommand(CLI::App& app, int& exitStatus) {
  auto options = std::make_shared<Options>();
  CLI::App* command = app.add_subcommand(
      "info", "Show the headers of BMP files and whether they load; status 1 when one does not");
  command->add_option("files", options->files, "BMP files; - reads standard input")
      ->required()
      ->check(NonEmpty())
      ->type_name("FILE...");
  command->add_flag("--json", options->json, "print a JSON array, one object per file");
  command->add_flag("--stats", options->stats,
                    "also count each channel's levels (least, most, mean, histogram) and show "
                    "the percentages each balance method would choose");
  command->footer(ExamplesForThisSystem(
      "Examples:\n"
      "  quindle-bmp info photo.bmp\n"
      "  quindle-bmp info --json scans/*.bmp\n"
      "  quindle-bmp info --stats photo.bmp\n"
      "  magick photo.png BMP3:- | quindle-bmp info -"));
  command->callback([command, options, &exitStatus] { exitStatus = Run(*command, *options); });
}

}  // namespace quindle::tool
