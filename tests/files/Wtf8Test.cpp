#include "files/Wtf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quindle {
namespace {

TEST(Wtf8, EveryUtf16NameSurvivesTheRoundTrip) {
  struct Case {
    std::u16string wide;
    std::string bytes;
  };
  const Case cases[] = {
      {u"", ""},
      {u"C:\\photos\\a.bmp", "C:\\photos\\a.bmp"},
      {u"\u5199\u771f.bmp", "\xe5\x86\x99\xe7\x9c\x9f.bmp"},
      {u"\u0395\u03bb", "\xce\x95\xce\xbb"},
      {u"a\uff0fb", "a\xef\xbc\x8f" "b"},  // a fullwidth solidus stays a letter
      {u"emoji\U0001F600", "emoji\xf0\x9f\x98\x80"},
      {u"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
      // Unpaired surrogates, which Windows names may hold.
      {std::u16string{u'a', char16_t{0xD800}, u'b'}, "a\xed\xa0\x80" "b"},
      {std::u16string{char16_t{0xDC00}}, "\xed\xb0\x80"},
      {std::u16string{char16_t{0xDC00}, char16_t{0xD800}}, "\xed\xb0\x80\xed\xa0\x80"},
      {std::u16string{char16_t{0xD83D}}, "\xed\xa0\xbd"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Wtf8FromUtf16(c.wide), c.bytes);
    EXPECT_EQ(Utf16FromWtf8(c.bytes), c.wide);
  }
}

TEST(Wtf8, RefusesBytesItNeverMakes) {
  const std::string refused[] = {
      "\x80",                      // a continuation byte first
      "\xc3",                      // cut short
      "\xe5\x86",                  // cut short
      "\xc0\xaf",                  // overlong '/'
      "\xe0\x80\xaf",              // overlong '/'
      "\xf0\x80\x80\xaf",          // overlong '/'
      "\xf4\x90\x80\x80",          // past U+10FFFF
      "\xf8\x88\x80\x80\x80",      // five-byte form
      "\xed\xa0\xbd\xed\xb8\x80",  // a pair written as two halves
      "a\xff" "b",
  };
  for (const std::string& bytes : refused) {
    EXPECT_FALSE(Utf16FromWtf8(bytes).has_value()) << testing::PrintToString(bytes);
  }
}

// Every byte string is either refused or the one spelling of its UTF-16, and
// every UTF-16 string comes back as it went: no name has two spellings, none
// is lost. Strings of up to four bytes from the bytes that matter to UTF-8,
// and strings of up to two units from the edges of every range.
TEST(Wtf8, OneSpellingPerName) {
  const unsigned char bytes[] = {0x00, 0x2F, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                 0xC2, 0xDF, 0xE0, 0xED, 0xEE, 0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFF};
  std::vector<std::string> strings{""};
  for (std::size_t length = 1; length <= 4; ++length) {
    const std::size_t shorter = strings.size();
    for (std::size_t i = 0; i < shorter; ++i) {
      if (strings[i].size() != length - 1) continue;
      for (const unsigned char byte : bytes) strings.push_back(strings[i] + static_cast<char>(byte));
    }
  }
  for (const std::string& text : strings) {
    if (const std::optional<std::u16string> wide = Utf16FromWtf8(text)) {
      EXPECT_EQ(Wtf8FromUtf16(*wide), text) << testing::PrintToString(text);
    }
  }

  const char16_t units[] = {0x0000, 0x002F, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF, 0xD800,
                            0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFF0F, 0xFFFF};
  for (const char16_t first : units) {
    for (const char16_t second : units) {
      for (const std::u16string& wide : {std::u16string{first}, std::u16string{first, second}}) {
        EXPECT_EQ(Utf16FromWtf8(Wtf8FromUtf16(wide)), wide);
      }
    }
  }
}

}  // namespace
}  // namespace quindle
