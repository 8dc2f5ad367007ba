/*
 * Expands the wildcard arguments of a Windows command line. ExpandWildcards keeps the program
 * name, any option before "--" and any word without `*` or `?` as it is. Each other word goes to
 * Expand, which splits off the folder, lists that folder with FindFirstFileExW and tests each name
 * with Matches. Matches compares letters without case through SameLetter. The matches are appended
 * in sorted order, or the word itself when nothing matches.
 */
#include "WindowsWildcards.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "files/SystemPathWindows.h"
#include "files/Wtf8.h"

namespace quindle::tool {
namespace {

bool SameLetter(char16_t a, char16_t b) {
  // Compares one UTF-16 code unit with each, ignoring case, through the ordinal comparison.
  return a == b || CompareStringOrdinal(reinterpret_cast<const wchar_t*>(&a), 1,
                                        reinterpret_cast<const wchar_t*>(&b), 1,
                                        TRUE) == CSTR_EQUAL;
}

// `*` matches any run of code units, `?` any one; the last star is returned
// to when a later part fails, which keeps the match linear in practice.
bool Matches(std::u16string_view pattern, std::u16string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::optional<std::size_t> star;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      // Remembers where the star sits and which name unit it began absorbing.
      star = p++;
      starName = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || SameLetter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star) {
      // Backtrack: the last star absorbs one more unit. For pattern "*b" and name "ab", 'b' fails
      // against 'a', so the star takes "a" and 'b' then matches.
      p = *star + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

void Expand(const std::string& argument, std::vector<std::string>& expanded) {
  // Splitting at ':' too lets "C:*.bmp" keep "C:" as its folder. The folder keeps its separator so
  // names can be appended straight to it.
  const std::size_t cut = argument.find_last_of("\\/:");
  const std::string folder = cut == std::string::npos ? std::string() : argument.substr(0, cut + 1);
  const std::optional<std::u16string> pattern =
      Utf16FromWtf8(std::string_view(argument).substr(folder.size()));
  platform::SystemPath search;
  // Falls back to the word as typed when its last part is not valid WTF-8 or is empty, when the
  // folder itself holds a wildcard, or when ToSystemPath returns nonzero.
  if (!pattern || pattern->empty() || folder.find_first_of("*?") != std::string::npos ||
      platform::ToSystemPath((folder.empty() ? std::string(".\\*") : folder + "*").c_str(),
                             search)) {
    expanded.push_back(argument);
    return;
  }
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry = {};
  const HANDLE find = FindFirstFileExW(search.path.c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::u16string_view name(reinterpret_cast<const char16_t*>(entry.cFileName));
      if (name == u"." || name == u"..") continue;
      // Dot names are skipped unless the pattern starts with a dot, as a POSIX shell does.
      if (name.starts_with(u'.') && !pattern->starts_with(u'.')) continue;
      if (Matches(*pattern, name)) names.push_back(folder + Wtf8FromUtf16(name));
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  if (names.empty()) {
    expanded.push_back(argument);
    return;
  }
  // Sorts by the bytes of the WTF-8 strings, not by any locale.
  std::sort(names.begin(), names.end());
  expanded.insert(expanded.end(), names.begin(), names.end());
}

}  // namespace

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments) {
  std::vector<std::string> expanded;
  bool options = true;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") options = false;
    const bool option = options && argument.starts_with("-");
    // Index 0 is the program name and is never expanded.
    if (i == 0 || option || argument.find_first_of("*?") == std::string::npos) {
      expanded.push_back(argument);
    } else {
      Expand(argument, expanded);
    }
  }
  return expanded;
}

}  // namespace quindle::tool
