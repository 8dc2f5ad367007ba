/*
 * Converts between the tool's UTF-8 or WTF-8 strings and std::filesystem paths. On Windows the
 * conversion goes through UTF-16 and builds the path from wide characters; elsewhere strings pass
 * through unchanged. The same split gives folder-entry keys, upper-cased on Windows, and help
 * examples with backslashes on Windows.
 */
#include "ToolPath.h"

#if defined(_WIN32)
#include <algorithm>
#include <windows.h>

#include <optional>

#include "files/Wtf8.h"
#endif

namespace quindle::tool {

#if defined(_WIN32)
std::filesystem::path PathFromUtf8(const std::string& path) {
  // Only the tool's own arguments and names built from them arrive here, and
  // those came from UTF-16.
  const std::optional<std::u16string> wide = Utf16FromWtf8(path);
  // Text that is not valid WTF-8 falls back to the narrow constructor, which reads it through the
  // ANSI code page.
  if (!wide) return std::filesystem::path(path);
  // wchar_t is 16 bits on Windows, so the UTF-16 units are copied across one for one.
  return std::filesystem::path(std::wstring(wide->begin(), wide->end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  return Wtf8FromUtf16(std::u16string(wide.begin(), wide.end()));
}

std::string FolderEntryKey(const std::string& name) {
  const std::optional<std::u16string> wide = Utf16FromWtf8(name);
  // Text that is empty or cannot be converted is returned unchanged as its own key.
  if (!wide || wide->empty()) return name;
  const int length = static_cast<int>(wide->size());
  std::u16string upper(wide->size(), u'\0');
  // The invariant locale gives the same upper case whatever the user's locale. Any result other
  // than the full length, including 0 on failure, falls back to the name as given.
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE,
                    reinterpret_cast<const wchar_t*>(wide->data()), length,
                    reinterpret_cast<wchar_t*>(upper.data()), length, nullptr, nullptr,
                    0) != length) {
    return name;
  }
  return Wtf8FromUtf16(upper);
}

std::string ExamplesForThisSystem(std::string examples) {
  // This replaces every slash in the text, including any that are not part of a path.
  std::replace(examples.begin(), examples.end(), '/', '\\');
  return examples;
}
#else
std::filesystem::path PathFromUtf8(const std::string& path) { return path; }

std::string Utf8FromPath(const std::filesystem::path& path) { return path.string(); }

std::string FolderEntryKey(const std::string& name) { return name; }

std::string ExamplesForThisSystem(std::string examples) { return examples; }
#endif

}  // namespace quindle::tool
