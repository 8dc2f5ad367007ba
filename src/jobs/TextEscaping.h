#pragma once

#include <string>
#include <string_view>

namespace quindle {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points beyond U+10FFFF).
bool IsValidUtf8(std::string_view text);

// A file name or argument as it may be printed on a terminal: control
// characters, bidirectional controls (U+202E and its kin), backslashes and
// bytes that are not UTF-8 become C-style escapes (\n, \t, \\, \xNN), so a
// name can neither break a line, move the cursor nor show reordered. On
// Windows, where it separates folders, a backslash is shown as it is.
std::string Shown(std::string_view text);

// A JSON string literal; bytes that are not UTF-8 become U+FFFD, so the
// result is always valid JSON; controls, bidirectional ones included, are
// \u escapes.
std::string JsonString(std::string_view text);

// One word for a POSIX shell, quoted only when it needs it; names with control
// characters or bytes that are not UTF-8 use bash's $'...' form.
std::string ShellWord(std::string_view text);

}  // namespace quindle
