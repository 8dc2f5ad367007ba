// quindle-bmp: brightness, inspection and rescaling of BMP files.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <exception>
#include <string>
#include <vector>

#include "CommandSuggestion.h"
#include "Commands.h"
#include "Interruption.h"
#include "StandardDescriptors.h"
#include "ToolMain.h"
#include "jobs/TextEscaping.h"
#include "ToolPath.h"

namespace {

// The first word that is not an option names the command; CLI11 would call a
// wrong one "extra", or say only that a command is required.
bool CheckCommandWord(const CLI::App& app, int argc, char** argv) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.starts_with("-")) continue;
    if (std::find(names.begin(), names.end(), word) != names.end()) return true;
    const std::string nearest = quindle::tool::NearestCommand(word, names);
    std::fprintf(stderr, "quindle-bmp: '%s' is not a command%s\n",
                 quindle::Shown(word).c_str(),
                 nearest.empty() ? "" : ("; did you mean '" + nearest + "'?").c_str());
    std::fprintf(stderr, "Commands: brightness, balance, info, scale, help. Run 'quindle-bmp help' for more.\n");
    return false;
  }
  return true;
}

// CLI11's errors in the form of the tool's own usage errors.
std::string FailureMessage(const CLI::App* app, const CLI::Error& error) {
  std::string command = app->get_name();
  for (const CLI::App* sub : app->get_subcommands()) command += " " + sub->get_name();
  const bool noCommand = command == app->get_name() && error.get_name() == "RequiredError";
  std::string text = noCommand ? std::string("a command is required: brightness, balance, info, scale or help")
                               : std::string(error.what());
  // A missing argument is checked before unknown options: a mistyped option
  // would otherwise be reported as the files it hid.
  if (error.get_name() == "RequiredError") {
    std::vector<std::string> unknown;
    for (const std::string& argument : app->remaining(true)) {
      if (argument.size() > 1 && argument.starts_with("-")) unknown.push_back(quindle::Shown(argument));
    }
    if (!unknown.empty()) text = CLI::ExtrasError(unknown).what();
  }
  return command + ": " + text + "\nRun 'quindle-bmp help" +
         (command == app->get_name() ? "" : command.substr(app->get_name().size())) +
         "' for more information.\n";
}

// What a command printed must have reached standard output: a write error, or
// a standard output that was closed at start (then /dev/null) for a command
// that prints, turns success into 1 with a message.
int FinishStandardOutput(int status, bool printed) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  const bool closed = printed && quindle::tool::StandardDescriptorsAtStart().output;
  if (status != 0 || (flushed && !closed)) return status;
  const std::string reason =
      flushed ? std::string("it was closed")
              : std::error_code(errno != 0 ? errno : EIO, std::generic_category()).message();
  std::fprintf(stderr, "quindle-bmp: cannot write standard output: %s\n", reason.c_str());
  return 1;
}

}  // namespace

int quindle::tool::ToolMain(int argc, char** argv) {
  quindle::tool::OpenClosedStandardDescriptors();
  quindle::tool::IgnoreFileSizeLimitSignal();
  CLI::App app{"Brightness, inspection and rescaling of uncompressed BMP files.", "quindle-bmp"};
  app.set_version_flag("--version", QUINDLE_VERSION);
  app.require_subcommand(1);
  app.failure_message(FailureMessage);
  app.footer(ExamplesForThisSystem(
      "Examples:\n"
      "  quindle-bmp brightness photo.bmp -o warmer.bmp --red 120 --blue 80\n"
      "  quindle-bmp brightness --output-dir out/ --green 90 scans/*.bmp\n"
      "  quindle-bmp balance scan.bmp -o fixed.bmp\n"
      "  quindle-bmp info photo.bmp\n"
      "  quindle-bmp scale photo.bmp -o half.bmp --percent 50\n"
      "Run 'quindle-bmp help COMMAND' for the options of a command."));
  int exitStatus = 0;
  quindle::tool::AddBrightnessCommand(app, exitStatus);
  quindle::tool::AddBalanceCommand(app, exitStatus);
  quindle::tool::AddInfoCommand(app, exitStatus);
  quindle::tool::AddScaleCommand(app, exitStatus);
  quindle::tool::AddHelpCommand(app, exitStatus);
  if (!CheckCommandWord(app, argc, argv)) return 2;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    // Help and the version went to standard output.
    return status == 0 ? FinishStandardOutput(0, true) : 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quindle-bmp: %s\n", error.what());
    return 1;
  }
  return FinishStandardOutput(exitStatus, app.got_subcommand("help") || app.got_subcommand("info") ||
                                             app.got_subcommand("balance"));
}
