#include <cstdint>

#include "QuindleBMPBrightnessRGB.h"

#include "export/BrightenFile.h"
#include "export/NarrowPath.h"

namespace {

constexpr std::int32_t kDone = 999;
constexpr std::int32_t kFailed = 1;

}  // namespace

// The module's one entry point; everything else stays hidden. The public
// header declares it, so the compiler holds this definition to that
// declaration; on Windows the module-definition file also gives its ordinal.
extern "C" QUINDLE_BMP_API std::int32_t BMPBrightnessRGB(
    const char16_t* inputPath, const char16_t* outputPath, std::int32_t redPercent,
    std::int32_t greenPercent, std::int32_t bluePercent) {
  // Nothing may escape into a C host: memory exhaustion anywhere is a failure.
  try {
    if (inputPath == nullptr || outputPath == nullptr) {
      return kFailed;
    }
    const quindle::BrightnessOutcome outcome =
        quindle::BrightenFile(quindle::NarrowPath(inputPath).c_str(),
                              quindle::NarrowPath(outputPath).c_str(), redPercent, greenPercent,
                              bluePercent);
    return outcome.Succeeded() ? kDone : kFailed;
  } catch (...) {
    return kFailed;
  }
}
