/*
 * Builds error codes that keep the system's errno value but name the circumstances of a failed
 * save. Two categories wrap a generic errno code, adding to its message while mapping back to the
 * generic condition; a third holds the output failures the system has no code for. The Is
 * functions tell a code's kind by its category object.
 */
#include "files/FileErrors.h"

#include <string>

#include "files/UnnamedTemporary.h"

namespace quindle {
namespace {

class OutputCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "quindle-output"; }
  std::string message(int value) const override {
    // A value outside the enumeration, which a cast from any int can give, falls through to the
    // generic text below.
    switch (static_cast<OutputError>(value)) {
      case OutputError::kReplacedMeanwhile:
        return "another writer replaced the file meanwhile; its file is left as it is";
      case OutputError::kCreatedMeanwhile:
        return "another writer created the file meanwhile; its file is left as it is";
    }
    return "unknown output error";
  }
};

// Categories that carry the system's errno and only add to its message.
class PartlyRewrittenCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "quindle-partly-rewritten"; }
  std::string message(int value) const override {
    return std::generic_category().message(value) +
           "; the file had to be rewritten in place and is left partly rewritten";
  }
  // The value is still an errno, so comparing the code with a std::errc such as no_space_on_device
  // still matches.
  std::error_condition default_error_condition(int value) const noexcept override {
    return {value, std::generic_category()};
  }
};

class TemporaryCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "quindle-temporary"; }
  std::string message(int value) const override {
    return "cannot write a temporary file in " + TemporaryFolder() + ": " +
           std::generic_category().message(value);
  }
  std::error_condition default_error_condition(int value) const noexcept override {
    return {value, std::generic_category()};
  }
};

const OutputCategory outputCategory;
const PartlyRewrittenCategory partlyRewrittenCategory;
const TemporaryCategory temporaryCategory;

}  // namespace

std::error_code MakeErrorCode(OutputError error) {
  return {static_cast<int>(error), outputCategory};
}

std::error_code PartlyRewritten(std::error_code cause) {
  // Only a generic code is wrapped: an OutputError, or a code already wrapped, comes back
  // unchanged, so wrapping twice is harmless.
  if (cause.category() != std::generic_category()) return cause;
  return {cause.value(), partlyRewrittenCategory};
}

bool IsPartlyRewritten(std::error_code error) {
  return error.category() == partlyRewrittenCategory;
}

std::error_code TemporaryFailed(std::error_code cause) {
  if (cause.category() != std::generic_category()) return cause;
  return {cause.value(), temporaryCategory};
}

bool IsTemporaryFailure(std::error_code error) { return error.category() == temporaryCategory; }

}  // namespace quindle
