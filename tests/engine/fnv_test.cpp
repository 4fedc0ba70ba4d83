#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "base/hash/fnv.h"

using namespace kestrum;

TEST(Fnv, NumberListForm) {
  EXPECT_EQ(fnv32a({}), 2166136261u);
  // One step by hand: (basis ^ 1) * prime mod 2^32.
  EXPECT_EQ(fnv32a({1}), static_cast<std::uint32_t>((2166136261u ^ 1u) * 16777619u));
  // Items enter whole, truncated toward zero and taken modulo 2^32.
  EXPECT_EQ(fnv32a({1.9}), fnv32a({1}));
  EXPECT_EQ(fnv32a({-1}), fnv32a({4294967295.0}));
  EXPECT_EQ(fnv32a({4294967297.0}), fnv32a({1}));
  EXPECT_NE(fnv32a({256}), fnv32a({1, 0}));
  const std::uint32_t words[] = {7, 8};
  EXPECT_EQ(fnv32a(std::span<const std::uint32_t>(words)), fnv32a({7, 8}));
}

TEST(Fnv, StringListForm) {
  // "a": length 1 as four little-endian bytes, then the byte 'a'.
  std::uint32_t h = 2166136261u;
  for (std::uint32_t b : {1u, 0u, 0u, 0u, static_cast<std::uint32_t>('a')}) h = (h ^ b) * 16777619u;
  EXPECT_EQ(fnv32aStrings({"a"}), h);
  EXPECT_EQ(fnv32aStrings({0.5}), fnv32aStrings({"0.5"}));
  EXPECT_EQ(fnv32aStrings({12, -1}), fnv32aStrings({"12", "-1"}));
  EXPECT_EQ(fnv32aStrings({-0.0}), fnv32aStrings({"0"}));
  EXPECT_EQ(fnv32aStrings({1.0 / 3}), fnv32aStrings({"0.3333333333333333"}));
  // The length prefix keeps item boundaries apart.
  EXPECT_NE(fnv32aStrings({"a", "b"}), fnv32aStrings({"ab"}));
  EXPECT_NE(fnv32aStrings({""}), fnv32aStrings({}));
  // Text is hashed as UTF-8.
  EXPECT_EQ(fnv32aStrings({"\xC3\xA9"}), fnv32aStrings({std::string("\xC3\xA9")}));
}

TEST(Fnv, CanonicalFloat64) {
  EXPECT_FALSE(std::signbit(canonicalFloat64(-0.0, "x")));
  EXPECT_EQ(canonicalFloat64(1.25, "x"), 1.25);
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    try {
      canonicalFloat64(bad, "GameObject.position.x");
      FAIL();
    } catch (const std::range_error& e) {
      EXPECT_STREQ(e.what(), "Non-finite canonical Float64 in GameObject.position.x");
    }
  }
}
