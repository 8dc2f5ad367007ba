#pragma once

#include <system_error>

namespace quindle {

// Failures of putting an output in place that the system has no code for.
enum class OutputError {
  kReplacedMeanwhile = 1,  // another writer gave the target's name to its own file
  kCreatedMeanwhile,       // another writer created the new target first
};

std::error_code MakeErrorCode(OutputError error);

// The system's reason `cause` for a failure that struck after the first byte
// of a target rewritten in place had changed: the target is left partly
// rewritten, and the message says so.
std::error_code PartlyRewritten(std::error_code cause);
bool IsPartlyRewritten(std::error_code error);

// The system's reason `cause` for a failure of an unnamed temporary file (a
// spool), with the folder it is made in named in the message.
std::error_code TemporaryFailed(std::error_code cause);
bool IsTemporaryFailure(std::error_code error);

}  // namespace quindle
