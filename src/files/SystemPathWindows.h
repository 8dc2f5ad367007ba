#pragma once

#include <string>
#include <system_error>

namespace quindle::platform {

// A path in the form the wide file functions take.
struct SystemPath {
  std::wstring path;
  bool reservedDevice = false;  // NUL, CON, COM1 and the like, in any folder
};

// The UTF-16 name a UTF-8 (WTF-8, files/Wtf8.h) path came from, made absolute
// by the system's own rules, once: a relative path is resolved against the
// current folder of this moment, and a reserved device name becomes \\.\NAME
// whatever folder or extension it is given with. A path that would reach
// MAX_PATH, or whose temporary would, is prefixed \\?\, so that long paths
// work without the process opting in. Paths already in the \\?\ or \\.\ form
// are the caller's choice and kept. The ANSI code page is never involved: it
// cannot hold most names, and its best-fit mapping could turn a character
// into another one, even into a path separator.
std::error_code ToSystemPath(const char* path, SystemPath& result);

}  // namespace quindle::platform
