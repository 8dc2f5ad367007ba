#include "ToolPath.h"

#if defined(_WIN32)
#include <optional>

#include "files/Wtf8.h"
#endif

namespace quindle::tool {

#if defined(_WIN32)
std::filesystem::path PathFromUtf8(const std::string& path) {
  // Only the tool's own arguments and names built from them arrive here, and
  // those came from UTF-16.
  const std::optional<std::u16string> wide = Utf16FromWtf8(path);
  if (!wide) return std::filesystem::path(path);
  return std::filesystem::path(std::wstring(wide->begin(), wide->end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  return Wtf8FromUtf16(std::u16string(wide.begin(), wide.end()));
}
#else
std::filesystem::path PathFromUtf8(const std::string& path) { return path; }

std::string Utf8FromPath(const std::filesystem::path& path) { return path.string(); }
#endif

}  // namespace quindle::tool
