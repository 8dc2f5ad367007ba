#include "jobs/ScaleJob.h"

#include <new>

#include "jobs/HeaderReport.h"
#include "jobs/RefusalReason.h"
#include "utilities/ScaleImage.h"

namespace quindle {

std::string LoadForScaling(BitmapImage& image, const std::string& path) {
  LoadStatus status = LoadStatus::OutOfMemory;
  std::error_code openError;
  try {
    status = LoadWithStatus(image, path.c_str(), &openError);
  } catch (const std::bad_alloc&) {
  }
  if (status == LoadStatus::Loaded) return {};
  HeaderReport report = InspectFile(path);
  if (status == LoadStatus::CannotOpen) {
    report.openError = openError;
  } else if (openError) {
    report.readError = openError;
  }
  return LoadFailureReason(report, status, path);
}

ScaleStatus ScaleLoaded(BitmapImage& image, char mode, std::int32_t size) {
  try {
    return ScaleImage(image, mode, size) ? ScaleStatus::Scaled : ScaleStatus::TooLarge;
  } catch (const std::bad_alloc&) {
    return ScaleStatus::OutOfMemory;
  }
}

std::string ScaleFailureReason(ScaleStatus status) {
  switch (status) {
    case ScaleStatus::Scaled:
      return {};
    case ScaleStatus::TooLarge:
      return "the new size would exceed the limit of 268435456 pixels";
    case ScaleStatus::OutOfMemory:
      break;
  }
  return "not enough memory for the new size";
}

}  // namespace quindle
