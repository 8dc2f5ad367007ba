#pragma once

#include <cstdint>
#include <string>

#include "jobs/HeaderReport.h"

namespace quindle {

// Whether the file loads, and why not in one line (empty when it does).
bool ReportLoads(const HeaderReport& report);
std::string ReportReason(const std::string& path, const HeaderReport& report);

// The report of `info --json` for one file: a JSON object.
std::string ReportJson(const std::string& path, const HeaderReport& report);

// The report of `info` for one file: lines headed by its shown name.
std::string ReportText(const std::string& path, const std::string& shownName,
                       const HeaderReport& report);

}  // namespace quindle
