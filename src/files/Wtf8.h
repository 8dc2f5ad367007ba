#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quindle {

// Paths travel through the portable code as UTF-8. Windows names are any
// sequence of UTF-16 code units, unpaired surrogates included, so there they
// are carried as WTF-8: UTF-8 in which an unpaired surrogate is written as the
// three bytes its code point would take. Every UTF-16 name survives the round
// trip, and valid UTF-16 gives plain UTF-8.
std::string Wtf8FromUtf16(std::u16string_view text);

// UTF-8 for valid UTF-16, with `replacement` for each unpaired surrogate: for
// systems whose names cannot hold one.
std::string Utf8FromUtf16(std::u16string_view text, char replacement);

// The UTF-16 that Wtf8FromUtf16 made; nothing for bytes it never makes
// (invalid or overlong UTF-8, code points past U+10FFFF, a surrogate pair
// written as two halves), so that no two byte strings name one file.
std::optional<std::u16string> Utf16FromWtf8(std::string_view text);

}  // namespace quindle
