#include "StreamBrightness.h"

#include <cerrno>
#include <new>

#include "bmp/BmpWriter.h"
#include "export/ChannelBrightness.h"

namespace quindle::tool {
namespace {

LoadStatus LoadOrRefuse(BitmapImage& image, std::FILE* input) {
  try {
    return LoadFromStream(image, input);
  } catch (const std::bad_alloc&) {
    return LoadStatus::OutOfMemory;
  }
}

}  // namespace

BrightnessOutcome BrightenStream(std::FILE* input, std::FILE* output, std::int32_t redPercent,
                                 std::int32_t greenPercent, std::int32_t bluePercent) {
  BrightnessOutcome outcome;
  BitmapImage image;
  outcome.load = LoadOrRefuse(image, input);
  if (outcome.load != LoadStatus::Loaded) return outcome;
  const ChannelTables tables = MakeBrightnessTables(redPercent, greenPercent, bluePercent);
  errno = 0;
  if (!SaveToStream(image, output, &tables) || std::fflush(output) != 0) {
    outcome.saveError = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
  }
  return outcome;
}

BrightnessOutcome BrightenStreamIntoFile(std::FILE* input, const char* outputPath,
                                         std::int32_t redPercent, std::int32_t greenPercent,
                                         std::int32_t bluePercent) {
  BrightnessOutcome outcome;
  BitmapImage image;
  outcome.load = LoadOrRefuse(image, input);
  if (outcome.load != LoadStatus::Loaded) return outcome;
  const ChannelTables tables = MakeBrightnessTables(redPercent, greenPercent, bluePercent);
  outcome.saveError = SaveWithReason(image, outputPath, &tables);
  return outcome;
}

}  // namespace quindle::tool
