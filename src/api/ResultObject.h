#pragma once

#include <cstdint>

#include "api/HeaderRecord.h"
#include "api/JobReport.h"

// The details of one call, behind the C interface's opaque handle.
struct quindle_bmp_result {
  quindle::api::JobReport report;
  quindle::api::HeaderRecord header;
  bool hasHeader = false;
  std::uint64_t maxOutputBytes = QUINDLE_BMP_DEFAULT_MAX_OUTPUT_BYTES;
};
