// Lower-casing against cases recorded from JavaScript itself
// (tests/data/golden/gen_lower_case_cases.mjs): every code point alone and
// around a capital sigma, then named cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "base/text/lower_case.h"
#include "engine/json_text.h"

using namespace kestrum;

namespace {

// Above U+FFFF the code point becomes a surrogate pair: U+10400 leaves 0x400, giving 0xD801 and
// 0xDC00.
std::u16string oneCodePoint(char32_t c) {
  if (c < 0x10000) return {static_cast<char16_t>(c)};
  return {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
          static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
}

// FNV-1a over UTF-16 units, as the generator computes it.
std::uint32_t fnv(std::uint32_t h, const std::u16string& units) {
  // Mixes in whole 16-bit units, not bytes, and relies on unsigned wrap-around. Passing the result
  // back in as h chains many strings into one hash, so their order counts.
  for (char16_t unit : units) h = (h ^ unit) * 16777619u;
  return h;
}

}  // namespace

TEST(LowerCase, AgreesWithJavaScript) {
  std::ifstream in(std::string(KESTRUM_TEST_DATA_DIR) + "/golden/lower_case_cases.txt");
  ASSERT_TRUE(in) << "missing lower_case_cases.txt";
  std::uint32_t single = 2166136261u;
  std::uint32_t sigma = 2166136261u;
  const std::u16string capitalSigma = u"\u03A3";
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are not characters on their own, so both hashes leave them out.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::u16string one = oneCodePoint(c);
    single = fnv(single, toLowerCaseJs(one));
    // A capital sigma lower-cases differently at the end of a word, so each code point is tried
    // before and after it, with and without letters around.
    for (const auto& text :
         {one + capitalSigma, u"A" + one + capitalSigma, u"A" + capitalSigma + one, u"A" + capitalSigma + one + u"a"})
      sigma = fnv(sigma, toLowerCaseJs(text));
  }
  std::string line;
  int named = 0;
  while (std::getline(in, line)) {
    if (line[0] == 'L') {
      EXPECT_EQ(single, std::stoul(line.substr(2, 8), nullptr, 16)) << "lower-casing differs from JavaScript's";
    } else if (line[0] == 'S') {
      EXPECT_EQ(sigma, std::stoul(line.substr(2, 8), nullptr, 16)) << "capital sigma differs from JavaScript's";
    } else {
      // Named cases hold two JSON strings separated by a tab, input first and expected result
      // second.
      const auto tab = line.find('\t', 2);
      const std::string input = kestrum::test::unescapeJson(line.substr(2, tab - 2));
      EXPECT_EQ(toLowerCaseJs(input), kestrum::test::unescapeJson(line.substr(tab + 1))) << input;
      ++named;
    }
  }
  // Keeps a file with few or no named cases from passing unnoticed.
  EXPECT_GT(named, 30);
}
