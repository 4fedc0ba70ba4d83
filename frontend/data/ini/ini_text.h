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
// Section names and keys compare by their lower case, English rules, read in
// the text's own encoding: "[À]" and "[à]" are one section, whether a game
// file spells them as the bytes C0 and E0 or page text as their UTF-8 forms. Latin-1
// folds byte by byte, since every Latin-1 capital has its small letter in
// Latin-1 too; UTF-8 goes through the full mapping (base/text/lower_case.h).
//
// Names stay the bytes they were in the file. A name that leaves the INI
// world (a file to open, a string-table key) goes through toEngineText first.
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

// The lower case of one Latin-1 byte: A-Z and the capitals 0xC0-0xDE (all
// but the multiplication sign 0xD7) move up by 0x20.
constexpr char latin1Lower(char c) {
  const auto u = static_cast<unsigned char>(c);
  const bool capital = (u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7);
  return capital ? static_cast<char>(u + 0x20) : c;
}

// The lower-case form of a name in its own encoding. UTF-8 that is not well
// formed folds its ASCII letters only, so two different damaged names never
// become one.
std::string foldCase(std::string_view text, IniTextEncoding encoding);
// True when the two names have the same lower-case form.
bool namesEqual(std::string_view a, std::string_view b, IniTextEncoding encoding);

// INI text as engine text (UTF-8): Latin-1 is converted character by
// character, UTF-8 is already engine text.
std::string toEngineText(std::string_view text, IniTextEncoding encoding);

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

// Hash and equality through foldCase, usable for lookups by std::string_view
// without building a lower-cased copy (ASCII and Latin-1 never build one).
struct CaseInsensitiveHash {
  using is_transparent = void;
  IniTextEncoding encoding = IniTextEncoding::Latin1;
  std::size_t operator()(std::string_view text) const noexcept;
};
struct CaseInsensitiveEqual {
  using is_transparent = void;
  IniTextEncoding encoding = IniTextEncoding::Latin1;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return namesEqual(a, b, encoding); }
};

}  // namespace ini_text
}  // namespace kestrum::data
