/*
 * Checks two treatments of malformed UTF-8: lossy_utf8 substitutes U+FFFD (EF BF BD), while
 * is_valid_utf8 refuses the text.
 */
#include <gtest/gtest.h>

#include "host/text.h"

namespace kestrum::host {
namespace {

TEST(LossyUtf8, ReplacesWhatIsNotUtf8) {
  EXPECT_EQ(lossy_utf8("plain"), "plain");
  EXPECT_EQ(lossy_utf8("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(lossy_utf8("caf\xE9.ini"), "caf\xEF\xBF\xBD.ini");
  EXPECT_EQ(lossy_utf8("\xE2\x82"), "\xEF\xBF\xBD");                              // cut short: one replacement
  EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate
}

TEST(Utf8Check, RefusesOverlongsSurrogatesAndCutSequences) {
  EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9 \xF0\x9F\x8E\xAE"));
  // C0 AF is an overlong slash, and F4 90 80 80 would be U+110000, one past the last code point.
  for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xE2\x82", "\xF4\x90\x80\x80", "\xFF"}) {
    EXPECT_FALSE(is_valid_utf8(bad)) << ::testing::PrintToString(std::string(bad));
  }
}

}  // namespace
}  // namespace kestrum::host
