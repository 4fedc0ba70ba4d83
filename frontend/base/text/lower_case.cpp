/*
 * Lower-cases text code point by code point over UTF-16, with UTF-8 input converted there and back
 * unless it is pure ASCII. Each code point goes through the table lookups in appendLower, except
 * the capital sigma, whose result depends on its neighbours and is settled by endsWord. The
 * lookups are binary searches, so the tables must stay sorted by code point and their ranges must
 * not overlap.
 */
#include "base/text/lower_case.h"

#include <algorithm>
#include <optional>

#include "base/text/ascii_case.h"
#include "base/text/utf.h"

namespace kestrum {
namespace {

using lower_case_detail::kLowerRangeCount;
using lower_case_detail::kLowerRanges;
using lower_case_detail::kLowerSpecialCount;
using lower_case_detail::kLowerSpecials;
using lower_case_detail::kSigmaContextRangeCount;
using lower_case_detail::kSigmaContextRanges;
using lower_case_detail::SigmaContext;

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char16_t kSmallSigma = 0x03C3;
constexpr char16_t kFinalSigma = 0x03C2;

bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void appendLower(std::u16string& out, char32_t c) {
  if (c >= 'A' && c <= 'Z') {
    out.push_back(static_cast<char16_t>(c + 32));
    return;
  }
  if (c < 0x80) {
    out.push_back(static_cast<char16_t>(c));
    return;
  }
  // Specials are tried before the ranges, because a range can only produce a single code point.
  const auto* specialsEnd = kLowerSpecials + kLowerSpecialCount;
  const auto* special =
      std::lower_bound(kLowerSpecials, specialsEnd, c, [](const auto& s, char32_t v) { return s.codePoint < v; });
  if (special != specialsEnd && special->codePoint == c) {
    for (std::uint32_t u : special->lower) {
      // Zero marks an unused slot, not a character to write.
      if (u) appendUtf16(out, u);
    }
    return;
  }
  const auto* rangesEnd = kLowerRanges + kLowerRangeCount;
  const auto* range =
      std::upper_bound(kLowerRanges, rangesEnd, c, [](char32_t v, const auto& r) { return v < r.first; });
  if (range != kLowerRanges) {
    // upper_bound found the first range starting after c, so the one before it is the only range
    // that can hold c. The subtraction below therefore cannot go under zero.
    --range;
    // With first 0x100 and stride 2, 0x102 matches, while 0x103 leaves remainder 1 and is copied
    // unchanged.
    if (c <= range->last && (c - range->first) % range->stride == 0) {
      appendUtf16(out, static_cast<char32_t>(static_cast<std::int64_t>(c) + range->delta));
      return;
    }
  }
  appendUtf16(out, c);
}

// Cased, case-ignorable, or neither (nothing).
std::optional<SigmaContext> sigmaContextOf(char32_t c) {
  const auto* end = kSigmaContextRanges + kSigmaContextRangeCount;
  const auto* range =
      std::upper_bound(kSigmaContextRanges, end, c, [](char32_t v, const auto& r) { return v < r.first; });
  if (range == kSigmaContextRanges) return std::nullopt;
  --range;
  if (c > range->last) return std::nullopt;
  return range->kind;
}

// The code point that ends just before units[end] (a pair counts as one), and its width.
char32_t codePointBefore(std::u16string_view units, std::size_t end, std::size_t& width) {
  char32_t c = units[end - 1];
  width = 1;
  if (isLowSurrogate(c) && end >= 2 && isHighSurrogate(units[end - 2])) {
    c = 0x10000 + ((char32_t(units[end - 2]) - 0xD800) << 10) + (c - 0xDC00);
    width = 2;
  }
  return c;
}

// A capital sigma at units[at] ends a word when a cased letter comes before it
// and none after it, looking through case-ignorable characters both ways.
bool endsWord(std::u16string_view units, std::size_t at) {
  bool preceded = false;
  // Walks backwards by width, which codePointBefore sets to 1 or 2. The first character that is
  // not ignorable decides, and reaching the start of the text leaves preceded false, so a sigma
  // standing alone gets the ordinary small form.
  for (std::size_t end = at, width = 0; end > 0; end -= width) {
    auto kind = sigmaContextOf(codePointBefore(units, end, width));
    if (kind == SigmaContext::Ignorable) continue;
    preceded = kind == SigmaContext::Cased;
    break;
  }
  if (!preceded) return false;
  for (std::size_t i = at + 1; i < units.size();) {
    auto kind = sigmaContextOf(nextCodePoint(units, i));
    if (kind == SigmaContext::Ignorable) continue;
    // A space or digit here ends the word just as the end of the text does; nothing beyond it is
    // examined.
    return kind != SigmaContext::Cased;
  }
  return true;
}

}  // namespace

std::u16string toLowerCaseJs(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // nextCodePoint advances i, so the sigma's own position is saved for endsWord.
    const std::size_t at = i;
    const char32_t c = nextCodePoint(text, i);
    if (c == kCapitalSigma) {
      out.push_back(endsWord(text, at) ? kFinalSigma : kSmallSigma);
    } else {
      appendLower(out, c);
    }
  }
  return out;
}

std::string toLowerCaseJs(std::string_view text) {
  // ASCII text has no capital sigma and nothing beyond A-Z to fold.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return asciiLower(text);
  return utf16ToUtf8(toLowerCaseJs(utf8ToUtf16(text)));
}

}  // namespace kestrum
