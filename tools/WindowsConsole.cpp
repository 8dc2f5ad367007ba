#include "WindowsConsole.h"

#include <io.h>
#include <windows.h>

#include <cstdlib>

namespace quindle::tool {
namespace {

UINT previousCodePage = 0;
bool codePageSwitched = false;
DWORD previousErrorMode = 0;
bool errorModeSwitched = false;

HANDLE StandardError() { return reinterpret_cast<HANDLE>(_get_osfhandle(2)); }

}  // namespace

void UseUtf8Console() noexcept {
  // Without a console there is nothing to switch; pipes receive the UTF-8 as
  // it is.
  previousCodePage = GetConsoleOutputCP();
  if (previousCodePage == 0 || previousCodePage == CP_UTF8) return;
  if (!SetConsoleOutputCP(CP_UTF8)) return;
  codePageSwitched = true;
  std::atexit(RestoreConsole);
}

bool ConsoleErrorTakesEscapes() noexcept {
  DWORD mode = 0;
  if (!GetConsoleMode(StandardError(), &mode)) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  // Consoles before Windows 10 refuse; the progress line is then not drawn.
  if (!SetConsoleMode(StandardError(), mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
  previousErrorMode = mode;
  if (!errorModeSwitched && !codePageSwitched) std::atexit(RestoreConsole);
  errorModeSwitched = true;
  return true;
}

void RestoreConsole() noexcept {
  if (codePageSwitched) SetConsoleOutputCP(previousCodePage);
  if (errorModeSwitched) SetConsoleMode(StandardError(), previousErrorMode);
}

}  // namespace quindle::tool
