#pragma once
// Text helpers of the INI reader: white space, case folding and the number
// syntax of the value accessors.
//
// INI text is handled as bytes. Game files are Latin-1 (one character per
// byte); text handed in by the page is UTF-8. The encoding only changes which
// byte sequences count as white space when trimming: the reader trims exactly
// what the page's own string trimming would (ASCII white space, no-break
// space, the Unicode space separators and the byte-order mark), so a Latin-1
// 0xA0 byte is trimmed while the same byte inside a UTF-8 sequence is not.
//
// Names and keys compare through ASCII lower case; bytes >= 0x80 compare
// exactly.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/text/ascii_case.h"

namespace kestrum::data {

enum class IniTextEncoding { Latin1, Utf8 };

namespace ini_text {

// Length of the white-space character starting at pos, 0 if there is none.
std::size_t spaceLengthAt(std::string_view text, std::size_t pos, IniTextEncoding encoding);
// Length of the white-space character ending just before end, 0 if none.
std::size_t spaceLengthBefore(std::string_view text, std::size_t end, IniTextEncoding encoding);

std::string_view trim(std::string_view text, IniTextEncoding encoding);

// Case folding is kestrum::asciiLower (base/text/ascii_case.h).
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// The accessor number syntax: optional sign, digits with an optional point
// (leading or trailing allowed) and exponent; "Infinity" with optional sign;
// unsigned 0x, 0o and 0b forms. White space around the number is ignored.
// Anything else gives nothing. The value is the correctly rounded double.
std::optional<double> parseNumber(std::string_view text, IniTextEncoding encoding);

// True for a name that orders like an array index: decimal digits without a
// leading zero, below 4294967295.
bool isCanonicalArrayIndex(std::string_view name, std::uint32_t* index = nullptr);

// True when every character is a decimal digit (and there is at least one).
bool isAllDigits(std::string_view text);

// Hash and equality through ASCII lower case, usable for lookups by
// std::string_view without building a lower-cased copy.
struct CaseInsensitiveHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept;
};
struct CaseInsensitiveEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return equalsIgnoreCase(a, b); }
};

}  // namespace ini_text
}  // namespace kestrum::data
