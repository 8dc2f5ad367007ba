#include "WindowsConsole.h"

#include <windows.h>

#include <cstdlib>

namespace quindle::tool {
namespace {

UINT previousCodePage = 0;

void RestoreCodePage() { SetConsoleOutputCP(previousCodePage); }

}  // namespace

void UseUtf8Console() noexcept {
  // Without a console there is nothing to switch; pipes receive the UTF-8 as
  // it is.
  previousCodePage = GetConsoleOutputCP();
  if (previousCodePage == 0 || previousCodePage == CP_UTF8) return;
  if (SetConsoleOutputCP(CP_UTF8)) std::atexit(RestoreCodePage);
}

}  // namespace quindle::tool
