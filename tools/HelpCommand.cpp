/*
 * Adds the help subcommand. With no topic it prints the whole tool's help. With a known command
 * name it prints that command's help. Otherwise it reports the word on standard error, with a
 * suggestion when NearestCommand finds one, and sets exit status 2.
 */
#include <cstdio>
#include <memory>
#include <string>

#include "CommandSuggestion.h"
#include "Commands.h"
#include "jobs/TextEscaping.h"

namespace quindle::tool {

void AddHelpCommand(CLI::App& app, int& exitStatus) {
  // Shared with the callback so the parsed topic outlives this function.
  auto topic = std::make_shared<std::string>();
  CLI::App* command = app.add_subcommand("help", "Show the help of the tool or of one command");
  command->add_option("command", *topic, "brightness, info, scale or help")->type_name("COMMAND");
  command->callback([&app, topic, &exitStatus] {
    if (topic->empty()) {
      // App::help would show the help of the command being run: this one.
      std::fputs(
          app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal).c_str(),
          stdout);
      exitStatus = 0;
      return;
    }
    std::vector<std::string> names;
    // Every subcommand of the app is a candidate for the suggestion, help included.
    for (const CLI::App* sub : app.get_subcommands({})) names.push_back(sub->get_name());
    for (const CLI::App* sub : app.get_subcommands({})) {
      if (sub->get_name() == *topic) {
        std::fputs(sub->help(app.get_name()).c_str(), stdout);
        exitStatus = 0;
        return;
      }
    }
    const std::string nearest = NearestCommand(*topic, names);
    std::fprintf(stderr, "quindle-bmp help: '%s' is not a command%s\nCommands: brightness, info, scale, help.\n",
                 Shown(*topic).c_str(),
                 nearest.empty() ? "" : ("; did you mean '" + nearest + "'?").c_str());
    exitStatus = 2;
  });
}

}  // namespace quindle::tool
