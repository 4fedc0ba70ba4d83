/*
 * Supplies the byte-level text rules for INI data: white space, case folding, name comparison,
 * hashing, and the recognition of numbers and indexes. The encoding decides how bytes from 0x80 up
 * are read, so a text must be passed with the encoding it was stored in. The space-length
 * functions drive trim, which parseNumber applies before checking syntax. Folding drives both
 * namesEqual and CaseInsensitiveHash, and these two must change together, since a hash map needs
 * equal keys to have equal hashes.
 */
#include "data/ini/ini_text.h"

#include <algorithm>

#include "base/js_number.h"
#include "base/text/lower_case.h"
#include "base/text/utf.h"

namespace kestrum::data::ini_text {

namespace {

constexpr bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

template <class Fold>
std::uint64_t fnv1a(std::string_view text, Fold fold) {
  std::uint64_t h = 14695981039346656037ULL;
  for (char c : text) {
    // Without the cast, a negative char would be sign-extended and flip the upper bits of the hash
    // as well.
    h ^= static_cast<unsigned char>(fold(c));
    h *= 1099511628211ULL;
  }
  return h;
}

constexpr auto keep = [](char c) { return c; };
constexpr auto foldAscii = [](char c) { return asciiLower(c); };
constexpr auto foldLatin1 = [](char c) { return latin1Lower(c); };

template <class Fold>
bool equalBytes(std::string_view a, std::string_view b, Fold fold) {
  // Comparing sizes first is valid only because these folds turn one byte into exactly one byte.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// The multi-byte white space of UTF-8: U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF.
std::size_t utf8SpaceLength(std::string_view s, std::size_t pos) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
  // Needs pos <= s.size(), otherwise the subtraction wraps round; both callers ensure it.
  const std::size_t left = s.size() - pos;
  if (left >= 2 && at(0) == 0xC2 && at(1) == 0xA0) return 2;
  if (left < 3) return 0;
  const unsigned a = at(0), b = at(1), c = at(2);
  if (a == 0xE1 && b == 0x9A && c == 0x80) return 3;
  // Bytes 80..8A are U+2000..U+200A, and A8, A9 and AF are U+2028, U+2029 and U+202F. The zero
  // width space U+200B ends in 8B and is therefore not matched.
  if (a == 0xE2 && b == 0x80 && (c <= 0x8A || c == 0xA8 || c == 0xA9 || c == 0xAF) && c >= 0x80) return 3;
  if (a == 0xE2 && b == 0x81 && c == 0x9F) return 3;
  if (a == 0xE3 && b == 0x80 && c == 0x80) return 3;
  if (a == 0xEF && b == 0xBB && c == 0xBF) return 3;
  return 0;
}

bool allOf(std::string_view s, bool (*pred)(char)) {
  // Empty text fails, so isAllDigits("") is false.
  if (s.empty()) return false;
  for (char c : s)
    if (!pred(c)) return false;
  return true;
}

bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isOctDigit(char c) { return c >= '0' && c <= '7'; }
bool isBinDigit(char c) { return c == '0' || c == '1'; }

bool isDecimalLiteral(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t intDigits = 0, fracDigits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++intDigits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++fracDigits;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." and "+" do not.
  if (intDigits + fracDigits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++expDigits;
    // An exponent mark needs digits after it: "1e+5" passes, "1e" fails.
    if (expDigits == 0) return false;
  }
  // Anything left over, as in "12abc", makes the text invalid.
  return i == s.size();
}

}  // namespace

std::size_t spaceLengthAt(std::string_view text, std::size_t pos, IniTextEncoding encoding) {
  // Returning 0 at the end of the text is what stops the first loop in trim.
  if (pos >= text.size()) return 0;
  const auto c = static_cast<unsigned char>(text[pos]);
  if (isAsciiSpace(c)) return 1;
  if (c < 0x80) return 0;
  if (encoding == IniTextEncoding::Latin1) return c == 0xA0 ? 1 : 0;
  return utf8SpaceLength(text, pos);
}

std::size_t spaceLengthBefore(std::string_view text, std::size_t end, IniTextEncoding encoding) {
  if (end == 0 || end > text.size()) return 0;
  const auto c = static_cast<unsigned char>(text[end - 1]);
  if (isAsciiSpace(c)) return 1;
  if (c < 0x80) return 0;
  if (encoding == IniTextEncoding::Latin1) return c == 0xA0 ? 1 : 0;
  // Tries each possible start of a space ending exactly at end. For E3 80 80, length 2 sees 80 80
  // and fails, then length 3 matches. The equality test rejects a two-byte space followed by some
  // other byte.
  for (std::size_t len = 2; len <= 3 && len <= end; ++len)
    if (utf8SpaceLength(text.substr(0, end), end - len) == len) return len;
  return 0;
}

// Returns a view into text, so the result lives no longer than the caller's buffer. Text made up
// of white space gives an empty view.
std::string_view trim(std::string_view text, IniTextEncoding encoding) {
  std::size_t begin = 0;
  while (std::size_t n = spaceLengthAt(text, begin, encoding)) begin += n;
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t n = spaceLengthBefore(text, end, encoding);
    // Stops a space found from the back from reaching across begin, which would make the length
    // below wrap round.
    if (n == 0 || end - n < begin) break;
    end -= n;
  }
  return text.substr(begin, end - begin);
}

std::string foldCase(std::string_view text, IniTextEncoding encoding) {
  std::string out(text);
  if (encoding == IniTextEncoding::Latin1) {
    for (char& c : out) c = latin1Lower(c);
    return out;
  }
  if (isAscii(text)) return asciiLower(text);
  const std::u16string units = utf8ToUtf16(text);
  // The round trip detects bytes that are not valid UTF-8. Such text gets only its ASCII letters
  // lowered, which leaves its other bytes as they were.
  if (utf16ToUtf8(units) != text) return asciiLower(text);  // not well formed
  return utf16ToUtf8(toLowerCaseJs(units));
}

bool namesEqual(std::string_view a, std::string_view b, IniTextEncoding encoding) {
  if (encoding == IniTextEncoding::Latin1) return equalBytes(a, b, foldLatin1);
  if (isAscii(a) && isAscii(b)) return equalBytes(a, b, foldAscii);
  // No size test here: in UTF-8 the lower-case form of a letter can have a different byte length.
  return a == b || foldCase(a, encoding) == foldCase(b, encoding);
}

std::string toEngineText(std::string_view text, IniTextEncoding encoding) {
  if (encoding == IniTextEncoding::Utf8 || isAscii(text)) return std::string(text);
  return latin1ToUtf8({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::optional<double> parseNumber(std::string_view text, IniTextEncoding encoding) {
  // The syntax is narrower than the page's Number() (no "" as 0, no signed
  // prefixed forms, no "infinity" in other cases); what passes it reads as
  // Number() reads it.
  const std::string_view s = trim(text, encoding);
  if (s.empty()) return std::nullopt;
  const bool valid = [&] {
    if (s == "Infinity" || s == "+Infinity" || s == "-Infinity") return true;
    // The length test keeps a bare "0x" out of this branch; it falls through to the decimal check
    // and fails at the x.
    if (s.size() > 2 && s[0] == '0') {
      const std::string_view digits = s.substr(2);
      switch (asciiLower(s[1])) {
        case 'x':
          return allOf(digits, isHexDigit);
        case 'o':
          return allOf(digits, isOctDigit);
        case 'b':
          return allOf(digits, isBinDigit);
        // Texts such as "0.5" go on to the decimal check, whereas "0xG" has already been refused
        // above.
        default:
          break;
      }
    }
    return isDecimalLiteral(s);
  }();
  if (!valid) return std::nullopt;
  return stringToNumber(s);
}

bool isCanonicalArrayIndex(std::string_view name, std::uint32_t* index) {
  // Ten digits at most keep v below 10^10, so the 64-bit sum cannot overflow.
  if (name.empty() || name.size() > 10 || !allOf(name, isDigit)) return false;
  // "0" is accepted, "00" and "007" are not, so each index has a single spelling.
  if (name.size() > 1 && name[0] == '0') return false;
  std::uint64_t v = 0;
  for (char c : name) v = v * 10 + static_cast<std::uint64_t>(c - '0');
  // The largest index accepted is 4294967294. On failure *index is left untouched.
  if (v >= 4294967295ULL) return false;
  if (index) *index = static_cast<std::uint32_t>(v);
  return true;
}

// Unlike isCanonicalArrayIndex, this accepts leading zeros and any length.
bool isAllDigits(std::string_view text) { return allOf(text, isDigit); }

std::size_t CaseInsensitiveHash::operator()(std::string_view text) const noexcept {
  // FNV-1a over the lower-case form.
  if (encoding == IniTextEncoding::Latin1) return static_cast<std::size_t>(fnv1a(text, foldLatin1));
  if (isAscii(text)) return static_cast<std::size_t>(fnv1a(text, foldAscii));
  // The text is already folded, so its bytes are hashed unchanged. If folding yields pure ASCII,
  // the hash equals that of the same name taking the ASCII path, as namesEqual requires.
  return static_cast<std::size_t>(fnv1a(foldCase(text, encoding), keep));
}

}  // namespace kestrum::data::ini_text
