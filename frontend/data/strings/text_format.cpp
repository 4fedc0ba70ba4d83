/*
 * Turns a format and its arguments into text in one pass from left to right. `formatText` copies
 * plain characters and hands each "%" to `parsePlaceholder`, which either describes a placeholder
 * or declines it. Text conversions are cut and padded here, counting code points, while numeric
 * ones go through `numberOf` and then `printNumber`. Arguments are used strictly in order, one for
 * each placeholder. The limits set while parsing are what keep the fixed buffer in `printNumber`
 * large enough.
 */
#include "data/strings/text_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/text/utf.h"

namespace kestrum::data::strings {

namespace {

// A width or precision of -1 means none was given, which differs from 0: "%.0s" prints no text,
// while "%s" prints all of it.
struct Placeholder {
  std::string flags;
  int width = -1;
  int precision = -1;
  char conversion = 0;
};

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '0' || c == '#'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Parses the placeholder that starts after a "%" at `pos`; advances `pos` past it.
std::optional<Placeholder> parsePlaceholder(std::string_view format, std::size_t& pos) {
  Placeholder placeholder;
  std::size_t i = pos;
  // At most five flags are taken. A sixth "0" is then read as part of the width, and any other
  // sixth flag makes the placeholder invalid.
  while (i < format.size() && isFlag(format[i]) && placeholder.flags.size() < 5)
    placeholder.flags.push_back(format[i++]);
  const auto number = [&](int& out) {
    int value = 0;
    bool any = false;
    while (i < format.size() && isDigit(format[i])) {
      // The value stops growing once it reaches 10000, so a long run of digits cannot overflow the
      // int, yet all its digits are consumed. For "123456" it stops at 12345, which is then cut to
      // 4096.
      if (value < 10000) value = value * 10 + (format[i] - '0');
      any = true;
      ++i;
    }
    if (any) out = value > 4096 ? 4096 : value;
    return any;
  };
  number(placeholder.width);
  if (i < format.size() && format[i] == '.') {
    ++i;
    // A point without digits means precision 0, as in C.
    if (!number(placeholder.precision)) placeholder.precision = 0;
  }
  // Length letters are dropped because `printNumber` supplies the length that fits the type it
  // really passes.
  while (i < format.size() && (format[i] == 'h' || format[i] == 'l' || format[i] == 'L' || format[i] == 'z' ||
                               format[i] == 'j' || format[i] == 't')) {
    ++i;
  }
  if (i >= format.size()) return std::nullopt;
  switch (format[i]) {
    case 's':
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
    case 'c':
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
      placeholder.conversion = format[i];
      // `pos` moves only on success, so after a refusal the caller can go on right behind the "%".
      pos = i + 1;
      return placeholder;
    default:
      return std::nullopt;
  }
}

std::optional<double> numberOf(const FormatArg& arg) {
  if (arg.number) return arg.number;
  // A text argument to a numeric placeholder: read it the way the page reads
  // a number from text (surrounding blanks allowed, nothing else).
  const auto first = arg.text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::nullopt;
  const auto last = arg.text.find_last_not_of(" \t\r\n");
  const std::string trimmed = arg.text.substr(first, last - first + 1);
  char* end = nullptr;
  const double value = std::strtod(trimmed.c_str(), &end);
  // The number must use up the whole trimmed text: " 12 " gives 12, while "12px" is refused.
  if (end != trimmed.c_str() + trimmed.size()) return std::nullopt;
  return value;
}

// Keeps at most `count` code points of UTF-8 text.
std::string firstCodePoints(const std::string& text, int count) {
  std::size_t i = 0;
  int seen = 0;
  // Each round steps over one lead byte and the continuation bytes behind it (10xxxxxx in binary),
  // so the cut never splits a character. With a count of 1, "éa" keeps the two bytes of "é".
  while (i < text.size() && seen < count) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    ++seen;
  }
  return text.substr(0, i);
}

std::size_t codePointCount(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The width counts code points, not bytes: "é" in "%5s" gets four spaces although it takes two
// bytes. The fill is spaces even with the "0" flag.
std::string pad(std::string body, const Placeholder& placeholder) {
  if (placeholder.width < 0) return body;
  const auto length = codePointCount(body);
  if (length >= static_cast<std::size_t>(placeholder.width)) return body;
  const std::string fill(static_cast<std::size_t>(placeholder.width) - length, ' ');
  return placeholder.flags.find('-') != std::string::npos ? body + fill : fill + body;
}

// Renders one numeric placeholder through snprintf with a format assembled
// here from the checked flags, width, precision and conversion.
std::string printNumber(const Placeholder& placeholder, double value) {
  std::string flags = placeholder.flags;
  if (placeholder.conversion == 'd' || placeholder.conversion == 'i' || placeholder.conversion == 'u') {
    // "#" has no meaning for decimal integers (and C leaves it undefined).
    std::erase(flags, '#');
  }
  std::string fmt = "%" + flags;
  if (placeholder.width >= 0) fmt += std::to_string(placeholder.width);
  if (placeholder.precision >= 0) fmt += "." + std::to_string(placeholder.precision);
  // Width and precision are each at most 4096. The longest fixed-point result has a sign, 309
  // digits, a point and 4096 decimals, 4407 characters in all, so it fits.
  char buffer[4500];
  switch (placeholder.conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
    case 'c': {
      // Integers as the page truncates them, clamped to the 64-bit range (a
      // double out of range must never be cast).
      double t = std::isfinite(value) ? std::trunc(value) : 0.0;
      // The limit is 2^63, one past the largest long long. The replacement, 9223372036854774784,
      // is the next double below it and can be cast.
      if (t >= 9.2233720368547758e18) t = 9.2233720368547748e18;
      if (t <= -9.2233720368547758e18) t = -9.2233720368547748e18;
      const auto whole = static_cast<long long>(t);
      if (placeholder.conversion == 'c') {
        // A character code; codes that are not characters give nothing.
        std::string out;
        // Zero, negative codes, surrogates and codes above 0x10FFFF leave `out` empty, but the
        // width still pads it.
        if (whole > 0 && whole <= 0x10FFFF && !(whole >= 0xD800 && whole <= 0xDFFF)) {
          appendCodePoint(out, static_cast<char32_t>(whole));
        }
        return pad(out, placeholder);
      }
      if (placeholder.conversion == 'd' || placeholder.conversion == 'i') {
        fmt += "lld";
        std::snprintf(buffer, sizeof buffer, fmt.c_str(), whole);
      } else {
        fmt += std::string("ll") + placeholder.conversion;
        // Negative values show as their 64-bit two's complement: -1 with "%x" prints
        // ffffffffffffffff.
        std::snprintf(buffer, sizeof buffer, fmt.c_str(), static_cast<unsigned long long>(whole));
      }
      return buffer;
    }
    default:
      fmt += placeholder.conversion;
      std::snprintf(buffer, sizeof buffer, fmt.c_str(), value);
      return buffer;
  }
}

// Integral numbers as the page writes them; other values with the fewest
// digits that read back the same.
std::string numberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Catches negative zero too, which "%.0f" would print as "-0".
  if (value == 0) return "0";
  if (std::trunc(value) == value && std::fabs(value) < 1e21) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
  }
  char buffer[40];
  // Tries one more digit each time until the text reads back as the same double: 0.25 fails as
  // "0.2" and succeeds as "0.25". Seventeen digits are enough for any double, so the last try
  // always matches.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  return buffer;
}

}  // namespace

FormatArg FormatArg::ofText(std::string text) { return FormatArg{std::move(text), std::nullopt}; }
FormatArg FormatArg::ofNumber(double value) { return FormatArg{numberText(value), value}; }
FormatArg FormatArg::ofNumber(double value, std::string text) { return FormatArg{std::move(text), value}; }

std::optional<std::string> formatText(std::string_view format, std::span<const FormatArg> args) {
  std::string out;
  out.reserve(format.size() + 16);
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i++];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    if (i < format.size() && format[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    std::size_t pos = i;
    const auto placeholder = parsePlaceholder(format, pos);
    if (!placeholder) {
      // Only the "%" is written and `i` stays just behind it, so the characters after it are then
      // read as ordinary text.
      out.push_back('%');
      continue;
    }
    // The check comes after parsing, so "%%" and a stray "%" need no argument.
    if (next >= args.size()) return std::nullopt;
    const FormatArg& arg = args[next++];
    i = pos;
    if (placeholder->conversion == 's') {
      const std::string& text = arg.text;
      // The precision cuts before the width pads: "%5.2s" with "abcd" gives three spaces and "ab".
      out += pad(placeholder->precision >= 0 ? firstCodePoints(text, placeholder->precision) : text, *placeholder);
      continue;
    }
    const auto number = numberOf(arg);
    if (!number) return std::nullopt;
    out += printNumber(*placeholder, *number);
  }
  return out;
}

}  // namespace kestrum::data::strings
