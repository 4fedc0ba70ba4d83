#pragma once
// The layered string table: every text the player sees, looked up by key
// ("GUI:LoadingEx", "STT:PlayerSideAmerica", "ts:disclaimer").
//
// Keys compare without regard to letter case (English rules): each key is
// upper-cased as CSF label names are, then lower-cased, so "Straße:Y" finds
// the label the game stored as "STRASSE:Y". Each key keeps
// every candidate text it was given, with the layer it came from, its source
// file and archive and a running sequence number. The winner is the
// candidate of the highest layer, and within one layer the one added last,
// so the game's own CSF texts (retail layers) win over the engine's locale
// texts (application-fallback) for keys that both define.
//
// Every stored text has "%hs" rewritten to "%s". A missing key is shown as the
// key itself (and reported to the warning sink), so a gap in a table is
// visible rather than blank; a missing key beginning "NOSTR:" stands for the
// plain text after that prefix. Missing keys and format mismatches are logged
// as warnings through the engine log.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/strings/csf_file.h"
#include "data/strings/text_format.h"

namespace kestrum::data::strings {

enum class StringLayer : std::int32_t {
  ApplicationFallback = 0,
  RetailBase = 100,
  RetailExpansion = 200,
  Profile = 300,
  ApplicationOverride = 400,
  User = 500,
  Runtime = 600,
};

// "application-fallback", "retail-base", ... and back.
std::string_view layerName(StringLayer layer);
std::optional<StringLayer> layerFromName(std::string_view name);

struct StringSource {
  std::string file;
  std::string archive;
};

struct StringCandidate {
  std::string text;
  StringLayer layer;
  StringSource source;
  std::uint64_t sequence;
};

struct MergeResult {
  std::size_t added = 0;    // texts stored
  std::size_t newKeys = 0;  // keys that had no text before
};

struct StringExplanation {
  std::string requestedKey;
  std::string lookupKey;
  bool found = false;
  std::optional<StringCandidate> winner;
  std::vector<StringCandidate> shadowed;  // highest first
};

class Strings {
 public:
  MergeResult fromCsf(const CsfFile& file, StringLayer layer, const StringSource& source = {});
  MergeResult fromEntries(std::span<const std::pair<std::string, std::string>> entries, StringLayer layer,
                          const StringSource& source = {});
  void setValue(std::string_view key, std::string_view text, StringLayer layer = StringLayer::Runtime);

  bool has(std::string_view key) const;
  // The winning text, formatted with `args` when there are any.
  std::string get(std::string_view key, std::span<const FormatArg> args = {}) const;
  // Every key, spelled as first added, in the order first added.
  std::vector<std::string> getKeys() const;
  StringExplanation explain(std::string_view key) const;

 private:
  struct Entry {
    std::string key;  // as first added
    std::vector<StringCandidate> candidates;
  };
  bool add(std::string_view key, std::string_view text, StringLayer layer, const StringSource& source);
  const StringCandidate* winner(const Entry& entry) const;
  const Entry* lookup(std::string_view key) const;

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;  // folded key -> entries_
  std::uint64_t sequence_ = 0;
};

}  // namespace kestrum::data::strings
