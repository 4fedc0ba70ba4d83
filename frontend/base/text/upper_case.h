#pragma once
// Upper-casing exactly as the page's String.prototype.toUpperCase does: the full,
// locale-independent Unicode mapping, in which one character may become several
// ("ß" becomes "SS", "ﬁ" becomes "FI"). The table is generated from the
// JavaScript engine itself (gen_upper_case_table.mjs).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrum {

std::u16string toUpperCaseJs(std::u16string_view text);
// Engine text (UTF-8) in, engine text out.
std::string toUpperCaseJs(std::string_view text);

namespace upper_case_detail {
// Code points first, first + stride, ... last map to code point + delta.
struct UpperRange {
  std::uint32_t first;
  std::uint32_t last;
  std::uint32_t stride;
  std::int32_t delta;
};
// A code point whose upper case is two or three code points (unused ones are 0).
struct UpperSpecial {
  std::uint32_t codePoint;
  std::uint32_t upper[3];
};
extern const UpperRange kUpperRanges[];
extern const std::size_t kUpperRangeCount;
extern const UpperSpecial kUpperSpecials[];
extern const std::size_t kUpperSpecialCount;
}  // namespace upper_case_detail

}  // namespace kestrum
