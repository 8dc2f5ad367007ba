#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quindle::tool {

// A decimal integer with an optional sign and nothing else: no blanks, no
// octal or hexadecimal prefix, no empty text. Leading zeros are decimal.
std::optional<std::int64_t> ParseDecimal(std::string_view text);

// An option whose value must be such an integer within [least, most]; any
// other value is a usage error naming the option.
CLI::Option* AddDecimalOption(CLI::App& command, const std::string& names, std::int32_t& target,
                              std::int32_t least, std::int32_t most,
                              const std::string& description);

// Refuses an empty value, which would otherwise name no file at all.
CLI::Validator NonEmpty();

}  // namespace quindle::tool
