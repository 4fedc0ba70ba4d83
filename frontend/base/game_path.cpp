/*
 * Turns raw file names into validated, comparable forms by scanning strings, with no disk access
 * and no stored state. normalizeGamePath does the checking and throws on names it refuses;
 * gamePathKey runs it and lower-cases the result, while leafOf and splitGamePath expect a path
 * that has already been through it. The case-insensitive comparisons do not validate their input.
 */
#include "base/game_path.h"

#include <algorithm>

#include "base/text/ascii_case.h"
#include "base/text/lower_case.h"

namespace kestrum {
namespace {

// Pure ASCII text lower-cases letter by letter; anything else goes through the
// full mapping.
bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string inQuotes(std::string_view name) { return "\"" + std::string(name) + "\""; }

}  // namespace

std::string nameKey(std::string_view name) { return toLowerCaseJs(name); }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (isAscii(a) && isAscii(b)) {
    // Unequal sizes settle the answer only for ASCII, where lower-casing keeps the byte count.
    // Other text can change length when lower-cased, so this test must stay inside the branch.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
  }
  return a == b || nameKey(a) == nameKey(b);
}

bool endsWithIgnoreCase(std::string_view text, std::string_view suffix) {
  if (isAscii(text) && isAscii(suffix))
    return text.size() >= suffix.size() && equalsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
  return nameKey(text).ends_with(nameKey(suffix));
}

bool containsIgnoreCase(std::string_view text, std::string_view needle) {
  return nameKey(text).find(nameKey(needle)) != std::string::npos;
}

bool lessIgnoreCase(std::string_view a, std::string_view b) {
  if (isAscii(a) && isAscii(b))
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return asciiLower(x) < asciiLower(y); });
  return nameKey(a) < nameKey(b);  // std::string compares bytes unsigned
}

std::string normalizeGamePath(std::string_view name) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  // Checked after the slash replacement, so "\x" is caught as well as "/x". A drive prefix is
  // refused even without a slash after it, as in "c:x".
  if ((!path.empty() && path[0] == '/') || (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':'))
    throw InvalidGamePathError("Absolute game path is not allowed: " + inQuotes(name));

  std::string out;
  std::size_t start = 0;
  // The bound is inclusive so that an empty name or a trailing slash still gets a last pass. For
  // "a/", that pass starts at 2, finds an empty segment and drops it; start then becomes 3 and the
  // loop ends.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view segment(path.data() + start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    // ".." is refused, not resolved, so "a/../b" throws although it would stay inside the root.
    if (segment == ".." || segment.find('\0') != std::string_view::npos || segment.find(':') != std::string_view::npos)
      throw InvalidGamePathError("Unsafe game path: " + inQuotes(name));
    if (!out.empty()) out += '/';
    out += segment;
  }
  if (out.empty()) throw InvalidGamePathError("Empty game path: " + inQuotes(name));
  return out;
}

std::string gamePathKey(std::string_view name) { return nameKey(normalizeGamePath(name)); }

std::string_view leafOf(std::string_view normalizedPath) {
  auto slash = normalizedPath.rfind('/');
  return slash == std::string_view::npos ? normalizedPath : normalizedPath.substr(slash + 1);
}

std::vector<std::string> splitGamePath(std::string_view normalizedPath) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= normalizedPath.size()) {
    std::size_t end = normalizedPath.find('/', start);
    if (end == std::string_view::npos) end = normalizedPath.size();
    if (end > start) segments.emplace_back(normalizedPath.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

std::optional<CopySegment> parseCopySegment(std::string_view segment) {
  // "<stem> (<n>)<extension>": the extension is the part from the last dot
  // after the closing parenthesis, and may be empty.
  auto close = segment.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view extension = segment.substr(close + 1);
  if (extension.find(' ') != std::string_view::npos || extension.find('(') != std::string_view::npos)
    return std::nullopt;
  // At most one dot is accepted, and only in first place: "a (1).tar.gz" is not a copy.
  if (!extension.empty() && (extension[0] != '.' || extension.find('.', 1) != std::string_view::npos))
    return std::nullopt;
  // Searching backwards takes the last group: "a (1) (2).mix" gives "a (1).mix" with index 2. A
  // match at 0 would leave an empty stem.
  auto open = segment.rfind(" (", close);
  if (open == std::string_view::npos || open == 0) return std::nullopt;
  std::string_view digits = segment.substr(open + 2, close - open - 2);
  // Nine digits keep n at 999999999 or less, so the sum below cannot overflow 32 bits.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + std::uint32_t(c - '0');
  }
  if (n < 1) return std::nullopt;
  return CopySegment{std::string(segment.substr(0, open)) + std::string(extension), n};
}

}  // namespace kestrum
