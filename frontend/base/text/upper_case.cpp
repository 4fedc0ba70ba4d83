/*
 * Upper-cases text by mapping each UTF-16 code point on its own, without looking at its
 * neighbours. appendUpper tries ASCII, then the one-to-many specials, then the strided ranges, and
 * copies whatever none of them covers. Both tables are searched by bisection and must stay sorted.
 */
#include "base/text/upper_case.h"

#include <algorithm>

#include "base/text/utf.h"

namespace kestrum {
namespace {

using upper_case_detail::kUpperRangeCount;
using upper_case_detail::kUpperRanges;
using upper_case_detail::kUpperSpecialCount;
using upper_case_detail::kUpperSpecials;

void appendUpper(std::u16string& out, char32_t c) {
  if (c >= 'a' && c <= 'z') {
    out.push_back(static_cast<char16_t>(c - 32));
    return;
  }
  if (c < 0x80) {
    out.push_back(static_cast<char16_t>(c));
    return;
  }
  const auto* specialsEnd = kUpperSpecials + kUpperSpecialCount;
  const auto* special =
      std::lower_bound(kUpperSpecials, specialsEnd, c, [](const auto& s, char32_t v) { return s.codePoint < v; });
  if (special != specialsEnd && special->codePoint == c) {
    for (std::uint32_t u : special->upper) {
      if (u) appendUtf16(out, u);
    }
    return;
  }
  const auto* rangesEnd = kUpperRanges + kUpperRangeCount;
  const auto* range =
      std::upper_bound(kUpperRanges, rangesEnd, c, [](char32_t v, const auto& r) { return v < r.first; });
  // If the search returned the first range, c lies below the whole table and there is no earlier
  // entry to step back to.
  if (range != kUpperRanges) {
    --range;
    if (c <= range->last && (c - range->first) % range->stride == 0) {
      // Signed 64-bit arithmetic lets a negative delta move the code point down.
      appendUtf16(out, static_cast<char32_t>(static_cast<std::int64_t>(c) + range->delta));
      return;
    }
  }
  appendUtf16(out, c);
}

}  // namespace

std::u16string toUpperCaseJs(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) appendUpper(out, nextCodePoint(text, i));
  return out;
}

std::string toUpperCaseJs(std::string_view text) { return utf16ToUtf8(toUpperCaseJs(utf8ToUtf16(text))); }

}  // namespace kestrum
