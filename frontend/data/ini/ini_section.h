#pragma once
// IniSection: one named section of an INI file.
//
// Model:
// - `entries` is an ordered map from key to value; a value is a text or a
//   list of texts (lists come from lines whose key ends in "[]").
// - Keys are looked up case-insensitively (ASCII lower case). Setting a key
//   that exists under another spelling replaces the value in place: the
//   entry keeps its first spelling and its position.
// - `sections` holds named subsections, also looked up case-insensitively.
//   Only sections built from structured data have them; files never nest.
// - A section is a numeric index list when at least one key consists of
//   digits only. Merging two such lists appends the source's numbered text
//   entries after the target's highest index instead of overwriting them.
//
// Every accessor returns its default when the key is absent. An unreadable
// value logs one "[IniSection: <name>] ..." warning (base/log.h)
// and gives the default; nothing here throws on bad data.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "data/ini/ini_text.h"

namespace kestrum::data {

using IniList = std::vector<std::string>;
using IniValue = std::variant<std::string, IniList>;

struct IniEntry {
  std::string key;
  IniValue value;
};

// One member of an enumeration read by getEnum and its relatives.
struct IniEnumMember {
  std::string_view name;
  int value;
};

// A value replaced before the enumeration lookup (e.g. an old spelling).
struct IniEnumAlias {
  std::string_view from;
  std::string_view to;
};

// Told every entry a merge sets, under the key it lands on in the target.
using IniMergeObserver = std::function<void(std::string_view targetKey, const IniValue& value)>;

class IniSection {
 public:
  explicit IniSection(std::string name, IniTextEncoding encoding = IniTextEncoding::Latin1);
  IniSection(const IniSection& other);
  IniSection& operator=(const IniSection& other);
  IniSection(IniSection&&) noexcept = default;
  IniSection& operator=(IniSection&&) noexcept = default;
  ~IniSection();

  const std::string& name() const { return name_; }
  IniTextEncoding encoding() const { return encoding_; }
  const std::vector<IniEntry>& entries() const { return entries_; }
  std::vector<const IniSection*> sections() const;
  std::vector<IniSection*> sections();

  // Raw access.
  const IniValue* get(std::string_view key) const;
  bool has(std::string_view key) const { return get(key) != nullptr; }
  void set(std::string_view key, IniValue value);
  // Appends to the list under key; an existing text becomes the first item.
  void appendToList(std::string_view key, std::string item);
  bool deleteKey(std::string_view key);
  void clearEntries();

  // Typed accessors.
  std::string getString(std::string_view key, std::string_view defaultValue = "") const;
  double getNumber(std::string_view key, double defaultValue = 0) const;
  double getFixed(std::string_view key, double defaultValue = 0) const;
  bool getBool(std::string_view key, bool defaultValue = false) const;
  // separator: nothing means a comma followed by any white space.
  IniList getArray(std::string_view key, std::optional<std::string_view> separator = std::nullopt,
                   IniList defaultValue = {}) const;
  std::vector<double> getNumberArray(std::string_view key, std::optional<std::string_view> separator = std::nullopt,
                                     std::vector<double> defaultValue = {}) const;
  std::vector<double> getFixedArray(std::string_view key, std::optional<std::string_view> separator = std::nullopt,
                                    std::vector<double> defaultValue = {}) const;
  IniList getKeyArray(std::string_view key, IniList defaultValue = {}) const;
  int getEnum(std::string_view key, std::span<const IniEnumMember> enumeration, int defaultValue,
              bool ignoreCase = false, std::span<const IniEnumAlias> aliases = {}) const;
  int getEnumNumeric(std::string_view key, std::span<const IniEnumMember> enumeration, int defaultValue) const;
  std::vector<int> getEnumArray(std::string_view key, std::span<const IniEnumMember> enumeration,
                                std::optional<std::string_view> separator, std::vector<int> defaultValue,
                                bool ignoreCase = false) const;
  std::string getConcatenatedValues() const;

  template <class E>
  requires std::is_enum_v<E> E getEnum(std::string_view key, std::span<const IniEnumMember> enumeration, E defaultValue,
                                       bool ignoreCase = false, std::span<const IniEnumAlias> aliases = {})
  const { return static_cast<E>(getEnum(key, enumeration, static_cast<int>(defaultValue), ignoreCase, aliases)); }
  template <class E>
  requires std::is_enum_v<E> E getEnumNumeric(std::string_view key, std::span<const IniEnumMember> enumeration,
                                              E defaultValue)
  const { return static_cast<E>(getEnumNumeric(key, enumeration, static_cast<int>(defaultValue))); }

  bool isNumericIndexList() const { return digitKeyCount_ > 0; }
  // The largest key that is a plain decimal number without leading zeros, -1 if none.
  double highestNumericIndex() const;

  IniSection* getSection(std::string_view name);
  const IniSection* getSection(std::string_view name) const;
  IniSection& getOrCreateSection(std::string_view name);

  // Merges other into this section, subsections recursively: when both are
  // numeric index lists, other's numbered text entries are appended after
  // this section's highest index; every other entry is set under its own key.
  void mergeWith(const IniSection& other) { mergeWith(other, {}); }
  // The same, telling observer about each entry of this section's own level.
  void mergeWith(const IniSection& other, const IniMergeObserver& observer);
  IniSection clone() const { return *this; }

  // "[name]" (or "[parent.name]"), one "key=value" line per entry, one
  // "key[]=item" line per list item, each line ending in CR LF; each
  // subsection follows after a further CR LF.
  // parentName: the full name of the section this one is a subsection of.
  std::string toString(std::optional<std::string_view> parentName = std::nullopt) const;
  void appendTo(std::string& out, std::optional<std::string_view> parentName = std::nullopt) const;

 private:
  using Index =
      std::unordered_map<std::string, std::uint32_t, ini_text::CaseInsensitiveHash, ini_text::CaseInsensitiveEqual>;

  void rebuildKeyIndex();
  void warn(std::string_view message) const;

  std::string name_;
  IniTextEncoding encoding_;
  std::vector<IniEntry> entries_;
  Index keyIndex_;
  std::uint32_t digitKeyCount_ = 0;
  std::vector<std::unique_ptr<IniSection>> subsections_;
  Index subsectionIndex_;
};

}  // namespace kestrum::data
