#include "jobs/OutputLimit.h"

namespace quindle {

std::string LargeOutputReason(const LargeOutput& refused) {
  return "its output would be " + std::to_string(refused.outputBytes) + " bytes from " +
         std::to_string(refused.inputBytes) + " bytes of input, over the limit of " +
         std::to_string(refused.maxOutputBytes) + " bytes (and " +
         std::to_string(kLargeOutputRatio) + " times the input)";
}

}  // namespace quindle
