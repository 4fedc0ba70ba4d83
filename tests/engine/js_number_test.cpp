/*
 * Checks that the number helpers convert, print and parse doubles the way JavaScript does.
 * Hand-written tables cover the edges: wrapping, saturation, exponent notation and rejected text.
 * The last test replays recorded JavaScript results from a file and compares them bit by bit, so
 * even a difference in the last digit shows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

#include "base/bits.h"
#include "base/js_number.h"
#include "engine/json_text.h"

using namespace kestrum;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Comparing bits separates -0 from 0, which == treats as equal.
std::uint64_t bitsOf(double d) { return kestrum::bitCast<std::uint64_t>(d); }

}  // namespace

TEST(JsNumber, IntegerConversions) {
  // One input with both expected results: the same 32 bits, read as signed and as unsigned.
  struct Case {
    double value;
    std::int32_t int32;
    std::uint32_t uint32;
  };
  // Values are cut toward zero, then wrapped modulo 4294967296. So 4294967297.5 becomes 4294967297
  // and then 1, and -1.9 becomes -1, which is 4294967295 unsigned. NaN and the infinities give 0.
  // The lowest int32 is written as a subtraction because 2147483648 does not fit in an int.
  for (const Case& c : std::vector<Case>{{0, 0, 0},
                                         {-0.0, 0, 0},
                                         {1.9, 1, 1},
                                         {-1.9, -1, 4294967295u},
                                         {2147483648.0, -2147483647 - 1, 2147483648u},
                                         {4294967296.0, 0, 0},
                                         {4294967297.5, 1, 1},
                                         {-4294967297.0, -1, 4294967295u},
                                         {1e20, 1661992960, 1661992960u},
                                         {-1e300, 0, 0},
                                         {kNaN, 0, 0},
                                         {kInf, 0, 0},
                                         {-kInf, 0, 0}}) {
    EXPECT_EQ(toInt32(c.value), c.int32) << c.value;
    EXPECT_EQ(toUint32(c.value), c.uint32) << c.value;
  }
  // Cut to 65537, then wrapped modulo 65536, which leaves 1.
  EXPECT_EQ(toUint16(65537.7), 1);
  EXPECT_EQ(truncToInt64(-2.5), -2);
  EXPECT_EQ(floorToInt64(-2.5), -3);
  EXPECT_EQ(truncToInt64(kNaN), 0);
  // The 64-bit helpers clamp to the nearest limit instead of wrapping.
  EXPECT_EQ(truncToInt64(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(floorToInt64(-kInf), std::numeric_limits<std::int64_t>::min());
  // The limit is 2^53 - 1; from 2^53 on, neighbouring integers can share one double.
  EXPECT_TRUE(isSafeInteger(9007199254740991.0));
  EXPECT_FALSE(isSafeInteger(9007199254740992.0));
  EXPECT_FALSE(isSafeInteger(0.5));
  EXPECT_FALSE(isInteger(kInf));
}

TEST(JsNumber, NumberTextTable) {
  struct Case {
    double value;
    const char* text;
  };
  // Exponent form starts at 1e21 for large values and below 1e-6 for small ones, so 1e-6 is
  // written out and 1e-7 is not. Negative zero loses its sign.
  for (const Case& c : std::vector<Case>{{0.1, "0.1"},
                                         {1e21, "1e+21"},
                                         {1e-7, "1e-7"},
                                         {123456789012345680000.0, "123456789012345680000"},
                                         {-0.0, "0"},
                                         {5e-324, "5e-324"},
                                         {1.7976931348623157e308, "1.7976931348623157e+308"},
                                         {0.1 + 0.2, "0.30000000000000004"},
                                         {1e-6, "0.000001"},
                                         {-1.5, "-1.5"},
                                         {1.5e-7, "1.5e-7"},
                                         {12, "12"},
                                         {-1, "-1"},
                                         {9007199254740992.0, "9007199254740992"},
                                         {2e21, "2e+21"},
                                         {kNaN, "NaN"},
                                         {kInf, "Infinity"},
                                         {-kInf, "-Infinity"}}) {
    EXPECT_EQ(numberToString(c.value), c.text);
  }
}

TEST(JsNumber, NumberParsingTable) {
  struct Case {
    const char* text;
    double value;
  };
  // Empty text counts as 0, surrounding white space is ignored, and a leading zero does not mean
  // octal: "01000" is 1000.
  for (const Case& c : std::vector<Case>{{"", 0},
                                         {"  42\n", 42},
                                         {"0x1F", 31},
                                         {"0b101", 5},
                                         {"0o17", 15},
                                         {".5", 0.5},
                                         {"5.", 5},
                                         {"-1e-7", -1e-7},
                                         {"Infinity", kInf},
                                         {"-Infinity", -kInf},
                                         {"01000", 1000}}) {
    EXPECT_EQ(stringToNumber(c.text), c.value) << c.text;
  }
  // The whole text must be a number. A sign before a hex prefix, a digit outside the base, a
  // separator or other letter case all give NaN.
  for (const char* text : {"abc", "1e", ".", "-0x10", "1_000", "infinity", "0x", "0o8", "1 2"}) {
    EXPECT_TRUE(std::isnan(stringToNumber(text))) << text;
  }
  // Needs signbit, since -0 == 0 would pass in the table above.
  EXPECT_TRUE(std::signbit(stringToNumber("-0")));
}

// Texts and parses recorded from JavaScript itself (gen_js_number_cases.mjs).
TEST(JsNumber, AgreesWithJavaScript) {
  std::ifstream in(std::string(KESTRUM_TEST_DATA_DIR) + "/golden/js_number_cases.txt");
  ASSERT_TRUE(in) << "missing js_number_cases.txt";
  std::string line;
  int texts = 0;
  int parses = 0;
  while (std::getline(in, line)) {
    // Fixed columns: the kind at 0, sixteen hex digits of the double from 2, the text from 19.
    const std::uint64_t bits = std::stoull(line.substr(2, 16), nullptr, 16);
    const std::string rest = line.substr(19);
    if (line[0] == 'N') {
      const double value = kestrum::bitCast<double>(bits);
      ASSERT_EQ(numberToString(value), rest) << line;
      // Printing and parsing back must restore the exact bits. Zero is the exception: -0 prints as
      // "0", so positive zero is expected.
      ASSERT_EQ(bitsOf(stringToNumber(rest)), bitsOf(value == 0 ? 0.0 : value)) << line;
      ++texts;
    } else {
      // The input is stored JSON-escaped, which lets it contain line breaks although the file is
      // read line by line.
      const double parsed = stringToNumber(kestrum::test::unescapeJson(rest));
      // NaN has many bit patterns, so only being NaN is compared.
      if (std::isnan(kestrum::bitCast<double>(bits))) {
        ASSERT_TRUE(std::isnan(parsed)) << line;
      } else {
        ASSERT_EQ(bitsOf(parsed), bits) << line;
      }
      ++parses;
    }
  }
  // Guards against an empty or truncated file, with which the loop would pass having checked
  // little.
  EXPECT_GT(texts, 5000);
  EXPECT_GT(parses, 400);
}
