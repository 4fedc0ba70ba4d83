#include "sim/math/det_math.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "base/bits.h"
#include "base/js_number.h"
#include "sim/math/sine_table.h"

namespace kestrum::sim::det {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double entry(std::size_t i) { return kestrum::bitCast<double>(kSineTableBits[i]); }

// --- sqrt ------------------------------------------------------------------------

constexpr int kMaxNewtonSteps = 2000;
constexpr double kSmallSqrtInput = 0x1p-40;

double newtonSqrt(double x) {
  double g = x / 3;
  double before = std::numeric_limits<double>::quiet_NaN();
  for (int step = 0; step < kMaxNewtonSteps; ++step) {
    const double previous = g;
    g = (g + x / g) / 2;
    if (std::fabs(g - previous) <= 5e-15) return g;
    // Rounding can leave the iteration alternating between two neighbours
    // that differ by more than the tolerance; it would never stop.
    if (g == before) return std::min(g, previous);
    before = previous;
  }
  return g;
}

// --- pow: exact integer powers -----------------------------------------------------

// Little-endian base-2^32 unsigned integer, just enough for correctly rounded powers.
using BigUint = std::vector<std::uint32_t>;

BigUint multiply(const BigUint& a, const BigUint& b) {
  BigUint out(a.size() + b.size(), 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      const std::uint64_t t = std::uint64_t{a[i]} * b[j] + out[i + j] + carry;
      out[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    out[i + b.size()] = static_cast<std::uint32_t>(carry);
  }
  while (!out.empty() && out.back() == 0) out.pop_back();
  return out;
}

int bitLength(const BigUint& v) {
  return v.empty() ? 0 : static_cast<int>((v.size() - 1) * 32 + std::bit_width(v.back()));
}

bool bit(const BigUint& v, int i) { return (v[static_cast<std::size_t>(i) / 32] >> (i % 32)) & 1; }

// The double nearest to v * 2^scale (ties to even); v is nonzero.
double roundToDouble(const BigUint& v, long long scale) {
  const int n = bitLength(v);
  const int drop = std::max(0, n - 53);
  std::uint64_t mantissa = 0;
  for (int i = n - 1; i >= drop; --i) mantissa = (mantissa << 1) | bit(v, i);
  if (drop > 0) {
    const bool half = bit(v, drop - 1);
    bool rest = false;
    for (int i = 0; i < drop - 1 && !rest; ++i) rest = bit(v, i);
    if (half && (rest || (mantissa & 1))) ++mantissa;
  }
  const long long exponent = scale + drop;
  if (exponent > 2000) return kInfinity;
  return std::ldexp(static_cast<double>(mantissa), static_cast<int>(exponent));
}

// |a| = m * 2^s with m odd, for an integer-valued finite a with |a| >= 2.
// Returns the exponent of the leading bit of |a| (|a| >= 2^that).
int splitOddPart(double magnitude, std::uint64_t& m, long long& s) {
  int exponent2 = 0;
  const double fraction = std::frexp(magnitude, &exponent2);  // magnitude = fraction * 2^exponent2
  m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  s = exponent2 - 53;
  const int trailing = std::countr_zero(m);
  m >>= trailing;
  s += trailing;
  return exponent2 - 1;
}

BigUint power(std::uint64_t m, double n) {
  BigUint result{1};
  BigUint base{static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(m >> 32)};
  while (!base.empty() && base.back() == 0) base.pop_back();
  auto e = static_cast<std::uint64_t>(n);
  while (true) {
    if (e & 1) result = multiply(result, base);
    e >>= 1;
    if (!e) break;
    base = multiply(base, base);
  }
  return result;
}

int compare(const BigUint& a, const BigUint& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// a -= b, for a >= b.
void subtract(BigUint& a, const BigUint& b) {
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::int64_t t = std::int64_t{a[i]} - (i < b.size() ? b[i] : 0) - borrow;
    borrow = t < 0;
    if (t < 0) t += std::int64_t{1} << 32;
    a[i] = static_cast<std::uint32_t>(t);
  }
  while (!a.empty() && a.back() == 0) a.pop_back();
}

void shiftLeftOne(BigUint& a) {
  std::uint32_t carry = 0;
  for (std::uint32_t& limb : a) {
    const std::uint32_t next = limb >> 31;
    limb = (limb << 1) | carry;
    carry = next;
  }
  if (carry) a.push_back(carry);
}

// The double nearest to 2^scale / v, for an odd v > 1 and scale <= 0, with
// subnormal results rounded once (the quotient is never exactly half-way).
double roundReciprocal(const BigUint& v, long long scale) {
  constexpr int kQuotientBits = 64;
  const int n = bitLength(v);  // 2^(n-1) < v < 2^n
  // q = floor(2^(n - 1 + 64) / v) has exactly 64 bits.
  BigUint remainder(static_cast<std::size_t>(n - 1) / 32 + 1, 0);
  remainder.back() = std::uint32_t{1} << ((n - 1) % 32);
  std::uint64_t q = 0;
  for (int i = 0; i < kQuotientBits; ++i) {
    shiftLeftOne(remainder);
    q <<= 1;
    if (compare(remainder, v) >= 0) {
      subtract(remainder, v);
      q |= 1;
    }
  }
  // value = (q + a nonzero fraction) * 2^e2, its leading bit at 2^top.
  const long long e2 = scale - (n - 1 + kQuotientBits);
  const long long top = e2 + kQuotientBits - 1;
  const long long kept = top >= -1022 ? 53 : top + 1075;  // significant bits a double holds there
  if (kept < 0) return 0;                                 // below half the smallest subnormal
  const int drop = kQuotientBits - static_cast<int>(kept);
  std::uint64_t mantissa = drop >= 64 ? 0 : q >> drop;
  const bool half = (q >> (drop - 1)) & 1;
  const bool rest = true;  // the remainder: v is odd, so it never divides a power of two
  if (half && (rest || (mantissa & 1))) ++mantissa;
  return std::ldexp(static_cast<double>(mantissa), static_cast<int>(e2 + drop));
}

// a^n for an integer-valued finite a and a safe integer n, correctly rounded
// (negative n included: the quotient is rounded once, not 1 / a^-n); the sign
// follows a and the parity of n.
double integerPowSigned(double a, double n) {
  const bool negative = std::signbit(a) && std::fmod(n, 2) != 0;
  const double sign = negative ? -1.0 : 1.0;
  if (n == 0) return 1;
  const double magnitude = std::fabs(a);
  if (magnitude == 0) return n > 0 ? sign * 0.0 : sign * kInfinity;
  if (magnitude == 1) return sign;
  std::uint64_t m = 0;
  long long s = 0;
  const int leadingBit = splitOddPart(magnitude, m, s);
  const double count = std::fabs(n);
  if (n > 0) {
    // magnitude >= 2^leadingBit: beyond 2^1024 the result is infinite.
    if (count * leadingBit >= 1025) return sign * kInfinity;
    return sign * roundToDouble(power(m, count), s * static_cast<long long>(count));
  }
  // a^-count = 2^(-s * count) / m^count, and below 2^-1075 it rounds to zero.
  if (count * leadingBit >= 1076) return sign * 0.0;
  const long long scale = -s * static_cast<long long>(count);
  if (m == 1) return sign * std::ldexp(1.0, static_cast<int>(scale));
  return sign * roundReciprocal(power(m, count), scale);
}

bool isOddInteger(double v) { return kestrum::isInteger(v) && std::fmod(v, 2) != 0; }

// JavaScript's ** when an operand is not finite.
double nonFinitePow(double a, double b) {
  if (std::isnan(b)) return kNaN;
  if (b == 0) return 1;
  if (std::isnan(a)) return kNaN;
  if (std::isinf(a)) {
    if (a > 0) return b > 0 ? kInfinity : 0.0;
    if (b > 0) return isOddInteger(b) ? -kInfinity : kInfinity;
    return isOddInteger(b) ? -0.0 : 0.0;
  }
  // b is infinite, a finite.
  const double magnitude = std::fabs(a);
  if (magnitude == 1) return kNaN;
  if (b > 0) return magnitude > 1 ? kInfinity : 0.0;
  return magnitude > 1 ? 0.0 : kInfinity;
}

}  // namespace

double sin(double x) {
  if (!std::isfinite(x)) return kNaN;
  const double turns = x / kTwoPi;
  const double fraction = turns - std::floor(turns);
  auto index = static_cast<std::size_t>(fraction * static_cast<double>(kSineTableSize));
  // A tiny negative angle has a fraction that rounds to exactly 1.
  if (index >= kSineTableSize) index = 0;
  return entry(index);
}

double cos(double x) { return det::sin(x + kHalfPi); }

double asin(double x) {
  if (std::isnan(x) || x > 1 || x < -1) return kNaN;
  constexpr std::size_t kQuarter = kSineTableSize / 4;
  if (x >= 0) {
    // Entries 0..324 rise from 0 to 1.
    std::size_t lo = 0;
    std::size_t hi = kQuarter;
    while (lo < hi) {  // first entry >= x
      const std::size_t mid = (lo + hi) / 2;
      if (entry(mid) < x) lo = mid + 1;
      else hi = mid;
    }
    if (lo > 0 && entry(lo) != x && x - entry(lo - 1) <= entry(lo) - x) --lo;
    return static_cast<double>(lo) * kSineStep;
  }
  // Entries 648..972 fall from 0 to -1.
  std::size_t lo = 2 * kQuarter;
  std::size_t hi = 3 * kQuarter;
  while (lo < hi) {  // first entry <= x
    const std::size_t mid = (lo + hi) / 2;
    if (entry(mid) > x) lo = mid + 1;
    else hi = mid;
  }
  if (lo > 2 * kQuarter && entry(lo) != x && entry(lo - 1) - x <= x - entry(lo)) --lo;
  return -(static_cast<double>(lo - 2 * kQuarter) * kSineStep);
}

double acos(double x) { return kHalfPi - det::asin(x); }

double atan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  if (y == 0) {
    if (x > 0 || (x == 0 && !std::signbit(x))) return y;
    return std::signbit(y) ? -kPi : kPi;
  }
  if (x == 0) return y > 0 ? kHalfPi : -kHalfPi;
  if (std::isinf(x)) {
    if (std::isinf(y)) {
      const double angle = x > 0 ? kPi / 4 : 3 * kPi / 4;
      return y > 0 ? angle : -angle;
    }
    if (x > 0) return y > 0 ? 0.0 : -0.0;
    return y > 0 ? kPi : -kPi;
  }
  if (std::isinf(y)) return y > 0 ? kHalfPi : -kHalfPi;
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  const double t = std::min(ax, ay) / std::max(ax, ay);
  const double t2 = t * t;
  double r = ((-0.0464964749 * t2 + 0.15931422) * t2 - 0.327622764) * (t2 * t) + t;
  if (ay > ax) r = kHalfPi - r;
  if (x < 0) r = kPi - r;
  if (y < 0) r = -r;
  return r;
}

double sqrt(double x) {
  if (std::isnan(x) || x < 0) return kNaN;
  if (x == 0) return 0;
  if (std::isinf(x)) return x;
  if (x >= kSmallSqrtInput) return newtonSqrt(x);
  // x * 4^k lands in the range where the stopping rule is sound; both scalings
  // are exact.
  int k = 0;
  double scaled = x;
  while (scaled < kSmallSqrtInput) {
    scaled *= 0x1p64;
    k += 32;
  }
  return std::ldexp(newtonSqrt(scaled), -k);
}

double pow(double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b)) return nonFinitePow(a, b);
  if (kestrum::isSafeInteger(a) && kestrum::isSafeInteger(b)) return integerPowSigned(a, b);
  if (!kestrum::isSafeInteger(b)) throw std::domain_error("Exponent must be a safe integer");
  constexpr double kScale = 1e6;
  // a * 10^6 overflows for |a| above about 1.8e302; the power of that infinity
  // follows the non-finite rules.
  const double scaled = std::floor(a * kScale);
  const double numerator = std::isfinite(scaled) ? integerPowSigned(scaled, b) : nonFinitePow(scaled, b);
  return numerator / integerPowSigned(kScale, b);
}

}  // namespace kestrum::sim::det
