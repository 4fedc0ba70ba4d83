// One file of results that both builds must reproduce exactly: generator draws,
// the sine table, deterministic math, hash forms, number texts and MIX name
// hashes. The native and the WebAssembly test runs compare against the same
// checked-in file, so a pass in both proves the two builds agree bit for bit.
//
// Regenerate (natively; review the diff before committing):
//   KESTRUM_UPDATE_GOLDEN=1 build/native/kestrum_engine_tests --gtest_filter='Golden.*'
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/bits.h"
#include "base/hash/fnv.h"
#include "base/js_number.h"
#include "data/streams/hash_filename.h"
#include "sim/math/det_math.h"
#include "sim/math/sine_table.h"
#include "sim/random/prng.h"

using namespace kestrum;

namespace {

// Builds one long text from fixed inputs and compares it line by line with a stored copy. Each add
// function appends labelled lines to a shared stream, and computeGolden runs them in a set order
// before the test either saves the text or checks it. Doubles are mostly written as raw bits, so a
// change in the last bit shows. Changing an input, a label or the order changes the text, and the
// stored file must then be regenerated.
const std::string kGoldenPath = std::string(KESTRUM_TEST_DATA_DIR) + "/golden/engine_golden.txt";

std::string hex32(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

// Prints bits rather than decimals, so 0.0 and -0.0 stay distinct: 1.0 gives 3ff0000000000000 and
// -0.0 gives 8000000000000000. Sixteen digits and the terminator fit in the buffer.
std::string hex64(double d) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(kestrum::bitCast<std::uint64_t>(d)));
  return text;
}

void addPrngDraws(std::ostringstream& out) {
  struct Seed {
    std::string id;
    double timestamp;
  };
  // The first two seeds share an id, so only the timestamp separates them. The 20-digit id has no
  // exact double, and the last one holds UTF-8 bytes beyond ASCII.
  const std::vector<Seed> seeds = {{"0", 1000},
                                   {"0", 1700000000123},
                                   {"7", 42},
                                   {"player-1", 12345},
                                   {"12345678901234567890", 1700000000000},
                                   {"-3.5", 99},
                                   {"skirmish:\xC3\xA9t\xC3\xA9", 0}};
  for (const Seed& s : seeds) {
    // One generator serves the whole block: 64 lines of 8 draws, then 64 integers, then its hash
    // and index. An extra draw anywhere would shift what follows.
    sim::Prng prng = sim::Prng::factory(s.id, s.timestamp);
    out << "prng seed " << s.id << " " << kestrum::numberToString(s.timestamp) << " -> "
        << hex32(sim::Prng::seedFor(s.id, s.timestamp)) << "\n";
    for (int line = 0; line < 64; ++line) {
      out << "prng draws";
      for (int k = 0; k < 8; ++k) out << " " << hex64(prng.generateRandom());
      out << "\n";
    }
    out << "prng ints";
    for (int k = 0; k < 64; ++k) out << " " << kestrum::numberToString(prng.generateRandomInt(-50, 50));
    out << "\nprng hash " << hex32(prng.getHash()) << " index " << prng.index() << "\n";
  }
}

void addMath(std::ostringstream& out) {
  std::vector<std::uint32_t> halves;
  // Each 64-bit entry goes in as two 32-bit values, low half first; 0x3ff0000000000000 becomes 0,
  // then 0x3ff00000. Swapping the halves would change the hash.
  for (std::uint64_t bits : sim::kSineTableBits) {
    halves.push_back(static_cast<std::uint32_t>(bits));
    halves.push_back(static_cast<std::uint32_t>(bits >> 32));
  }
  out << "sine table hash " << hex32(kestrum::fnv32a(halves)) << "\n";
  for (int i = -40; i <= 40; ++i) {
    // The square term keeps negative and positive inputs from mirroring each other: i = -1 gives
    // -0.369, i = 1 gives 0.371. The range runs from -13.2 to 16.4.
    const double x = i * 0.37 + 1e-3 * i * i;
    // Dividing by 41 keeps the asin input within -1 to 1, and adding 7 keeps the sqrt input
    // positive. The second atan2 argument turns negative from i = 5, where x is 1.875.
    out << "math " << hex64(x) << " sin " << hex64(sim::det::sin(x)) << " cos " << hex64(sim::det::cos(x)) << " atan2 "
        << hex64(sim::det::atan2(x, 1.5 - x)) << " asin " << hex64(sim::det::asin(x / 41)) << " sqrt "
        << hex64(sim::det::sqrt(x * x * 1e3 + 7)) << " pow " << hex64(sim::det::pow(x, 3)) << "\n";
  }
  for (double x : {0x1p-60, 1e-300, 5e-324, 2.0, 1e10, 1e200, 1.7976931348623157e308}) {
    out << "sqrt " << hex64(x) << " " << hex64(sim::det::sqrt(x)) << "\n";
  }
  // Powers of 3 fit a double exactly up to 3^33; larger and negative exponents need rounding,
  // where implementations can differ.
  for (double e = -3; e <= 40; e += 1) {
    out << "pow 3 " << kestrum::numberToString(e) << " " << hex64(sim::det::pow(3, e)) << " 1.25 "
        << hex64(sim::det::pow(1.25, e)) << "\n";
  }
}

void addHashes(std::ostringstream& out) {
  // Covers the empty list, negatives, fractions and values past 32 bits; modulo 2^32, 4294967296
  // and 4294967297 would be 0 and 1.
  const std::vector<std::vector<double>> lists = {
      {}, {0}, {1, 2, 3}, {-1, 4294967296.0, 4294967297.0}, {1.9, -1.9, 1e20, -0.0}, {2147483648.0, 0.5}};
  for (const auto& list : lists) {
    out << "fnv32a";
    for (double v : list) out << " " << kestrum::numberToString(v);
    out << " -> " << hex32(kestrum::fnv32a(list)) << "\n";
  }
  // The last two lists hold the same letters split differently, which records how item boundaries
  // affect the hash.
  const std::vector<std::vector<kestrum::HashItem>> items = {{},
                                                             {"MapRadiationTrait"},
                                                             {"UnitOrderTrait", 12, -1, 0.5},
                                                             {"countdown-timer", 1.0 / 3, 1e21, 5e-324},
                                                             {"", "\xC3\xA9\xE8\xAA\x9E", 0.1 + 0.2},
                                                             {"a", "b"},
                                                             {"ab"}};
  for (const auto& list : items) {
    out << "fnv32aStrings";
    for (const auto& item : list) {
      // Quotes keep an empty text visible and tell texts from numbers.
      out << " " << (item.isNumber() ? kestrum::numberToString(item.number()) : "\"" + std::string(item.text()) + "\"");
    }
    out << " -> " << hex32(kestrum::fnv32aStrings(std::span<const kestrum::HashItem>(list))) << "\n";
  }
}

void addNumberTexts(std::ostringstream& out) {
  // Includes neighbours of the points where JavaScript number text switches to exponent form, such
  // as 1e-6 and 1e-7. The literal 9007199254740993 is 2^53 + 1 and rounds to 9007199254740992.
  const std::vector<double> values = {0.1,
                                      1e21,
                                      1e-7,
                                      123456789012345680000.0,
                                      -0.0,
                                      5e-324,
                                      1.7976931348623157e308,
                                      1.0 / 3,
                                      2.0 / 3,
                                      0.1 + 0.2,
                                      1e-6,
                                      999999999999999900000.0,
                                      2.2250738585072014e-308,
                                      4.35,
                                      9007199254740993.0,
                                      1e23,
                                      5e-7,
                                      123e-20};
  for (double v : values) out << "text " << hex64(v) << " " << kestrum::numberToString(v) << "\n";
  for (int e = -30; e <= 30; e += 3) {
    const double v = 1.2345678901234567 * sim::det::pow(10, e);
    out << "text " << hex64(v) << " " << kestrum::numberToString(v) << "\n";
  }
}

void addFileNames(std::ostringstream& out) {
  // The sharp-s name is split in two because a hex escape takes every hex digit after it, so the
  // following "e" would join \x9F.
  for (const char* name : {"a", "ab", "abc", "abcd", "abcde", "rules.ini", "RULES.INI", "rulesmd.ini", "local.mix",
                           "conquer.mix", "radary.pal", "isosnow.mix", "keyboard.ini",
                           "stra\xC3\x9F"
                           "e.shp",
                           "caf\xC3\xA9.pcx", "\xEF\xAC\x81le.vxl", "long name with spaces.map", "x"}) {
    out << "hashFilename " << name << " " << hex32(data::hashFilename(name)) << "\n";
  }
}

std::string computeGolden() {
  std::ostringstream out;
  addPrngDraws(out);
  addMath(out);
  addHashes(out);
  addNumberTexts(out);
  addFileNames(out);
  return out.str();
}

// A final newline adds no empty entry: "a\nb\n" gives two lines. A carriage return would stay in
// its line and count as a difference.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(Golden, BothBuildsReproduceTheGoldenFile) {
  const std::string actual = computeGolden();
  // Only a value starting with 1 rewrites the file; unset, empty or "0" goes on to compare.
  if (const char* update = std::getenv("KESTRUM_UPDATE_GOLDEN"); update && *update == '1') {
    std::ofstream(kGoldenPath, std::ios::binary) << actual;
    // Skipping leaves the test here, so a new file is not compared with the text just written to
    // it.
    GTEST_SKIP() << "wrote " << kGoldenPath;
  }
  std::ifstream in(kGoldenPath, std::ios::binary);
  ASSERT_TRUE(in) << "missing " << kGoldenPath;
  std::stringstream expected;
  expected << in.rdbuf();
  const auto want = splitLines(expected.str());
  const auto got = splitLines(actual);
  // Stops at the shorter text to stay in bounds, and the assert ends the test at the first
  // mismatch.
  for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
    ASSERT_EQ(got[i], want[i]) << "first difference at line " << i + 1;
  }
  // Catches a text that matches but ends early or runs on, which the loop cannot see.
  EXPECT_EQ(got.size(), want.size());
}
