#pragma once

#include <cerrno>
#include <functional>
#include <system_error>

#include "files/ByteSource.h"
#include "files/FileStream.h"

namespace quindle {

// Runs `job(source, inputRead)` on the file `inputPath` names. `inputRead`
// closes the input, since the output about to take its place may name it, and
// then calls `beforeCommit`. An input that cannot be opened gives an Outcome
// whose openError says why.
template <typename Outcome, typename Job>
Outcome WithInputFile(const char* inputPath, const std::function<void()>& beforeCommit, Job job) {
  errno = 0;
  FileStream input = OpenFile(inputPath, "rb");
  if (!input) {
    Outcome outcome;
    outcome.openError =
        std::error_code(inputPath == nullptr ? EINVAL : errno, std::generic_category());
    return outcome;
  }
  FileSource source(input.get());
  return job(source, [&input, &beforeCommit] {
    input.reset();
    if (beforeCommit) beforeCommit();
  });
}

}  // namespace quindle
