#include "jobs/ScaleJob.h"

#include <new>

#include "jobs/DecodeJob.h"
#include "jobs/HeaderReport.h"
#include "jobs/RefusalReason.h"
#include "utilities/ScaleImage.h"

namespace quindle {

std::string LoadForScaling(BitmapImage& image, const std::string& path,
                           DecodeJobOutcome& outcome) {
  try {
    outcome = DecodeFileJob(path.c_str(), image);
  } catch (const std::bad_alloc&) {
    outcome.load = LoadStatus::OutOfMemory;
  }
  if (outcome.Read() && !outcome.openError) return {};
  HeaderReport report = InspectFile(path);
  if (outcome.load == LoadStatus::CannotOpen) {
    report.openError = outcome.openError;
  } else if (outcome.openError) {
    report.readError = outcome.openError;
  }
  return ReadFailureReason(report, outcome.load, outcome.status, path);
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
