#include "WindowsConsole.h"

#include <windows.h>

#include <cstdlib>

namespace quindle::tool {
namespace {

UINT previousCodePage = 0;
bool switched = false;

}  // namespace

void RestoreConsoleCodePage() noexcept {
  if (switched) SetConsoleOutputCP(previousCodePage);
}

void UseUtf8Console() noexcept {
  // Without a console there is nothing to switch; pipes receive the UTF-8 as
  // it is.
  previousCodePage = GetConsoleOutputCP();
  if (previousCodePage == 0 || previousCodePage == CP_UTF8) return;
  if (!SetConsoleOutputCP(CP_UTF8)) return;
  switched = true;
  std::atexit(RestoreConsoleCodePage);
}

}  // namespace quindle::tool
