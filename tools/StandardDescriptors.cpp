/*
 * Handles the POSIX side of standard streams. OpenClosedStandardDescriptors is meant to run once,
 * before the tool opens any file; it fills closedAtStart with which of descriptors 0 to 2 were
 * closed. StandardStreamProblem reads that record afterwards, because once a closed descriptor is
 * reopened on /dev/null it can no longer be told apart from an open one.
 */
#include "StandardDescriptors.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace quindle::tool {
namespace {

// Every field stays false until OpenClosedStandardDescriptors runs.
ClosedStandardDescriptors closedAtStart;

bool OpenIfClosed(int descriptor) {
  // Only EBADF means the descriptor is closed; a failure with any other error counts as open.
  if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) return false;
  // open() takes the lowest free number, which is this one once the lower
  // ones are open; dup2 covers anything else.
  const int opened = open("/dev/null", O_RDWR);
  if (opened >= 0 && opened != descriptor) {
    dup2(opened, descriptor);
    close(opened);
  }
  // The descriptor is reported as closed even when /dev/null could not be opened.
  return true;
}

// Whether a named output is a terminal (/dev/tty, /dev/stdout on one): an
// image written there would fill the screen with binary.
bool NamesATerminal(const std::string& path) {
  struct stat status {};
  // Only character devices can be terminals; a path that does not exist yet fails stat and is
  // therefore not a terminal.
  if (path.empty() || stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) return false;
  // O_NONBLOCK keeps the open from waiting on the device; O_NOCTTY keeps a terminal from becoming
  // the process's controlling terminal.
  const int descriptor = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool terminal = isatty(descriptor) != 0;
  close(descriptor);
  return terminal;
}

}  // namespace

ClosedStandardDescriptors OpenClosedStandardDescriptors() noexcept {
  // Going in order 0, 1, 2 lets open() fill each gap with the lowest free number.
  closedAtStart.input = OpenIfClosed(STDIN_FILENO);
  closedAtStart.output = OpenIfClosed(STDOUT_FILENO);
  closedAtStart.error = OpenIfClosed(STDERR_FILENO);
  return closedAtStart;
}

const ClosedStandardDescriptors& StandardDescriptorsAtStart() noexcept { return closedAtStart; }

std::string StandardStreamProblem(const std::string& input, const std::string& output) {
  if (input == "-" && closedAtStart.input) return "standard input is closed";
  if (input == "-" && isatty(STDIN_FILENO) != 0) {
    return "standard input is a terminal; pipe a BMP file in, or name a file instead of -";
  }
  if (output == "-" && closedAtStart.output) return "standard output is closed";
  if (output == "-" && isatty(STDOUT_FILENO) != 0) {
    return "standard output is a terminal; redirect it to a file or a pipe, or name a file "
           "instead of -";
  }
  if (output != "-" && NamesATerminal(output)) {
    return "the output is a terminal; redirect it to a file or a pipe, or name a file";
  }
  return {};
}

bool StandardErrorIsTerminal() noexcept { return isatty(STDERR_FILENO) != 0; }

std::size_t StandardErrorColumns() noexcept {
  winsize size = {};
  // The ioctl fails when standard error is not a terminal, and 0 then tells the caller to assume a
  // width.
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace quindle::tool
