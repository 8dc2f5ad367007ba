#pragma once

#include <string>
#include <vector>

#include "quindle-bmp.h"

namespace quindle::api {

// How one job ended, in the C interface's terms.
struct JobReport {
  quindle_bmp_error error = QUINDLE_BMP_OK;
  std::string message;  // the tool's words; empty on success
  int systemError = 0;  // errno for READ and WRITE
  std::vector<std::string> warnings;
};

}  // namespace quindle::api
