#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "OptionValues.h"
#include "jobs/HeaderReport.h"
#include "jobs/InfoText.h"
#include "Messages.h"
#include "jobs/RefusalReason.h"
#include "StandardDescriptors.h"
#include "ToolPath.h"

namespace quindle::tool {
namespace {

struct Options {
  std::vector<std::string> files;
  bool json = false;
};

HeaderReport Inspect(const std::string& path) {
  if (path != "-") return InspectFile(path);
  struct stat status = {};
  if (fstat(STDIN_FILENO, &status) == 0 && S_ISDIR(status.st_mode)) {
    HeaderReport report;
    report.folder = true;
    return report;
  }
  std::error_code readError;
  std::vector<std::uint8_t> bytes = ReadFirstBytes(STDIN_FILENO, readError);
  HeaderReport report = InspectBytes(std::move(bytes));
  report.readError = readError;
  return report;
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
    const HeaderReport report = Inspect(path);
    allLoad &= ReportLoads(report);
    if (options.json) {
      output += (n > 0 ? ",\n " : "") + ReportJson(path, report);
    } else {
      output += ReportText(path, InputName(path), report);
    }
    if (report.openError || report.readError) {
      std::fprintf(stderr, "%s\n",
                   FileMessage(InputName(path), ReportReason(path, report)).c_str());
    }
  }
  if (options.json) output += "]\n";
  std::fputs(output.c_str(), stdout);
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
  command->footer(ExamplesForThisSystem(
      "Examples:\n"
      "  quindle-bmp info photo.bmp\n"
      "  quindle-bmp info --json scans/*.bmp\n"
      "  magick photo.png BMP3:- | quindle-bmp info -"));
  command->callback([command, options, &exitStatus] { exitStatus = Run(*command, *options); });
}

}  // namespace quindle::tool
