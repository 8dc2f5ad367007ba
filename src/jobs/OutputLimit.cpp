/*
 * Builds the one-line message for an output refused by the size limit: the declared size and
 * depth, or a rescale's new size, followed by the output and input byte counts, the limit and
 * kLargeOutputRatio.
 */
#include "jobs/OutputLimit.h"

namespace quindle {

std::string LargeOutputReason(const LargeOutput& refused) {
  const std::string size = std::to_string(refused.width) + " x " + std::to_string(refused.height);
  return (refused.newSize ? "scaling to " + size + " pixels gives "
                          : "it declares " + size + " pixels at " + std::to_string(refused.depth) +
                                " bits: ") +
         std::to_string(refused.outputBytes) + " bytes of output from " +
         std::to_string(refused.inputBytes) + " bytes of input, over the limit of " +
         std::to_string(refused.maxOutputBytes) + " bytes (and " +
         std::to_string(kLargeOutputRatio) + " times the input)";
}

}  // namespace quindle
