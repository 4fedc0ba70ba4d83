#pragma once
// Game paths: the names under which the engine asks for files.
//
// Every name is normalised before use: "\" becomes "/", empty and "." segments
// are dropped; absolute names, ".." and segments with NUL or ":" are refused.
// Names compare case-insensitively through their lower-case form, lower-cased
// exactly as the page's toLocaleLowerCase("en-US") does (the full Unicode
// mapping: "Ä" is "ä", "İ" becomes "i" and a combining dot above, a capital
// sigma that ends a word is "ς"; "ß" stays as it is), so the page and the
// engine agree on every key.
//
// A segment "<stem> (<n>)<extension>" with n >= 1 is a copy of
// "<stem><extension>" with copy index n (what file managers make of a second
// download or a pasted duplicate: "ra2 (1).mix").
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum {

// Raised for names that cannot be a game path; the message names the input.
class InvalidGamePathError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The normalised path, original letter case kept, segments joined with "/".
// Throws InvalidGamePathError with "Absolute game path is not allowed: "<name>"",
// "Unsafe game path: "<name>"" or "Empty game path: "<name>"".
std::string normalizeGamePath(std::string_view name);

// Lower-cased normalised path: the key every lookup uses.
std::string gamePathKey(std::string_view name);

// The lower-case form of a name, as is (not normalised): what the comparisons
// below and every name-keyed table use.
std::string nameKey(std::string_view name);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool endsWithIgnoreCase(std::string_view text, std::string_view suffix);
bool containsIgnoreCase(std::string_view text, std::string_view needle);
// Case-insensitive ordering (byte order of the lower-case forms), for sorted listings.
bool lessIgnoreCase(std::string_view a, std::string_view b);

// The last segment of an already normalised path.
std::string_view leafOf(std::string_view normalizedPath);

std::vector<std::string> splitGamePath(std::string_view normalizedPath);

struct CopySegment {
  std::string canonical;    // "<stem><extension>"
  std::uint32_t copyIndex;  // n >= 1
};

// The copy form of one segment, or nothing when the segment is not a copy.
std::optional<CopySegment> parseCopySegment(std::string_view segment);

}  // namespace kestrum
