#include <string>
#include <string_view>
#include <vector>

#include "ToolMain.h"
#include "WindowsConsole.h"
#include "WindowsWildcards.h"
#include "files/Wtf8.h"

// The arguments are read as the UTF-16 Windows holds them, never through the
// ANSI code page, which cannot hold most names; they travel on as WTF-8.
int wmain(int argc, wchar_t** argv) {
  quindle::tool::UseUtf8Console();
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) {
    arguments.push_back(quindle::Wtf8FromUtf16(reinterpret_cast<const char16_t*>(argv[i])));
  }
  arguments = quindle::tool::ExpandWildcards(arguments);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return quindle::tool::ToolMain(static_cast<int>(arguments.size()), pointers.data());
}
