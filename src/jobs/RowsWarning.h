#pragma once

#include <string>

#include "bmp/RowsReport.h"

namespace quindle {

// A file declaring this many times the bytes it holds is named as such, not
// just as cut short: it makes a large output out of almost nothing.
inline constexpr std::uint64_t kOverstatementFactor = 100;

// What to tell the user about a file that held less than it declares, or ""
// when it held all of it. The module's form makes the missing rows up as
// white; a file kept in its own form stays cut short.
std::string RowsWarning(const RowsReport& report, bool keptForm = false);

}  // namespace quindle
