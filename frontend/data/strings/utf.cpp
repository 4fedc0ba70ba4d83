/*
 * Converts text between UTF-16, UTF-8 and Latin-1, and changes the case of ASCII letters.
 * `appendUtf8` is the shared encoder for the two conversions to UTF-8 and expects a valid code
 * point, so `utf16ToUtf8` filters out lone surrogates first. Malformed input never stops a
 * conversion: the bad part becomes U+FFFD and reading goes on.
 */
#include "data/strings/utf.h"

namespace kestrum::data::strings {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // The lead byte carries the top bits and each later byte six more: U+00E9 becomes C3 A9.
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::string utf16ToUtf8(const std::vector<char16_t>& units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (isHigh(u) && i + 1 < units.size() && isLow(units[i + 1])) {
      // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      const char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      appendUtf8(out, cp);
      ++i;
    } else if (isHigh(u) || isLow(u)) {
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    // The value 4 marks a byte that cannot start a character: a continuation byte, C0 or C1
    // (always overlong), or anything above F4.
    const std::size_t extra = b0 < 0x80 ? 0 : (b0 >= 0xC2 && b0 < 0xE0) ? 1 : (b0 >= 0xE0 && b0 < 0xF0) ? 2
                              : (b0 >= 0xF0 && b0 <= 0xF4) ? 3 : 4;
    // These defaults stand unless the whole sequence proves valid. A failure skips just one byte,
    // so E2 82 at the end of the text gives two U+FFFD.
    char32_t cp = kReplacement;
    std::size_t length = 1;
    if (extra == 0) {
      cp = b0;
    } else if (extra < 4) {
      // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
      // further bytes.
      char32_t value = b0 & (0x7F >> (extra + 1));
      bool ok = i + extra < text.size();
      for (std::size_t k = 1; ok && k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        ok = (b & 0xC0) == 0x80;
        value = (value << 6) | (b & 0x3F);
      }
      // Two-byte forms need no test here, since leads below C2 were already ruled out.
      const bool overlong = (extra == 2 && value < 0x800) || (extra == 3 && value < 0x10000);
      if (ok && !overlong && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
        cp = value;
        length = extra + 1;
      }
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += length;
  }
  return out;
}

std::string latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Without the cast to unsigned char, bytes from 0x80 up would turn into huge code points where
  // char is signed.
  for (char c : bytes) appendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

// Bytes outside A to Z pass unchanged, so UTF-8 sequences stay intact and the length stays the
// same.
std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string asciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace kestrum::data::strings
