/*
 * Parses strict decimal integers and binds them to CLI11 options. Each option's callback parses
 * the text, checks it against the bounds and stores it in the target. Otherwise it throws a
 * ValidationError that names the option.
 */
#include "OptionValues.h"

#include <limits>

#include "jobs/TextEscaping.h"

namespace quindle::tool {

std::optional<std::int64_t> ParseDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // At most 18 digits keeps the value below 10^18, so value * 10 + digit cannot overflow int64. A
  // lone sign leaves nothing and is refused.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

CLI::Option* AddDecimalOption(CLI::App& command, const std::string& names, std::int32_t& target,
                              std::int32_t least, std::int32_t most,
                              const std::string& description) {
  CLI::Option* option = command.add_option_function<std::string>(
      names,
      [&target, least, most, names](const std::string& text) {
        const std::optional<std::int64_t> value = ParseDecimal(text);
        // The last listed name is used, so "-w,--width" gives "--width". With no comma, npos + 1
        // wraps to 0 and the whole string is kept.
        const std::string name = names.substr(names.find_last_of(',') + 1);
        if (!value) {
          throw CLI::ValidationError(name, "'" + Shown(text) + "' is not a decimal integer");
        }
        if (*value < least || *value > most) {
          // With no upper bound the hint reads "at least N". With both int32 limits as bounds,
          // 3000000000 asks for a 32-bit integer.
          const bool open = most == std::numeric_limits<std::int32_t>::max();
          const std::string range =
              open ? "at least " + std::to_string(least)
                   : "from " + std::to_string(least) + " to " + std::to_string(most);
          throw CLI::ValidationError(name, std::to_string(*value) + " is out of range; give " +
                                               (least == std::numeric_limits<std::int32_t>::min() && open
                                                    ? std::string("a 32-bit integer")
                                                    : range));
        }
        target = static_cast<std::int32_t>(*value);
      },
      description);
  return option->type_name("INT");
}

CLI::Validator NonEmpty() {
  return CLI::Validator(
      [](const std::string& value) {
        return value.empty() ? std::string("an empty value names no file") : std::string();
      },
      "", "non-empty");
}

}  // namespace quindle::tool
