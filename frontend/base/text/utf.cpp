/*
 * Converts between UTF-8, UTF-16 and Latin-1 text. The UTF-8 readers share one decoder,
 * decodeUtf8Units, which hands each code point to a callback; a Utf8Rules value decides whether
 * surrogate forms pass and how many replacements an ill-formed sequence yields. Going the other
 * way, nextCodePoint joins surrogate pairs and appendCodePoint writes one to four bytes.
 */
#include "base/text/utf.h"

namespace kestrum {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Utf8Rules {
  // The three-byte forms of U+D800..U+DFFF are accepted (engine text).
  bool allowSurrogates;
  // An ill-formed sequence gives one U+FFFD per byte read of it instead of
  // one for the whole (maximal) part.
  bool replacePerByte;
};

constexpr Utf8Rules kEngineText{true, false};
constexpr Utf8Rules kTextDecoder{false, false};
constexpr Utf8Rules kStrict{false, true};

// One pass of the WHATWG UTF-8 decoder, under the given rules.
template <typename Emit>
void decodeUtf8Units(std::span<const std::uint8_t> bytes, Utf8Rules rules, Emit emit) {
  char32_t codePoint = 0;
  int needed = 0;
  int seen = 0;
  // Bounds for the next continuation byte. Some lead bytes narrow them for the first continuation
  // byte only, after which they return to 0x80..0xBF.
  std::uint8_t lower = 0x80;
  std::uint8_t upper = 0xBF;
  std::size_t i = 0;
  // The sequence read so far (its lead byte and `seen` more) is ill-formed.
  const auto replaceSequence = [&] {
    for (int k = rules.replacePerByte ? seen + 1 : 1; k > 0; --k) emit(kReplacement);
  };
  while (i < bytes.size()) {
    const std::uint8_t b = bytes[i];
    if (needed == 0) {
      ++i;
      if (b <= 0x7F) {
        emit(b);
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
        codePoint = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        // After E0 a smaller second byte would encode a value below 0x800, which has a shorter
        // form. The F0 bound below does the same for values under 0x10000.
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED && !rules.allowSurrogates) upper = 0x9F;
        needed = 2;
        codePoint = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) lower = 0x90;
        // Keeps the result at or below U+10FFFF, the last code point.
        if (b == 0xF4) upper = 0x8F;
        needed = 3;
        codePoint = b & 0x07;
      } else {
        emit(kReplacement);
      }
      continue;
    }
    // For E2 82 41 the 41 fails here with seen at 1: one U+FFFD is emitted, or two under
    // replacePerByte, and the next turn reads 41 as "A".
    if (b < lower || b > upper) {
      // The byte is not consumed: it starts the next sequence.
      replaceSequence();
      codePoint = 0;
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      continue;
    }
    ++i;
    lower = 0x80;
    upper = 0xBF;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    codePoint = (codePoint << 6) | (b & 0x3F);
    if (++seen == needed) {
      emit(codePoint);
      codePoint = 0;
      needed = seen = 0;
    }
  }
  // Input that stops in the middle of a sequence is ill-formed too.
  if (needed != 0) replaceSequence();
}

std::span<const std::uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

void appendUtf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

char32_t nextCodePoint(std::u16string_view units, std::size_t& i) {
  const char32_t c = units[i++];
  // The bounds check comes before units[i] is read, so a high surrogate at the very end is
  // returned alone.
  if (c >= 0xD800 && c <= 0xDBFF && i < units.size() && units[i] >= 0xDC00 && units[i] <= 0xDFFF) {
    return 0x10000 + ((c - 0xD800) << 10) + (units[i++] - 0xDC00);
  }
  return c;
}

void appendCodePoint(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::u16string utf8ToUtf16(std::string_view text, Utf8Input input) {
  std::u16string out;
  out.reserve(text.size());
  decodeUtf8Units(asBytes(text), input == Utf8Input::Strict ? kStrict : kEngineText,
                  [&](char32_t c) { appendUtf16(out, c); });
  return out;
}

std::string utf16ToUtf8(std::u16string_view units, LoneSurrogate lone) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size();) {
    char32_t c = nextCodePoint(units, i);
    if (lone == LoneSurrogate::Replace && isSurrogate(c)) c = kReplacement;
    appendCodePoint(out, c);
  }
  return out;
}

std::string decodeUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  bool first = true;
  decodeUtf8Units(bytes, kTextDecoder, [&](char32_t c) {
    // Only the first code point can be a byte order mark; a later U+FEFF is kept as text.
    if (first) {
      first = false;
      if (c == 0xFEFF) return;
    }
    appendCodePoint(out, c);
  });
  return out;
}

std::string encodeUtf8(std::string_view text) {
  // Fast path: without 0xED lead bytes there can be no surrogate in the text.
  if (text.find('\xED') == std::string_view::npos) {
    bool wellFormed = true;
    decodeUtf8Units(asBytes(text), kTextDecoder, [&](char32_t c) {
      // A genuine U+FFFD in the text also clears the flag. That only costs the slower path, which
      // writes the same character again.
      if (c == kReplacement) wellFormed = false;
    });
    if (wellFormed) return std::string(text);
  }
  // Engine rules read ED A0 80 as one lone surrogate, giving one U+FFFD where the TextDecoder
  // rules would give three. Two adjacent forms that make a pair are joined into one four-byte
  // character.
  return utf16ToUtf8(utf8ToUtf16(text), LoneSurrogate::Replace);
}

std::string latin1ToUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::uint8_t b : bytes) {
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else {
      // Codes 0x80 to 0xFF always fit in two bytes: E9 becomes C3 A9.
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

}  // namespace kestrum
