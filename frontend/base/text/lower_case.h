#pragma once
// Lower-casing exactly as the page's String.prototype.toLocaleLowerCase("en-US")
// does (the same as its toLowerCase): the full Unicode mapping, in which "İ"
// becomes "i" and a combining dot above, and a capital sigma becomes a final
// "ς" at the end of a word (after a cased letter, with no cased letter
// following; case-ignorable characters such as "'" and "." in between are
// looked through) and "σ" everywhere else. The table is generated from the
// JavaScript engine itself (gen_lower_case_table.mjs).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrum {

std::u16string toLowerCaseJs(std::u16string_view text);
// Engine text (UTF-8) in, engine text out.
std::string toLowerCaseJs(std::string_view text);

namespace lower_case_detail {
// Code points first, first + stride, ... last map to code point + delta.
struct LowerRange {
  std::uint32_t first;
  std::uint32_t last;
  std::uint32_t stride;
  std::int32_t delta;
};
// A code point whose lower case is two or three code points (unused ones are 0).
struct LowerSpecial {
  std::uint32_t codePoint;
  std::uint32_t lower[3];
};
// How a character counts when deciding whether a capital sigma ends a word.
enum class SigmaContext : std::uint8_t { Cased, Ignorable };
struct SigmaContextRange {
  std::uint32_t first;
  std::uint32_t last;
  SigmaContext kind;
};
extern const LowerRange kLowerRanges[];
extern const std::size_t kLowerRangeCount;
extern const LowerSpecial kLowerSpecials[];
extern const std::size_t kLowerSpecialCount;
extern const SigmaContextRange kSigmaContextRanges[];
extern const std::size_t kSigmaContextRangeCount;
}  // namespace lower_case_detail

}  // namespace kestrum
