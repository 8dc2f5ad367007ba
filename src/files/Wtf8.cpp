#include "files/Wtf8.h"

#include <cstddef>
#include <cstdint>

namespace quindle {
namespace {

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf8(std::string& out, char32_t codePoint) {
  const auto byte = [](char32_t value) { return static_cast<char>(static_cast<std::uint8_t>(value)); };
  if (codePoint < 0x80) {
    out += byte(codePoint);
  } else if (codePoint < 0x800) {
    out += byte(0xC0 | (codePoint >> 6));
    out += byte(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += byte(0xE0 | (codePoint >> 12));
    out += byte(0x80 | ((codePoint >> 6) & 0x3F));
    out += byte(0x80 | (codePoint & 0x3F));
  } else {
    out += byte(0xF0 | (codePoint >> 18));
    out += byte(0x80 | ((codePoint >> 12) & 0x3F));
    out += byte(0x80 | ((codePoint >> 6) & 0x3F));
    out += byte(0x80 | (codePoint & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t codePoint) {
  if (codePoint < 0x10000) {
    out += static_cast<char16_t>(codePoint);
  } else {
    out += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
  }
}

// The code point starting at text[at], advancing `at` past it; nothing for a
// sequence that is not the shortest form of a code point up to U+10FFFF.
std::optional<char32_t> DecodeOne(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  std::size_t length = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
  } else {
    return std::nullopt;
  }
  if (text.size() - at < length) return std::nullopt;
  char32_t codePoint = lead & (0xFFu >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    codePoint = (codePoint << 6) | (next & 0x3Fu);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < kSmallest[length] || codePoint > 0x10FFFF) return std::nullopt;
  at += length;
  return codePoint;
}

}  // namespace

namespace {

// UTF-8 for the code points of `text`; an unpaired surrogate goes through
// `unpaired` as its own code point.
template <typename Unpaired>
std::string EncodeUtf8(std::u16string_view text, Unpaired unpaired) {
  std::string out;
  // No code unit takes more than three bytes (a pair takes four for two).
  out.reserve(3 * text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = text[i];
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      const char32_t low = text[++i];
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      unpaired(out, unit);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace

std::string Wtf8FromUtf16(std::u16string_view text) {
  return EncodeUtf8(text, [](std::string& out, char32_t unit) { AppendUtf8(out, unit); });
}

std::string Utf8FromUtf16(std::u16string_view text, char replacement) {
  return EncodeUtf8(text, [replacement](std::string& out, char32_t) { out += replacement; });
}

std::optional<std::u16string> Utf16FromWtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  bool afterHighSurrogate = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::optional<char32_t> codePoint = DecodeOne(text, at);
    if (!codePoint) return std::nullopt;
    // A pair is always written as one four-byte code point.
    if (afterHighSurrogate && IsLowSurrogate(*codePoint)) return std::nullopt;
    afterHighSurrogate = IsHighSurrogate(*codePoint);
    AppendUtf16(out, *codePoint);
  }
  return out;
}

}  // namespace quindle
