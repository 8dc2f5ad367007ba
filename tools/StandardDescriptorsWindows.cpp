#include "StandardDescriptors.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "WindowsConsole.h"
#include "files/SystemPathWindows.h"

namespace quindle::tool {
namespace {

ClosedStandardDescriptors closedAtStart;

// A program started without a console or with a handle closed has no stream
// behind the descriptor; it is opened on NUL so that nothing the tool opens
// later can take its number.
bool OpenIfClosed(int descriptor) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (handle != INVALID_HANDLE_VALUE && handle != nullptr &&
      reinterpret_cast<intptr_t>(handle) != -2) {
    return false;
  }
  const int opened = _open("NUL", _O_RDWR | _O_BINARY);
  if (opened >= 0 && opened != descriptor) {
    _dup2(opened, descriptor);
    _close(opened);
  }
  return true;
}

// A console, not merely a character device: NUL is one too, and _isatty
// says yes to it.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

bool DescriptorIsConsole(int descriptor) {
  return IsConsole(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)));
}

// Whether a named output is the console (CON, CONOUT$): an image written
// there would fill the window with binary.
bool NamesAConsole(const std::string& path) {
  platform::SystemPath system;
  if (path.empty() || platform::ToSystemPath(path.c_str(), system) || !system.reservedDevice) {
    return false;
  }
  const HANDLE handle = CreateFileW(system.path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool console = IsConsole(handle);
  CloseHandle(handle);
  return console;
}

}  // namespace

ClosedStandardDescriptors OpenClosedStandardDescriptors() noexcept {
  closedAtStart.input = OpenIfClosed(0);
  closedAtStart.output = OpenIfClosed(1);
  closedAtStart.error = OpenIfClosed(2);
  // Images pass through the standard streams byte for byte: no CR added
  // before LF, and no Ctrl-Z taken for the end.
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  return closedAtStart;
}

const ClosedStandardDescriptors& StandardDescriptorsAtStart() noexcept { return closedAtStart; }

std::string StandardStreamProblem(const std::string& input, const std::string& output) {
  if (input == "-" && closedAtStart.input) return "standard input is closed";
  if (input == "-" && DescriptorIsConsole(0)) {
    return "standard input is the console; pipe a BMP file in, or name a file instead of -";
  }
  if (output == "-" && closedAtStart.output) return "standard output is closed";
  if (output == "-" && DescriptorIsConsole(1)) {
    return "standard output is the console; redirect it to a file or a pipe, or name a file "
           "instead of -";
  }
  if (output != "-" && NamesAConsole(output)) {
    return "the output is the console; redirect it to a file or a pipe, or name a file";
  }
  return {};
}

bool StandardErrorIsTerminal() noexcept {
  return DescriptorIsConsole(2) && ConsoleErrorTakesEscapes();
}

std::size_t StandardErrorColumns() noexcept {
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  if (!GetConsoleScreenBufferInfo(reinterpret_cast<HANDLE>(_get_osfhandle(2)), &info)) return 0;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? static_cast<std::size_t>(columns) : 0;
}

}  // namespace quindle::tool
