#pragma once
// JavaScript number semantics for engine code.
//
// Rules and world code compute with plain doubles, and what they produce
// (hashes, saved state, the page's numbers) depends on converting them exactly
// as JavaScript does. These helpers give those results on every build, without
// the undefined behaviour of casting an out-of-range double to an integer:
// - toInt32 / toUint32 / toUint16: ECMAScript ToInt32, ToUint32, ToUint16
//   (truncate toward zero, wrap modulo 2^n; NaN and infinities give 0).
// - truncToInt64 / floorToInt64: truncation or flooring into int64, saturating
//   at the type's ends; NaN gives 0.
// - numberToString: the text JavaScript's String(number) writes (shortest digits
//   that read back as the same double, with JavaScript's choice between plain
//   and exponent notation: 0.1, 1e+21, 1e-7, 123456789012345680000, "-0" is "0").
// - stringToNumber: what JavaScript's Number(text) reads (surrounding white
//   space ignored, "" is 0, "0x"/"0o"/"0b" integers, "Infinity", otherwise a
//   decimal literal or NaN), correctly rounded.
// The text functions do not depend on the C locale or on the C library's
// formatting of doubles.
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrum {

std::int32_t toInt32(double value);
std::uint32_t toUint32(double value);
std::uint16_t toUint16(double value);

std::int64_t truncToInt64(double value);
std::int64_t floorToInt64(double value);

constexpr double kMaxSafeInteger = 9007199254740991.0;
bool isInteger(double value);
bool isSafeInteger(double value);

std::string numberToString(double value);
double stringToNumber(std::string_view text);

}  // namespace kestrum
