/*
 * Words the warning for a file whose pixel rows ran out before the declared count, or returns ""
 * when none are missing.
 */
#include "jobs/RowsWarning.h"

namespace quindle {

std::string RowsWarning(const RowsReport& report, bool keptForm) {
  if (!report.CutShort()) return {};
  const std::string rows = std::to_string(report.rowsPresent) + " of " +
                           std::to_string(report.rowsDeclared) + " rows present";
  const std::string consequence =
      keptForm ? "; the output is cut short the same way" : "; the missing rows are written white";
  // Integer division: 805306422 declared against 54 present gives 8053064 ≥ 54, the overstatement
  // text; 800000 against 9000 gives 8000 < 9000, "cut short".
  if (report.bytesDeclared > 0 && report.bytesDeclared / kOverstatementFactor >= report.bytesPresent) {
    return "holds " + std::to_string(report.bytesPresent) + " bytes but declares an image of " +
           std::to_string(report.bytesDeclared) + " bytes (" + rows + ")" + consequence;
  }
  return "cut short: " + rows + consequence;
}

}  // namespace quindle
