#include "files/Wtf8.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quindle
