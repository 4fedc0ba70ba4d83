#include "base/js_number.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "base/bits.h"

namespace kestrum {
namespace {

constexpr double kTwo32 = 4294967296.0;
constexpr double kTwo63 = 9223372036854775808.0;

// value modulo 2^32 in [0, 2^32), after truncation; fmod is exact.
double modulo2Pow32(double value) {
  // Hashes feed every byte and small count through here: skip fmod for them.
  if (value >= 0 && value < kTwo32) return std::trunc(value);
  if (!std::isfinite(value)) return 0;
  double m = std::fmod(std::trunc(value), kTwo32);
  if (m < 0) m += kTwo32;
  return m;
}

// --- shortest round-trip digits ------------------------------------------------
//
// The free-format digit generation of Steele & White as refined by Burger &
// Dybvig, in exact integer arithmetic: the value and the half-way points to its
// neighbours are kept as big integers r/s, (r + mPlus)/s and (r - mMinus)/s, and
// digits are produced until the remainder is within the rounding interval. It
// gives the shortest digits that read back as the same double and, among those,
// the ones closest to the value (the even digit on an exact tie), which is
// JavaScript's rule.

// Little-endian base-2^32 unsigned integer with just the operations needed here.
class BigNum {
 public:
  explicit BigNum(std::uint64_t v = 0) {
    if (v) limbs_.push_back(static_cast<std::uint32_t>(v));
    if (v >> 32) limbs_.push_back(static_cast<std::uint32_t>(v >> 32));
  }

  void multiplySmall(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t t = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  void multiplyPow10(int n) {
    for (; n >= 9; n -= 9) multiplySmall(1000000000u);
    static constexpr std::uint32_t kSmall[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    if (n > 0) multiplySmall(kSmall[n]);
  }

  void shiftLeft(int bits) {
    if (limbs_.empty() || bits == 0) return;
    const int whole = bits / 32;
    const int part = bits % 32;
    if (part) {
      std::uint32_t carry = 0;
      for (std::uint32_t& limb : limbs_) {
        const std::uint32_t next = limb >> (32 - part);
        limb = (limb << part) | carry;
        carry = next;
      }
      if (carry) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(whole), 0u);
  }

  void add(const BigNum& other) {
    if (limbs_.size() < other.limbs_.size()) limbs_.resize(other.limbs_.size(), 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint64_t t = std::uint64_t{limbs_[i]} + (i < other.limbs_.size() ? other.limbs_[i] : 0) + carry;
      limbs_[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  // *this -= other; requires *this >= other.
  void subtract(const BigNum& other) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t t = std::int64_t{limbs_[i]} - (i < other.limbs_.size() ? other.limbs_[i] : 0) - borrow;
      borrow = t < 0;
      if (t < 0) t += std::int64_t{1} << 32;
      limbs_[i] = static_cast<std::uint32_t>(t);
    }
    trim();
  }

  friend int compare(const BigNum& a, const BigNum& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

  // compare(a + b, c), using `scratch` for the sum.
  friend int compareSum(const BigNum& a, const BigNum& b, const BigNum& c, BigNum& scratch) {
    scratch.limbs_.assign(a.limbs_.begin(), a.limbs_.end());
    scratch.add(b);
    return compare(scratch, c);
  }

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<std::uint32_t> limbs_;
};

// The same operations on one 128-bit integer: enough for every value whose
// scaled numbers stay below 2^120, which covers the numbers a game hashes.
class SmallNum {
 public:
  explicit SmallNum(std::uint64_t v = 0) : v_(v) {}
  void multiplySmall(std::uint32_t factor) { v_ *= factor; }
  void multiplyPow10(int n) {
    for (; n > 0; --n) v_ *= 10;
  }
  void shiftLeft(int bits) { v_ <<= bits; }
  void add(const SmallNum& other) { v_ += other.v_; }
  void subtract(const SmallNum& other) { v_ -= other.v_; }
  friend int compare(const SmallNum& a, const SmallNum& b) { return a.v_ < b.v_ ? -1 : (a.v_ > b.v_ ? 1 : 0); }
  friend int compareSum(const SmallNum& a, const SmallNum& b, const SmallNum& c, SmallNum&) {
    const unsigned __int128 sum = a.v_ + b.v_;
    return sum < c.v_ ? -1 : (sum > c.v_ ? 1 : 0);
  }

 private:
  unsigned __int128 v_;
};

struct Decimal {
  std::string digits;     // no leading or trailing zero
  int pointPosition = 0;  // value = 0.digits x 10^pointPosition
};

// value = mantissa * 2^exponent; k is an estimate of the decimal exponent.
template <typename Num>
Decimal generateShortest(std::uint64_t mantissa, int exponent, bool unevenGaps, bool boundsInclusive, int k) {
  Num r(mantissa), s(1), mPlus(1), mMinus(1);
  if (exponent >= 0) {
    r.shiftLeft(exponent + (unevenGaps ? 2 : 1));
    s = Num(unevenGaps ? 4 : 2);
    mPlus.shiftLeft(exponent + (unevenGaps ? 1 : 0));
    mMinus.shiftLeft(exponent);
  } else {
    r.shiftLeft(unevenGaps ? 2 : 1);
    s.shiftLeft(-exponent + (unevenGaps ? 2 : 1));
    if (unevenGaps) mPlus = Num(2);
  }

  // Scale by the estimated decimal exponent, then correct the estimate exactly.
  if (k >= 0) {
    s.multiplyPow10(k);
  } else {
    r.multiplyPow10(-k);
    mPlus.multiplyPow10(-k);
    mMinus.multiplyPow10(-k);
  }
  Num scratch;
  const auto highReaches = [&](const Num& value, const Num& margin) {
    const int c = compareSum(value, margin, s, scratch);
    return boundsInclusive ? c >= 0 : c > 0;
  };
  while (highReaches(r, mPlus)) {
    s.multiplySmall(10);
    ++k;
  }
  for (;;) {
    Num rTen = r, mTen = mPlus;
    rTen.multiplySmall(10);
    mTen.multiplySmall(10);
    if (highReaches(rTen, mTen)) break;
    r = rTen;
    mPlus = mTen;
    mMinus.multiplySmall(10);
    --k;
  }

  Decimal out;
  out.pointPosition = k;
  for (;;) {
    r.multiplySmall(10);
    mPlus.multiplySmall(10);
    mMinus.multiplySmall(10);
    int digit = 0;
    while (compare(r, s) >= 0) {
      r.subtract(s);
      ++digit;
    }
    const int low = compare(r, mMinus);
    const bool lowReached = boundsInclusive ? low <= 0 : low < 0;
    const bool highReached = highReaches(r, mPlus);
    if (!lowReached && !highReached) {
      out.digits.push_back(static_cast<char>('0' + digit));
      continue;
    }
    if (lowReached && highReached) {
      // Both digit and digit + 1 read back: take the nearer, the even one on a tie.
      Num twice = r;
      twice.shiftLeft(1);
      const int c = compare(twice, s);
      if (c > 0 || (c == 0 && digit % 2 == 1)) ++digit;
    } else if (highReached) {
      ++digit;
    }
    out.digits.push_back(static_cast<char>('0' + digit));
    break;
  }
  while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
  return out;
}

Decimal shortestDecimal(double value) {
  const std::uint64_t bits = bitCast<std::uint64_t>(value);
  const int biasedExponent = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t mantissa = biasedExponent ? fraction | (std::uint64_t{1} << 52) : fraction;
  const int exponent = (biasedExponent ? biasedExponent : 1) - 1075;
  // At a power of two (other than the smallest normal) the gap below is half the gap above.
  const bool unevenGaps = fraction == 0 && biasedExponent > 1;
  // Under round-half-even reading, the half-way points belong to an even mantissa.
  const bool boundsInclusive = (mantissa & 1) == 0;
  // Only an estimate: the generation corrects it in exact arithmetic.
  const int k = static_cast<int>(std::ceil(std::log10(value) - 1e-10));
  // Bits the scaled integers need (with room for the corrections and one digit step).
  const int sBits = (exponent >= 0 ? 3 : 3 - exponent) + (k > 0 ? (k * 10 + 2) / 3 + 1 : 0);
  const int rBits = (exponent >= 0 ? 56 + exponent : 56) + (k < 0 ? (-k * 10 + 2) / 3 + 1 : 0);
  if (sBits < 116 && rBits < 116) {
    return generateShortest<SmallNum>(mantissa, exponent, unevenGaps, boundsInclusive, k);
  }
  return generateShortest<BigNum>(mantissa, exponent, unevenGaps, boundsInclusive, k);
}

// --- Number() parsing -----------------------------------------------------------

// The length of a JavaScript white-space or line-terminator character at the
// start of `s`, or 0.
std::size_t whiteSpaceLength(std::string_view s) {
  if (s.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 == 0x09 || b0 == 0x0A || b0 == 0x0B || b0 == 0x0C || b0 == 0x0D || b0 == 0x20) return 1;
  if (s.size() >= 2 && b0 == 0xC2 && static_cast<unsigned char>(s[1]) == 0xA0) return 2;
  if (s.size() < 3) return 0;
  const auto b1 = static_cast<unsigned char>(s[1]);
  const auto b2 = static_cast<unsigned char>(s[2]);
  if (b0 == 0xEF && b1 == 0xBB && b2 == 0xBF) return 3;  // U+FEFF
  if (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) return 3;  // U+1680
  if (b0 == 0xE2 && b1 == 0x80 && (b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF))
    return 3;                                            // U+2000-200A, 2028, 2029, 202F
  if (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) return 3;  // U+205F
  if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) return 3;  // U+3000
  return 0;
}

std::size_t trailingWhiteSpaceLength(std::string_view s) {
  for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
    if (whiteSpaceLength(s.substr(s.size() - n)) == n) return n;
  }
  return 0;
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// An integer in base 2, 8 or 16, rounded to nearest, ties to even.
double parsePowerOfTwoBase(std::string_view digits, int bitsPerDigit) {
  if (digits.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::string bits;  // most significant first, no leading zeros
  for (char c : digits) {
    const int v = digitValue(c);
    if (v >= (1 << bitsPerDigit)) return std::numeric_limits<double>::quiet_NaN();
    for (int k = bitsPerDigit - 1; k >= 0; --k) {
      const char bit = ((v >> k) & 1) ? '1' : '0';
      if (bits.empty() && bit == '0') continue;
      bits.push_back(bit);
    }
  }
  if (bits.empty()) return 0;
  const std::size_t n = bits.size();
  std::uint64_t mantissa = 0;
  const std::size_t kept = n < 53 ? n : 53;
  for (std::size_t i = 0; i < kept; ++i) mantissa = (mantissa << 1) | (bits[i] == '1');
  if (n > 53) {
    const bool half = bits[53] == '1';
    const bool rest = bits.find('1', 54) != std::string::npos;
    if (half && (rest || (mantissa & 1))) ++mantissa;  // may carry to 2^53: still exact
  }
  return std::ldexp(static_cast<double>(mantissa), static_cast<int>(n - kept));
}

double parseDecimal(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  if (s == "Infinity") return sign * std::numeric_limits<double>::infinity();
  std::string significand;
  long long exponent = 0;
  std::size_t i = 0;
  std::size_t intDigits = 0;
  std::size_t fracDigits = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++intDigits) significand.push_back(s[i]);
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++fracDigits) significand.push_back(s[i]);
  }
  if (intDigits == 0 && fracDigits == 0) return std::numeric_limits<double>::quiet_NaN();
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
    const std::size_t start = i;
    long long e = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      if (e < 1000000000LL) e = e * 10 + (s[i] - '0');
    }
    if (i == start) return std::numeric_limits<double>::quiet_NaN();
    exponent = negativeExponent ? -e : e;
  }
  if (i != s.size()) return std::numeric_limits<double>::quiet_NaN();
  exponent -= static_cast<long long>(fracDigits);
  const std::size_t firstNonZero = significand.find_first_not_of('0');
  if (firstNonZero == std::string::npos) return sign * 0.0;
  significand.erase(0, firstNonZero);
  const std::size_t lastNonZero = significand.find_last_not_of('0');
  exponent += static_cast<long long>(significand.size() - lastNonZero - 1);
  significand.erase(lastNonZero + 1);
  const long long magnitude = exponent + static_cast<long long>(significand.size());
  if (magnitude > 400) return sign * std::numeric_limits<double>::infinity();
  if (magnitude < -400) return sign * 0.0;
  significand += 'e';
  significand += std::to_string(exponent);
  return sign * std::strtod(significand.c_str(), nullptr);
}

}  // namespace

std::int32_t toInt32(double value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(modulo2Pow32(value)));
}

std::uint32_t toUint32(double value) { return static_cast<std::uint32_t>(modulo2Pow32(value)); }

std::uint16_t toUint16(double value) { return static_cast<std::uint16_t>(toUint32(value) & 0xFFFF); }

std::int64_t truncToInt64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= kTwo63) return std::numeric_limits<std::int64_t>::max();
  if (value < -kTwo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

std::int64_t floorToInt64(double value) { return truncToInt64(std::floor(value)); }

bool isInteger(double value) { return std::isfinite(value) && std::trunc(value) == value; }

bool isSafeInteger(double value) { return isInteger(value) && std::fabs(value) <= kMaxSafeInteger; }

std::string numberToString(double value) {
  if (std::isnan(value)) return "NaN";
  if (value == 0) return "0";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  std::string out = value < 0 ? "-" : "";
  const double magnitude = std::fabs(value);
  if (magnitude <= kMaxSafeInteger && std::trunc(magnitude) == magnitude) {
    out += std::to_string(static_cast<std::uint64_t>(magnitude));
    return out;
  }
  const Decimal d = shortestDecimal(magnitude);
  const int k = static_cast<int>(d.digits.size());
  const int n = d.pointPosition;
  if (k <= n && n <= 21) {
    out += d.digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out += d.digits.substr(0, static_cast<std::size_t>(n));
    out += '.';
    out += d.digits.substr(static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += d.digits;
  } else {
    out += d.digits[0];
    if (k > 1) {
      out += '.';
      out += d.digits.substr(1);
    }
    out += 'e';
    out += n - 1 < 0 ? '-' : '+';
    out += std::to_string(n - 1 < 0 ? 1 - n : n - 1);
  }
  return out;
}

double stringToNumber(std::string_view text) {
  for (std::size_t n; (n = whiteSpaceLength(text)) != 0;) text.remove_prefix(n);
  for (std::size_t n; (n = trailingWhiteSpaceLength(text)) != 0;) text.remove_suffix(n);
  if (text.empty()) return 0;
  if (text.size() >= 2 && text[0] == '0') {
    const char marker = text[1];
    if (marker == 'x' || marker == 'X') return parsePowerOfTwoBase(text.substr(2), 4);
    if (marker == 'o' || marker == 'O') return parsePowerOfTwoBase(text.substr(2), 3);
    if (marker == 'b' || marker == 'B') return parsePowerOfTwoBase(text.substr(2), 1);
  }
  return parseDecimal(text);
}

}  // namespace kestrum
