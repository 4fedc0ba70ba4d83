/*
 * Pins the results of the deterministic math functions, in many places by exact equality, so that
 * a change of a single bit shows. Sine and arcsine move in steps of a 1296-entry table, whose
 * contents the first test fixes by a hash. The arctangent, root and power are tried at signed
 * zeros, infinities, NaN and the ends of the double range. The vector tests then check lengths,
 * angles and rotations, with small tolerances where rounding may enter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "base/bits.h"
#include "base/hash/fnv.h"
#include "sim/math/det_math.h"
#include "sim/math/sine_table.h"
#include "sim/math/vector.h"

using namespace kestrum;
using namespace kestrum::sim;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = det::kPi;

// The table holds the bit patterns of doubles. Index i stands for i/1296 of a turn, so 108 is 30
// degrees and 324 is 90.
double entry(std::size_t i) { return kestrum::bitCast<double>(kSineTableBits[i]); }

}  // namespace

TEST(SineTable, IsPinnedByItsHashAndHasExactCardinalPoints) {
  std::vector<std::uint32_t> halves;
  // The hash runs over 32-bit words, so each pattern is split with its low half first; swapping
  // the halves would change the hash.
  for (std::uint64_t bits : kSineTableBits) {
    halves.push_back(static_cast<std::uint32_t>(bits));
    halves.push_back(static_cast<std::uint32_t>(bits >> 32));
  }
  EXPECT_EQ(fnv32a(halves), 0x378F9ADDu);
  // Held against the literal too, so that the table and its constant cannot change together
  // unnoticed.
  EXPECT_EQ(kSineTableHash, 0x378F9ADDu);
  EXPECT_EQ(entry(0), 0.0);
  EXPECT_EQ(entry(108), 0.5);
  EXPECT_EQ(entry(324), 1.0);
  EXPECT_EQ(entry(648), 0.0);
  EXPECT_EQ(entry(972), -1.0);
  // Odd symmetry holds exactly for correctly rounded entries.
  for (std::size_t i = 1; i < 648; ++i) ASSERT_EQ(entry(i + 648), -entry(i)) << i;
}

TEST(DetMath, SineAndCosine) {
  EXPECT_EQ(det::sin(0), 0.0);
  EXPECT_EQ(det::sin(-0.0), 0.0);
  for (double x : {kNaN, kInf, -kInf}) {
    EXPECT_TRUE(std::isnan(det::sin(x)));
    EXPECT_TRUE(std::isnan(det::cos(x)));
  }
  EXPECT_EQ(det::sin(kPi / 2), 1.0);
  EXPECT_EQ(det::cos(0), 1.0);
  // pi/6 lies on the boundary of entry 108; the small addition keeps rounding from dropping it to
  // entry 107.
  EXPECT_EQ(det::sin(kPi / 6 + 1e-9), 0.5);
  // Steps of 1/1296 turn: just below a step boundary gives the entry before it.
  EXPECT_EQ(det::sin(det::kSineStep * 10.5), entry(10));
  // Half a step below zero rounds down to index -1, which wraps to the last entry.
  EXPECT_EQ(det::sin(-det::kSineStep * 0.5), entry(1295));
  // A tiny negative angle whose turn fraction rounds to 1 wraps to entry 0.
  EXPECT_EQ(det::sin(-1e-300), 0.0);
  // 0.1 is about 20.6 steps, well inside entry 20, so the rounding error of a thousand turns
  // cannot reach a neighbour.
  EXPECT_EQ(det::sin(2 * kPi * 1000 + 0.1), det::sin(0.1));
}

TEST(DetMath, InverseFunctions) {
  EXPECT_EQ(det::asin(0), 0.0);
  // The result is an index times the step, so the expected value is written as 324 steps; kHalfPi
  // might differ from it in the last bit.
  EXPECT_EQ(det::asin(1), 324 * det::kSineStep);
  EXPECT_EQ(det::asin(-1), -(324 * det::kSineStep));
  EXPECT_EQ(det::asin(0.5), 108 * det::kSineStep);
  EXPECT_EQ(det::asin(-0.5), -(108 * det::kSineStep));
  // Between two entries the nearer one wins.
  const double between = entry(50) * 0.25 + entry(51) * 0.75;
  EXPECT_EQ(det::asin(between), 51 * det::kSineStep);
  EXPECT_EQ(det::asin(-between), -(51 * det::kSineStep));
  for (double x : {1.0000001, -2.0, kNaN}) EXPECT_TRUE(std::isnan(det::asin(x)));
  EXPECT_EQ(det::acos(1), det::kHalfPi - 324 * det::kSineStep);
  EXPECT_EQ(det::acos(0), det::kHalfPi);

  struct Case {
    double y, x, expected;
  };
  // With a negative x, the sign of a zero y decides between +pi and -pi.
  for (const Case& c : std::vector<Case>{{0.0, 1, 0.0},
                                         {0.0, -1, kPi},
                                         {-0.0, -1, -kPi},
                                         {0.0, -0.0, kPi},
                                         {1, 0, kPi / 2},
                                         {-1, 0, -kPi / 2},
                                         {kInf, kInf, kPi / 4},
                                         {-kInf, -kInf, -3 * kPi / 4},
                                         {1, kInf, 0.0},
                                         {1, -kInf, kPi},
                                         {kInf, 5, kPi / 2}}) {
    EXPECT_EQ(det::atan2(c.y, c.x), c.expected) << c.y << " " << c.x;
  }
  // EXPECT_EQ treats 0.0 and -0.0 as equal, so the sign needs a check of its own.
  EXPECT_TRUE(std::signbit(det::atan2(-0.0, 1)));
  EXPECT_TRUE(std::isnan(det::atan2(kNaN, 1)));
  // The polynomial (good to about 2e-4 rad) is mirrored correctly into every octant.
  for (int i = 0; i < 64; ++i) {
    // The half step keeps the 64 angles off the axes and diagonals, eight to an octant. The point
    // comes from std::sin and std::cos because the table's step of about 0.0048 rad would swamp
    // the tolerance.
    const double a = -kPi + (i + 0.5) * (2 * kPi / 64);
    EXPECT_NEAR(det::atan2(std::sin(a), std::cos(a)), a, 2.1e-4) << a;
  }
}

TEST(DetMath, SquareRoot) {
  EXPECT_EQ(det::sqrt(0), 0.0);
  EXPECT_EQ(det::sqrt(4), 2.0);
  EXPECT_EQ(det::sqrt(1e10), 1e5);
  // The mended inputs: no endless iteration, sound answers.
  EXPECT_TRUE(std::isnan(det::sqrt(-1)));
  EXPECT_TRUE(std::isnan(det::sqrt(-kInf)));
  EXPECT_TRUE(std::isnan(det::sqrt(kNaN)));
  EXPECT_EQ(det::sqrt(kInf), kInf);
  // A root such as 1e-20 is far smaller than the 5e-15 at which the plain iteration stops, so the
  // error is measured relative to the root.
  for (double x : {1e-20, 1e-40, 1e-300, 5e-324, 0x1p-41}) {
    EXPECT_NEAR(det::sqrt(x), std::sqrt(x), std::sqrt(x) * 1e-15) << x;
  }
  for (double x : {1e300, 1.7976931348623157e308}) EXPECT_NEAR(det::sqrt(x), std::sqrt(x), std::sqrt(x) * 1e-15);
  // In the normal range the result is the plain Newton iteration's, bit for bit.
  for (double x : {2.0, 3.0, 0.5, 1234.5678, 65536.0 * 65536.0 + 1, 1e-9}) {
    // Each step averages g and x / g: for x = 3 the values run 1, 2, 1.75, 1.7321 and so on.
    // Another start value, order of operations or stopping distance could change the last bit.
    double g = x / 3, previous;
    do {
      previous = g;
      g = (g + x / g) / 2;
    } while (!(std::fabs(g - previous) <= 5e-15));
    EXPECT_EQ(det::sqrt(x), g) << x;
  }
}

TEST(DetMath, Power) {
  EXPECT_EQ(det::pow(2, 10), 1024.0);
  EXPECT_EQ(det::pow(-3, 3), -27.0);
  EXPECT_EQ(det::pow(10, 22), 1e22);
  EXPECT_EQ(det::pow(3, 40), 12157665459056928801.0);  // correctly rounded
  EXPECT_EQ(det::pow(2, -3), 0.125);
  EXPECT_EQ(det::pow(7, 0), 1.0);
  EXPECT_EQ(det::pow(0, -1), kInf);
  EXPECT_EQ(det::pow(2, 1024), kInf);
  EXPECT_EQ(det::pow(-2, 1025), -kInf);
  // Negative exponents give the double nearest the exact power, rounded once
  // (1 / 10^23 would be one unit off), down into the subnormal range.
  struct Case {
    double a, b, expected;
  };
  // 2^-1075 is exactly half the smallest subnormal, a tie that rounds to even and so to 0; 10^-324
  // is below that half.
  for (const Case& c : std::vector<Case>{{10, -23, 1e-23},
                                         {3, -35, 1.9987389916127e-17},
                                         {5, -23, 8.388608e-17},
                                         {10, -310, 1e-310},
                                         {-10, -309, -1e-309},
                                         {7, -380, 7.3e-322},
                                         {3, -670, 2.132e-320},
                                         {2, -1024, 0x1p-1024},
                                         {2, -1074, 5e-324},
                                         {2, -1075, 0.0},
                                         {10, -324, 0.0},
                                         {1.5, -3, 0.2962962962962963}}) {
    EXPECT_EQ(det::pow(c.a, c.b), c.expected) << c.a << " ** " << c.b;
  }
  // The power underflows to zero, so the odd exponent shows only in the sign.
  EXPECT_TRUE(std::signbit(det::pow(-3, -1001)));
  // A fractional base so large that a * 10^6 overflows: the power of infinity.
  EXPECT_EQ(det::pow(1e303, 2), kInf);
  EXPECT_EQ(det::pow(-1e303, 3), -kInf);
  EXPECT_EQ(det::pow(1e303, -1), 0.0);
  // Fractional base: floor(a * 10^6)^b / (10^6)^b.
  EXPECT_EQ(det::pow(1.5, 2), 2.25);
  // 0.1234567891 x 10^6 is floored to 123456, so digits after the sixth decimal are lost.
  EXPECT_EQ(det::pow(0.1234567891, 1), 0.123456);
  EXPECT_EQ(det::pow(2.5, -1), 0.4);
  // The try block pins the message as well, which EXPECT_THROW would not look at.
  try {
    det::pow(2.5, 0.5);
    FAIL();
  } catch (const std::domain_error& e) {
    EXPECT_STREQ(e.what(), "Exponent must be a safe integer");
  }
  EXPECT_THROW(det::pow(2, 0.5), std::domain_error);
  // Non-finite operands follow JavaScript's ** rules.
  EXPECT_EQ(det::pow(kInf, -1), 0.0);
  EXPECT_EQ(det::pow(-kInf, 3), -kInf);
  EXPECT_EQ(det::pow(0.5, kInf), 0.0);
  EXPECT_EQ(det::pow(2, -kInf), 0.0);
  // C's std::pow gives 1 here, so it cannot stand in for this function.
  EXPECT_TRUE(std::isnan(det::pow(1, kInf)));
  EXPECT_TRUE(std::isnan(det::pow(kNaN, 1)));
  EXPECT_EQ(det::pow(kNaN, 0), 1.0);
}

TEST(Vectors, LengthDistanceAngleRotation) {
  EXPECT_EQ((Vector2{3, 4}).length(), 5.0);
  EXPECT_EQ((Vector2{1, 1}).distanceTo({4, 5}), 5.0);
  EXPECT_EQ((Vector3{2, 3, 6}).length(), 7.0);
  EXPECT_EQ((Vector3{1, 2, 3}).distanceTo({1, 2, 3}), 0.0);
  EXPECT_EQ((Vector2{1, 0}).angle(), 0.0);
  EXPECT_NEAR((Vector2{0, 1}).angle(), kPi / 2, 1e-12);
  // Angles are counted from 0 up to a full turn, so -y gives 3 pi/2 and not -pi/2.
  EXPECT_NEAR((Vector2{0, -1}).angle(), 3 * kPi / 2, 1e-12);
  // A zero vector has no direction; the answer is a quarter turn, not NaN.
  EXPECT_EQ((Vector2{1, 0}).angleTo({0, 0}), kPi / 2);
  EXPECT_NEAR((Vector3{1, 0, 0}).angleTo({0, 0, 2}), kPi / 2, 1e-12);
  EXPECT_NEAR((Vector3{1, 0, 0}).angleTo({-1, 0, 0}), kPi, 1e-12);

  // Seen from the centre (1, 1) the point is (1, 0); a quarter turn makes it (0, 1), and adding
  // the centre back gives (1, 2).
  const Vector2 turned = Vector2{2, 1}.rotateAround({1, 1}, kPi / 2);
  EXPECT_NEAR(turned.x, 1, 1e-15);
  EXPECT_EQ(turned.y, 2.0);
  const Vector3 spun = Vector3{1, 0, 0}.applyAxisAngle({0, 1, 0}, kPi / 2);
  EXPECT_NEAR(spun.x, 0, 1e-15);
  EXPECT_EQ(spun.z, -1.0);
  const Vector3 facing = Vector3{1, 5, 0}.rotateAroundY(kPi / 2);
  EXPECT_EQ(facing.y, 5.0);
  EXPECT_EQ(facing.z, -1.0);
}
