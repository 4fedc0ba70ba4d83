#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/text/utf.h"

using namespace kestrum;

namespace {

std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace

TEST(Utf, Utf8ToUtf16UnderEachRule) {
  // Engine text keeps a surrogate's three-byte form as that unit; strict
  // reading refuses it, and gives one U+FFFD per byte of a broken sequence
  // where TextDecoder gives one per sequence.
  constexpr char16_t R = 0xFFFD;
  struct Case {
    std::string text;
    std::u16string engine;
    std::u16string strict;
    std::string decoded;  // decodeUtf8
  };
  const Case cases[] = {
      {"A\xC3\xA9\xE2\x82\xAC", u"A\u00E9\u20AC", u"A\u00E9\u20AC", "A\xC3\xA9\xE2\x82\xAC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"\xED\xA0\x80", {0xD800}, {R, R, R}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xE2\x82"
       "A",
       {R, u'A'},
       {R, R, u'A'},
       "\xEF\xBF\xBD"
       "A"},
      {"\xF0\x9F\x98", {R}, {R, R, R}, "\xEF\xBF\xBD"},
      {"\xC0\xAF\x80", {R, R, R}, {R, R, R}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80", {R, R, R, R}, {R, R, R, R}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8ToUtf16(c.text), c.engine) << testing::PrintToString(c.text);
    EXPECT_EQ(utf8ToUtf16(c.text, Utf8Input::Strict), c.strict) << testing::PrintToString(c.text);
    EXPECT_EQ(decodeUtf8(bytesOf(c.text)), c.decoded) << testing::PrintToString(c.text);
  }
}

TEST(Utf, Utf16ToUtf8KeepsOrReplacesLoneSurrogates) {
  struct Case {
    std::u16string units;
    std::string kept;
    std::string replaced;
  };
  const Case cases[] = {
      {u"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {{0xD83D, u'A'},
       "\xED\xA0\xBD"
       "A",
       "\xEF\xBF\xBD"
       "A"},
      {{0xDE00, 0xD83D}, "\xED\xB8\x80\xED\xA0\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf16ToUtf8(c.units), c.kept) << testing::PrintToString(c.kept);
    EXPECT_EQ(utf16ToUtf8(c.units, LoneSurrogate::Replace), c.replaced) << testing::PrintToString(c.kept);
    // Kept forms round-trip; what the page's encoder writes has them replaced.
    EXPECT_EQ(utf8ToUtf16(c.kept), c.units);
    EXPECT_EQ(encodeUtf8(c.kept), c.replaced);
  }
}
