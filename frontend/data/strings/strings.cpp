/*
 * Keeps the texts in two linked structures: `entries_` holds the keys in the order they arrived,
 * and `index_` maps each folded key to a position there. Writes go through `add`, which appends a
 * candidate and leaves the earlier ones in place. Reads fold the key the same way in `lookup` and
 * rank the candidates at that moment, so load order matters only within a layer. `get` passes the
 * winning text to `formatText` when there are arguments.
 */
#include "data/strings/strings.h"

#include <algorithm>

#include "base/log.h"
#include "base/text/ascii_case.h"
#include "base/text/lower_case.h"
#include "base/text/upper_case.h"

namespace kestrum::data::strings {

namespace {

constexpr std::pair<StringLayer, std::string_view> kLayerNames[] = {
    {StringLayer::ApplicationFallback, "application-fallback"},
    {StringLayer::RetailBase, "retail-base"},
    {StringLayer::RetailExpansion, "retail-expansion"},
    {StringLayer::Profile, "profile"},
    {StringLayer::ApplicationOverride, "application-override"},
    {StringLayer::User, "user"},
    {StringLayer::Runtime, "runtime"},
};

std::string normaliseText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the exact letters "%hs" are rewritten; "%5hs" is stored as it is. The bound on i + 2
    // keeps the look ahead inside the text when "%" stands near its end.
    if (text[i] == '%' && i + 2 < text.size() && text[i + 1] == 'h' && text[i + 2] == 's') {
      out += "%s";
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The form keys are compared in. A CSF label name is stored upper-cased by
// the name hash's rules, where "ß" becomes "SS"; folding every key through
// that upper case before lower-casing it lets a lookup spelled as the file
// spells the label ("straße:y") find it, and keeps the game's labels and the
// locale tables' keys (written in any case) one key space.
std::string foldKey(std::string_view key) {
  // For pure ASCII, upper-casing and then lower-casing gives the same result as lower-casing
  // alone, so the short path yields the same key as the long one.
  const bool ascii = std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? asciiLower(key) : toLowerCaseJs(toUpperCaseJs(key));
}

bool ranksAbove(const StringCandidate& a, const StringCandidate& b) {
  // Layers compare by their enum numbers, so a new layer's number decides its rank. Sequence
  // numbers are unique within a table, so two of its candidates never tie.
  if (a.layer != b.layer) return a.layer > b.layer;
  return a.sequence > b.sequence;
}

}  // namespace

std::string_view layerName(StringLayer layer) {
  for (const auto& [value, name] : kLayerNames) {
    if (value == layer) return name;
  }
  // A layer value missing from `kLayerNames` is reported as "runtime", so a new layer needs a row
  // in that table.
  return "runtime";
}

std::optional<StringLayer> layerFromName(std::string_view name) {
  for (const auto& [value, known] : kLayerNames) {
    if (known == name) return value;
  }
  return std::nullopt;
}

bool Strings::add(std::string_view key, std::string_view text, StringLayer layer, const StringSource& source) {
  // The index stored for a new key is the current size of `entries_`, the very slot the next line
  // fills. For a known key `try_emplace` changes nothing and yields the old slot. Each entry gets
  // a candidate here at once, and `get` and `explain` rely on its list not being empty.
  const auto [it, inserted] = index_.try_emplace(foldKey(key), entries_.size());
  if (inserted) entries_.push_back(Entry{std::string(key), {}});
  entries_[it->second].candidates.push_back(StringCandidate{normaliseText(text), layer, source, sequence_++});
  return inserted;
}

MergeResult Strings::fromCsf(const CsfFile& file, StringLayer layer, const StringSource& source) {
  MergeResult result;
  for (const auto& [name, text] : file.data()) {
    result.newKeys += add(name, text, layer, source);
    ++result.added;
  }
  return result;
}

MergeResult Strings::fromEntries(std::span<const std::pair<std::string, std::string>> entries, StringLayer layer,
                                 const StringSource& source) {
  MergeResult result;
  for (const auto& [key, text] : entries) {
    result.newKeys += add(key, text, layer, source);
    ++result.added;
  }
  return result;
}

void Strings::setValue(std::string_view key, std::string_view text, StringLayer layer) {
  add(key, text, layer, StringSource{});
}

const Strings::Entry* Strings::lookup(std::string_view key) const {
  const auto it = index_.find(foldKey(key));
  return it == index_.end() ? nullptr : &entries_[it->second];
}

const StringCandidate* Strings::winner(const Entry& entry) const {
  const StringCandidate* best = nullptr;
  for (const auto& candidate : entry.candidates) {
    if (!best || ranksAbove(candidate, *best)) best = &candidate;
  }
  return best;
}

bool Strings::has(std::string_view key) const { return lookup(key) != nullptr; }

std::string Strings::get(std::string_view key, std::span<const FormatArg> args) const {
  const Entry* entry = lookup(key);
  if (!entry) {
    // The prefix is tested only after the lookup failed, so a stored key that begins "NOSTR:"
    // still shows its own text. Its letter case does not matter.
    if (key.size() >= 6 && asciiLower(key.substr(0, 6)) == "nostr:") return std::string(key.substr(6));
    logWarning("[Strings] String with name \"" + std::string(key) + "\" not found\"");
    return std::string(key);
  }
  const std::string& text = winner(*entry)->text;
  // Without arguments the text skips the formatter, so a "%d" in it stays as written and no
  // mismatch is logged.
  if (args.empty()) return text;
  if (auto formatted = formatText(text, args)) return *formatted;
  logWarning("[Strings] Format mismatch for \"" + std::string(key) + "\" (\"" + text + "\")");
  // On a mismatch the raw text is kept and the arguments follow it: "Cost %d" with the text
  // argument "abc" gives "Cost %d abc".
  std::string out = text;
  for (const auto& arg : args) out += " " + arg.text;
  return out;
}

std::vector<std::string> Strings::getKeys() const {
  std::vector<std::string> keys;
  keys.reserve(entries_.size());
  for (const auto& entry : entries_) keys.push_back(entry.key);
  return keys;
}

StringExplanation Strings::explain(std::string_view key) const {
  StringExplanation out;
  out.requestedKey = std::string(key);
  // Set before the lookup, so a caller sees the folded key even when nothing was found.
  out.lookupKey = foldKey(key);
  const Entry* entry = lookup(key);
  if (!entry) return out;
  out.found = true;
  std::vector<StringCandidate> ranked = entry->candidates;
  std::stable_sort(ranked.begin(), ranked.end(), ranksAbove);
  // After sorting, the first candidate is the one `winner` would pick, as both use `ranksAbove`.
  out.winner = ranked.front();
  out.shadowed.assign(ranked.begin() + 1, ranked.end());
  return out;
}

}  // namespace kestrum::data::strings
