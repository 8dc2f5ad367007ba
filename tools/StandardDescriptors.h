#pragma once

#include <cstddef>
#include <string>

namespace quindle::tool {

// Which of descriptors 0, 1 and 2 were closed when the tool started.
struct ClosedStandardDescriptors {
  bool input = false;
  bool output = false;
  bool error = false;
};

// Opens each closed standard descriptor on /dev/null, so that no file the tool
// opens later can take its number and receive messages or image bytes meant
// for a standard stream. Returns which were closed.
ClosedStandardDescriptors OpenClosedStandardDescriptors() noexcept;

// What OpenClosedStandardDescriptors found, for commands that would read or
// write a standard stream.
const ClosedStandardDescriptors& StandardDescriptorsAtStart() noexcept;

// Why an image cannot be read from standard input or written to standard
// output (closed at start, or a terminal) when the input or the output is
// "-", or written to an output named as a terminal (/dev/tty); empty when
// nothing stands in the way.
std::string StandardStreamProblem(const std::string& input, const std::string& output);

// Whether standard error is a terminal (a console on Windows), where progress
// is drawn; and its width in columns, 0 when it cannot be told.
bool StandardErrorIsTerminal() noexcept;
std::size_t StandardErrorColumns() noexcept;

}  // namespace quindle::tool
