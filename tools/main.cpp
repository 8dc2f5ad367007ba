// quindle-bmp: brightness, inspection and rescaling of BMP files.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "CommandSuggestion.h"
#include "Commands.h"
#include "Interruption.h"
#include "StandardDescriptors.h"
#include "jobs/TextEscaping.h"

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
    std::fprintf(stderr, "Commands: brightness, info, scale, help. Run 'quindle-bmp help' for more.\n");
    return false;
  }
  return true;
}

// CLI11's errors in the form of the tool's own usage errors.
std::string FailureMessage(const CLI::App* app, const CLI::Error& error) {
  std::string command = app->get_name();
  for (const CLI::App* sub : app->get_subcommands()) command += " " + sub->get_name();
  const bool noCommand = command == app->get_name() && error.get_name() == "RequiredError";
  return command + ": " +
         (noCommand ? std::string("a command is required: brightness, info, scale or help")
                    : std::string(error.what())) + "\nRun 'quindle-bmp help" +
         (command == app->get_name() ? "" : command.substr(app->get_name().size())) +
         "' for more information.\n";
}

}  // namespace

int main(int argc, char** argv) {
  quindle::tool::OpenClosedStandardDescriptors();
  quindle::tool::IgnoreFileSizeLimitSignal();
  CLI::App app{"Brightness, inspection and rescaling of uncompressed BMP files.", "quindle-bmp"};
  app.set_version_flag("--version", QUINDLE_VERSION);
  app.require_subcommand(1);
  app.failure_message(FailureMessage);
  app.footer(
      "Examples:\n"
      "  quindle-bmp brightness photo.bmp -o warmer.bmp --red 120 --blue 80\n"
      "  quindle-bmp brightness --output-dir out/ --green 90 scans/*.bmp\n"
      "  quindle-bmp info photo.bmp\n"
      "  quindle-bmp scale photo.bmp -o half.bmp --percent 50\n"
      "Run 'quindle-bmp help COMMAND' for the options of a command.");
  int exitStatus = 0;
  quindle::tool::AddBrightnessCommand(app, exitStatus);
  quindle::tool::AddInfoCommand(app, exitStatus);
  quindle::tool::AddScaleCommand(app, exitStatus);
  quindle::tool::AddHelpCommand(app, exitStatus);
  if (!CheckCommandWord(app, argc, argv)) return 2;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    return status == 0 ? 0 : 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quindle-bmp: %s\n", error.what());
    return 1;
  }
  return exitStatus;
}
