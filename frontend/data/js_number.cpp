#include "data/js_number.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace kestrum::data {
namespace {

constexpr double kTwo32 = 4294967296.0;
constexpr double kTwo63 = 9223372036854775808.0;

// value modulo 2^32 in [0, 2^32), after truncation; fmod is exact.
double modulo2Pow32(double value) {
  if (!std::isfinite(value)) return 0;
  double m = std::fmod(std::trunc(value), kTwo32);
  if (m < 0) m += kTwo32;
  return m;
}

// --- shortest round-trip digits ------------------------------------------------

struct Decimal {
  std::string digits;  // no leading zero
  int exponent = 0;    // value = d.ddd x 10^exponent
};

// The correctly rounded p-digit decimal of a positive finite value. The C
// library's %e conversion is exact (glibc and musl both), so this is the
// nearest p-digit decimal, ties to even. The radix character is skipped, so
// the locale does not matter.
Decimal roundedDecimal(double value, int precision) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
  Decimal d;
  const char* p = text;
  for (; *p && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') d.digits.push_back(*p);
  }
  d.exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  return d;
}

// Reads a decimal back without a radix character (locale independent).
double readDecimal(const Decimal& d) {
  std::string text = d.digits;
  text += 'e';
  text += std::to_string(d.exponent - static_cast<int>(d.digits.size()) + 1);
  return std::strtod(text.c_str(), nullptr);
}

Decimal nextUp(Decimal d) {
  int i = static_cast<int>(d.digits.size()) - 1;
  while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
  if (i < 0) {
    d.digits.insert(d.digits.begin(), '1');
    d.digits.pop_back();
    ++d.exponent;
  } else {
    ++d.digits[i];
  }
  return d;
}

Decimal nextDown(Decimal d) {
  int i = static_cast<int>(d.digits.size()) - 1;
  while (i >= 0 && d.digits[i] == '0') d.digits[i--] = '9';
  --d.digits[i];  // digits has no leading zero, so i >= 0 here
  if (d.digits[0] == '0') {
    // 1000 - 1 at this scale is 999.9 on the finer grid below the decade.
    d.digits.erase(d.digits.begin());
    d.digits.push_back('9');
    --d.exponent;
  }
  return d;
}

// A p-digit decimal that reads back as `value`, if there is one. The nearest
// p-digit decimal is preferred; when it misses, the only other candidates are
// its two neighbours (the set of p-digit decimals that read back as the value
// is contiguous and the nearest one lies next to it).
bool roundTripDecimal(double value, int precision, Decimal& out) {
  const Decimal nearest = roundedDecimal(value, precision);
  if (readDecimal(nearest) == value) {
    out = nearest;
    return true;
  }
  for (const Decimal& candidate : {nextUp(nearest), nextDown(nearest)}) {
    if (readDecimal(candidate) == value) {
      out = candidate;
      return true;
    }
  }
  return false;
}

Decimal shortestDecimal(double value) {
  Decimal best;
  roundTripDecimal(value, 17, best);  // 17 significant digits always suffice
  int lo = 1;
  int hi = 17;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    Decimal candidate;
    if (roundTripDecimal(value, mid, candidate)) {
      best = candidate;
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  while (best.digits.size() > 1 && best.digits.back() == '0') best.digits.pop_back();
  return best;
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
  if (b0 == 0xEF && b1 == 0xBB && b2 == 0xBF) return 3;                         // U+FEFF
  if (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) return 3;                         // U+1680
  if (b0 == 0xE2 && b1 == 0x80 && (b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF))
    return 3;                                                                   // U+2000-200A, 2028, 2029, 202F
  if (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) return 3;                         // U+205F
  if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) return 3;                         // U+3000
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
  const int n = d.exponent + 1;  // position of the decimal point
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

}  // namespace kestrum::data
