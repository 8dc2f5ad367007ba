/*
 * Suggests a command for a mistyped word. A command that begins with the word wins at once.
 * Otherwise the first command at the smallest edit distance below three wins, counting a swap of
 * two neighbouring letters as one edit.
 */
#include "CommandSuggestion.h"

#include <algorithm>
#include <cstddef>

namespace quindle::tool {
namespace {

// Insertions, deletions, substitutions and swaps of neighbours.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + substitution});
      // A swap of two neighbours costs 1, so "hlep" is 1 from "help", not 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string NearestCommand(const std::string& typed, const std::vector<std::string>& commands) {
  if (typed.empty()) return {};
  std::string nearest;
  // Only distances 0 to 2 can win; a later command at the same distance does not replace an
  // earlier one.
  std::size_t best = 3;
  for (const std::string& command : commands) {
    // A prefix match returns the first such command in list order.
    if (command.starts_with(typed)) return command;
    const std::size_t distance = EditDistance(typed, command);
    if (distance < best) {
      best = distance;
      nearest = command;
    }
  }
  return nearest;
}

}  // namespace quindle::tool
