/*
 * Renders arbitrary bytes for a terminal (Shown), a JSON string (JsonString) and a POSIX shell
 * (ShellWord). Each walks the text one well-formed UTF-8 sequence at a time through
 * SequenceLength, so a stray byte is handled alone and never swallows the bytes after it. Escaped
 * turns stray bytes, C0 and C1 controls, DEL and bidirectional controls into \xNN escapes.
 * NeedsEscapes tells ShellWord when a word needs bash's $'...' form.
 */
#include "jobs/TextEscaping.h"

#include <cstdint>
#include <cstdio>

namespace quindle {
namespace {

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t code = 0;
  std::uint32_t smallest = 0;
  // Leads C0 and C1 are left out because every two-byte form they start is overlong; bytes 0x80 to
  // 0xBF are continuation bytes and fall to the else.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
    smallest = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed, so the loop below never reads
  // past it.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    if ((next & 0xC0u) != 0x80) return 0;
    code = (code << 6) | (next & 0x3Fu);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  // For example, E0 80 80 decodes to 0, below 0x800, and ED A0 80 decodes to the surrogate 0xD800;
  // both give 0, as does F4 90 80 80 at 0x110000.
  return code < smallest || surrogate || code > 0x10FFFF ? 0 : length;
}

std::string Hex(unsigned char byte, const char* format) {
  char text[8];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(byte));
  return text;
}

// Control characters of both C0 and C1 ranges, and DEL: a terminal acts on them.
bool IsControl(std::uint32_t code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

std::uint32_t TwoByteCode(std::string_view text, std::size_t at) {
  return ((static_cast<unsigned char>(text[at]) & 0x1Fu) << 6) |
         (static_cast<unsigned char>(text[at + 1]) & 0x3Fu);
}

std::uint32_t ThreeByteCode(std::string_view text, std::size_t at) {
  return ((static_cast<unsigned char>(text[at]) & 0x0Fu) << 12) |
         ((static_cast<unsigned char>(text[at + 1]) & 0x3Fu) << 6) |
         (static_cast<unsigned char>(text[at + 2]) & 0x3Fu);
}

// The bidirectional marks, embeddings, overrides and isolates: a terminal
// that applies them would show a name reordered ("gpj.exe" as "exe.jpg").
bool IsBidiControl(std::uint32_t code) {
  return code == 0x061C || code == 0x200E || code == 0x200F ||
         (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// A well-formed sequence of `length` bytes that must be escaped.
bool MustEscape(std::string_view text, std::size_t at, std::size_t length) {
  switch (length) {
    case 1:
      return IsControl(static_cast<unsigned char>(text[at]));
    case 2: {
      const std::uint32_t code = TwoByteCode(text, at);
      return IsControl(code) || IsBidiControl(code);
    }
    case 3:
      // Every three-byte code is at least 0x800, past all controls, so only the bidirectional ones
      // matter.
      return IsBidiControl(ThreeByteCode(text, at));
    default:
      return false;
  }
}

// On Windows the backslash separates folders, and names hold no controls
// for its escapes to be taken for: paths are shown as Windows users write
// them. A shell word still escapes it.
#if defined(_WIN32)
constexpr bool kBackslashSeparatesFolders = true;
#else
constexpr bool kBackslashSeparatesFolders = false;
#endif

// C-style escapes for whatever a terminal would act on or cannot show.
std::string Escaped(std::string_view text, bool escapeQuote) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = SequenceLength(text, i);
    if (length == 0) {
      out += Hex(byte, "\\x%02X");
      ++i;
      continue;
    }
    if (length > 1 && MustEscape(text, i, length)) {
      for (std::size_t k = 0; k < length; ++k) {
        out += Hex(static_cast<unsigned char>(text[i + k]), "\\x%02X");
      }
      i += length;
      continue;
    }
    if (length == 1) {
      switch (byte) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        // On Windows an unquoted backslash stays single; in the shell form it is always doubled,
        // since $'...' reads a backslash as an escape.
        case '\\': out += escapeQuote || !kBackslashSeparatesFolders ? "\\\\" : "\\"; break;
        case '\'':
          // Inside $'...' a bare quote would end the word, so it is escaped only there.
          out += escapeQuote ? "\\'" : "'";
          break;
        default:
          // Other C0 controls and DEL become \xNN; any other ASCII byte prints as itself.
          out += IsControl(byte) ? Hex(byte, "\\x%02X") : std::string(1, static_cast<char>(byte));
      }
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

bool NeedsEscapes(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = SequenceLength(text, i);
    // Backslashes and quotes are not counted here, because single quotes keep them as they are.
    if (length == 0 || MustEscape(text, i, length)) return true;
    i += length;
  }
  return false;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string Shown(std::string_view text) { return Escaped(text, false); }

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = SequenceLength(text, i);
    if (length == 0) {
      // Each malformed byte becomes its own U+FFFD, written in UTF-8.
      out += "\xEF\xBF\xBD";
      ++i;
    } else if (length > 1) {
      const std::uint32_t code = length == 2   ? TwoByteCode(text, i)
                                 : length == 3 ? ThreeByteCode(text, i)
                                               : 0;
      if (IsControl(code) || IsBidiControl(code)) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(code));
        out += escape;
      } else {
        out.append(text.substr(i, length));
      }
      i += length;
    } else {
      if (byte == '"' || byte == '\\') {
        out += '\\';
        out += static_cast<char>(byte);
      } else if (byte < 0x20 || byte == 0x7F) {
        out += Hex(byte, "\\u%04x");
      } else {
        out += static_cast<char>(byte);
      }
      ++i;
    }
  }
  return out + "\"";
}

std::string ShellWord(std::string_view text) {
  // With escapeQuote set, Escaped turns quotes into \' and backslashes into \\, which is how
  // $'...' reads them.
  if (NeedsEscapes(text)) return "$'" + Escaped(text, true) + "'";
  // Text made only of these characters needs no quoting; an empty word is not plain, so it comes
  // out as ''.
  const bool plain = !text.empty() && text.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_-+=.,/:@%") == std::string_view::npos;
  if (plain) return std::string(text);
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      // A single quote cannot be escaped inside single quotes, so the quoted part closes, an
      // escaped quote follows and a new part opens: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace quindle
