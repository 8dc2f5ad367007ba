#pragma once

#include <cstdint>

#include "api/HeaderRecord.h"
#include "api/JobReport.h"
#include "quindle-bmp.h"

namespace quindle::api {

// The jobs behind the C interface, each the same library code the tool runs.
// Arguments are checked by the caller; these may throw only std::bad_alloc.
// An output that `maxOutputBytes` refuses (see jobs/OutputLimit.h) is not
// written.
JobReport BrightenJob(const quindle_bmp_input& input, const quindle_bmp_output& output,
                      std::int32_t redPercent, std::int32_t greenPercent,
                      std::int32_t bluePercent, std::uint64_t maxOutputBytes);
JobReport ScaleJob(const quindle_bmp_input& input, const quindle_bmp_output& output, char mode,
                   std::int32_t size, std::uint64_t maxOutputBytes);
JobReport InfoJob(const quindle_bmp_input& input, HeaderRecord& record);
JobReport MeasureJob(const quindle_bmp_input& input, double whitePercentile,
                     std::int32_t pointX, std::int32_t pointY, quindle_bmp_statistics& statistics);

}  // namespace quindle::api
