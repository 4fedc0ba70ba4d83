/*
 * Keeps the entries of one section in insertion order and reads them as strings, numbers, flags,
 * lists or enum members. Values are held as text or as lists of text and are converted again on
 * each typed read, with the caller's default standing in for a missing or unusable value.
 * keyIndex_ maps a key to its position in entries_ and digitKeyCount_ counts the keys made only of
 * digits, so any change to the entries has to update all three. Subsections form a separate tree
 * with its own index, which merging and serialising walk recursively.
 */
#include "data/ini/ini_section.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/js_number.h"
#include "base/log.h"

namespace kestrum::data {

namespace {

// A list read where a text is expected reads as its items joined by commas,
// the way the page's own code would turn it into text.
std::string textOf(const IniValue& value) {
  // An empty list gives empty text, which getNumber then treats like a blank value.
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  std::string out;
  const auto& list = std::get<IniList>(value);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out.push_back(',');
    out += list[i];
  }
  return out;
}

// A plain decimal number without leading zeros ("0" itself included).
bool isPlainIndex(std::string_view key) { return ini_text::isAllDigits(key) && (key.size() == 1 || key[0] != '0'); }

// Expects digits only. Up to 15 digits stay below 2^53, so each step of the sum is exact in a
// double; longer keys take the general conversion.
double indexValue(std::string_view key) {
  if (key.size() <= 15) {
    double v = 0;
    for (char c : key) v = v * 10 + (c - '0');
    return v;
  }
  return stringToNumber(key);
}

// Truncated to a multiple of 1/65536 through a signed 32-bit integer, as
// the page's "| 0" does: large values wrap.
double toFixedPoint(double value) { return toInt32(value * 65536.0) / 65536.0; }

// The percent sign scales the number, so "50%" gives 0.5 while "50" gives 50.
std::optional<double> parseNumberOrPercentage(std::string_view text, IniTextEncoding encoding) {
  const std::string_view t = ini_text::trim(text, encoding);
  if (!t.empty() && t.back() == '%') {
    const auto n = ini_text::parseNumber(t.substr(0, t.size() - 1), encoding);
    if (!n) return std::nullopt;
    return *n / 100;
  }
  return ini_text::parseNumber(t, encoding);
}

// The first match wins when several members share a name. The name is compared as given, so
// callers trim it first.
std::optional<int> findEnumMember(std::span<const IniEnumMember> enumeration, std::string_view name, bool ignoreCase,
                                  IniTextEncoding encoding) {
  for (const auto& member : enumeration)
    if (ignoreCase ? ini_text::namesEqual(member.name, name, encoding) : member.name == name) return member.value;
  return std::nullopt;
}

// The array form shared by getArray and its typed relatives: the trimmed
// text, one trailing comma removed, runs of commas collapsed, split. Gives
// nothing for an empty value.
std::optional<IniList> splitArray(const std::string& value, std::optional<std::string_view> separator,
                                  IniTextEncoding encoding) {
  // "a,,b," becomes "a,b" and gives two items. A leading comma survives and yields an empty first
  // item, and "a, ,b" keeps an empty middle item because the space separates the commas.
  std::string_view t = ini_text::trim(value, encoding);
  if (!t.empty() && t.back() == ',') t.remove_suffix(1);
  std::string s;
  s.reserve(t.size());
  for (char c : t)
    if (c != ',' || s.empty() || s.back() != ',') s.push_back(c);
  // A value of just "," also ends up here, since its only comma was removed as the trailing one.
  if (s.empty()) return std::nullopt;

  IniList items;
  // White space is skipped after a comma but not before it: "a , b" gives "a " and "b". The typed
  // getters trim or test each item themselves.
  if (!separator) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size();) {
      if (s[i] != ',') {
        ++i;
        continue;
      }
      items.emplace_back(s, start, i - start);
      ++i;
      while (std::size_t n = ini_text::spaceLengthAt(s, i, encoding)) i += n;
      start = i;
    }
    items.emplace_back(s, start, std::string::npos);
    return items;
  }
  // Splits into single characters of the string. It needs its own branch because searching for an
  // empty separator would match without moving on, and the loop below would not end.
  if (separator->empty()) {
    for (char c : s) items.emplace_back(1, c);
    return items;
  }
  // Items keep the white space around a custom separator, and runs of commas inside them have
  // already been collapsed.
  std::size_t start = 0;
  for (std::size_t pos; (pos = s.find(*separator, start)) != std::string::npos; start = pos + separator->size())
    items.emplace_back(s, start, pos - start);
  items.emplace_back(s, start, std::string::npos);
  return items;
}

}  // namespace

// Both indexes take the section's encoding, so keys and subsection names follow the same case
// rules.
IniSection::IniSection(std::string name, IniTextEncoding encoding)
    : name_(std::move(name)),
      encoding_(encoding),
      keyIndex_(0, ini_text::CaseInsensitiveHash{encoding}, ini_text::CaseInsensitiveEqual{encoding}),
      subsectionIndex_(0, ini_text::CaseInsensitiveHash{encoding}, ini_text::CaseInsensitiveEqual{encoding}) {}

// Positions in the indexes stay right because entries and subsections are copied in the same
// order. Subsections are cloned in depth.
IniSection::IniSection(const IniSection& other)
    : name_(other.name_),
      encoding_(other.encoding_),
      entries_(other.entries_),
      keyIndex_(other.keyIndex_),
      digitKeyCount_(other.digitKeyCount_),
      subsectionIndex_(other.subsectionIndex_) {
  subsections_.reserve(other.subsections_.size());
  for (const auto& sub : other.subsections_) subsections_.push_back(std::make_unique<IniSection>(*sub));
}

// Copying first also allows other to be a subsection of this one, which would otherwise be
// destroyed while being read.
IniSection& IniSection::operator=(const IniSection& other) {
  if (this != &other) *this = IniSection(other);
  return *this;
}

IniSection::~IniSection() = default;

std::vector<const IniSection*> IniSection::sections() const {
  std::vector<const IniSection*> out;
  out.reserve(subsections_.size());
  for (const auto& sub : subsections_) out.push_back(sub.get());
  return out;
}

std::vector<IniSection*> IniSection::sections() {
  std::vector<IniSection*> out;
  out.reserve(subsections_.size());
  for (const auto& sub : subsections_) out.push_back(sub.get());
  return out;
}

// The pointer leads into the entries vector, so use it before the next set of a new key, deleteKey
// or clearEntries, which can move or remove the value.
const IniValue* IniSection::get(std::string_view key) const {
  const auto it = keyIndex_.find(key);
  return it == keyIndex_.end() ? nullptr : &entries_[it->second].value;
}

// An existing key keeps its first spelling and its position; only the value changes, whether it
// was text or a list.
void IniSection::set(std::string_view key, IniValue value) {
  const auto it = keyIndex_.find(key);
  if (it != keyIndex_.end()) {
    entries_[it->second].value = std::move(value);
    return;
  }
  // The size before the push is the position of the new entry, so the index must be filled first.
  keyIndex_.emplace(std::string(key), static_cast<std::uint32_t>(entries_.size()));
  entries_.push_back({std::string(key), std::move(value)});
  if (ini_text::isAllDigits(key)) ++digitKeyCount_;
}

// Plain text already under the key becomes the first item: "A=1" then "A[]=2" gives 1, 2. The
// other way round, a later "A=1" goes through set and replaces the list.
void IniSection::appendToList(std::string_view key, std::string item) {
  const auto it = keyIndex_.find(key);
  if (it == keyIndex_.end()) {
    set(key, IniList{std::move(item)});
    return;
  }
  IniValue& value = entries_[it->second].value;
  if (auto* text = std::get_if<std::string>(&value)) value = IniList{std::move(*text)};
  std::get<IniList>(value).push_back(std::move(item));
}

bool IniSection::deleteKey(std::string_view key) {
  const auto it = keyIndex_.find(key);
  if (it == keyIndex_.end()) return false;
  const std::uint32_t position = it->second;
  // The count is adjusted while the key can still be read, as the next step erases it.
  if (ini_text::isAllDigits(entries_[position].key)) --digitKeyCount_;
  entries_.erase(entries_.begin() + position);
  // Entries behind the erased one have moved down by one, so their stored positions no longer
  // hold.
  rebuildKeyIndex();
  return true;
}

// Subsections are left alone, which mergeBountyAware depends on when it empties a section before
// merging.
void IniSection::clearEntries() {
  entries_.clear();
  keyIndex_.clear();
  digitKeyCount_ = 0;
}

void IniSection::rebuildKeyIndex() {
  keyIndex_.clear();
  for (std::uint32_t i = 0; i < entries_.size(); ++i) keyIndex_.emplace(entries_[i].key, i);
}

void IniSection::warn(std::string_view message) const {
  std::string text = "[IniSection: " + name_ + "] ";
  text += message;
  logWarning(text);
}

// A list gives the default here and is not joined, unlike in getNumber. A key with an empty value
// gives the empty string, not the default.
std::string IniSection::getString(std::string_view key, std::string_view defaultValue) const {
  const IniValue* value = get(key);
  if (const auto* text = value ? std::get_if<std::string>(value) : nullptr) return *text;
  return std::string(defaultValue);
}

// A missing or blank value gives the default silently; only text that can't be read as a number is
// logged.
double IniSection::getNumber(std::string_view key, double defaultValue) const {
  const IniValue* value = get(key);
  if (!value) return defaultValue;
  const std::string text = textOf(*value);
  if (ini_text::trim(text, encoding_).empty()) return defaultValue;
  if (const auto number = parseNumberOrPercentage(text, encoding_)) return *number;
  warn("Invalid value for key \"" + std::string(key) + "\". \"" + text +
       "\" is not a valid number or percentage string.");
  return defaultValue;
}

// The default is returned untouched when the key is missing, but is rounded too when the key
// exists with an unusable value. Rounding drops the fraction of 1/65536: 0.3 gives 19660/65536,
// about 0.299988. A value of 32768 wraps to -32768.
double IniSection::getFixed(std::string_view key, double defaultValue) const {
  if (!has(key)) return defaultValue;
  return toFixedPoint(getNumber(key, defaultValue));
}

// Case and outer white space don't matter. Any other word gives the default without a warning, and
// so does a list.
bool IniSection::getBool(std::string_view key, bool defaultValue) const {
  const IniValue* value = get(key);
  const auto* text = value ? std::get_if<std::string>(value) : nullptr;
  if (!text) return defaultValue;
  const std::string t = asciiLower(ini_text::trim(*text, encoding_));
  if (t == "yes" || t == "1" || t == "true" || t == "on") return true;
  if (t == "no" || t == "0" || t == "false" || t == "off") return false;
  return defaultValue;
}

// An empty value counts as absent and gives the default, so a caller can't use it to ask for an
// empty list unless the default is one.
IniList IniSection::getArray(std::string_view key, std::optional<std::string_view> separator,
                             IniList defaultValue) const {
  const IniValue* value = get(key);
  const auto* text = value ? std::get_if<std::string>(value) : nullptr;
  if (!text) return defaultValue;
  auto items = splitArray(*text, separator, encoding_);
  return items ? std::move(*items) : std::move(defaultValue);
}

// The result is all or nothing: one blank or unreadable item discards the numbers read so far and
// gives the default. "1, ,3" fails this way because its middle item is empty.
std::vector<double> IniSection::getNumberArray(std::string_view key, std::optional<std::string_view> separator,
                                               std::vector<double> defaultValue) const {
  const IniValue* value = get(key);
  const auto* text = value ? std::get_if<std::string>(value) : nullptr;
  if (!text) return defaultValue;
  const auto items = splitArray(*text, separator, encoding_);
  if (!items) return defaultValue;
  std::vector<double> numbers;
  numbers.reserve(items->size());
  for (const auto& item : *items) {
    if (ini_text::trim(item, encoding_).empty()) {
      warn("Invalid empty value in array for key \"" + std::string(key) + "\". Original string: \"" + *text + "\"");
      return defaultValue;
    }
    const auto number = parseNumberOrPercentage(item, encoding_);
    if (!number) {
      warn("Invalid value in array for key \"" + std::string(key) + "\". \"" + item +
           "\" is not a valid number. Original string: \"" + *text + "\"");
      return defaultValue;
    }
    numbers.push_back(*number);
  }
  return numbers;
}

// As in getFixed, a missing key returns the default as passed, while a default used for a bad
// value is rounded like the rest.
std::vector<double> IniSection::getFixedArray(std::string_view key, std::optional<std::string_view> separator,
                                              std::vector<double> defaultValue) const {
  if (!has(key)) return defaultValue;
  std::vector<double> numbers = getNumberArray(key, separator, std::move(defaultValue));
  for (double& n : numbers) n = toFixedPoint(n);
  return numbers;
}

// Only entries built with "[]" keys or from list data qualify; plain text gives the default, even
// when it contains commas.
IniList IniSection::getKeyArray(std::string_view key, IniList defaultValue) const {
  const IniValue* value = get(key);
  if (const auto* list = value ? std::get_if<IniList>(value) : nullptr) return *list;
  return defaultValue;
}

int IniSection::getEnum(std::string_view key, std::span<const IniEnumMember> enumeration, int defaultValue,
                        bool ignoreCase, std::span<const IniEnumAlias> aliases) const {
  const IniValue* value = get(key);
  if (!value) return defaultValue;
  // This string must outlive name, which is a view into it until an alias takes over.
  const std::string text = textOf(*value);
  std::string_view name = ini_text::trim(text, encoding_);
  // Aliases match exactly; only the member lookup may ignore case.
  for (const auto& alias : aliases) {
    // One alias step is taken and its result isn't looked up as an alias again. The warning below
    // still shows the text as written in the file.
    if (alias.from == name) {
      name = alias.to;
      break;
    }
  }
  if (const auto member = findEnumMember(enumeration, name, ignoreCase, encoding_)) return *member;
  warn("Invalid value for key \"" + std::string(key) + "\". \"" + text + "\" is not an accepted enum value.");
  return defaultValue;
}

// Compares text with each member's decimal form, so "1" matches the value 1 but "01" does not.
int IniSection::getEnumNumeric(std::string_view key, std::span<const IniEnumMember> enumeration,
                               int defaultValue) const {
  const IniValue* value = get(key);
  if (!value) return defaultValue;
  const std::string text = textOf(*value);
  const std::string_view t = ini_text::trim(text, encoding_);
  for (const auto& member : enumeration)
    if (t == std::to_string(member.value)) return member.value;
  warn("Invalid value for key \"" + std::string(key) + "\". \"" + text + "\" is not an accepted numeric enum value.");
  return defaultValue;
}

// Like getNumberArray, one bad item makes the whole result the default. Accepted items keep their
// order and repeats, and aliases are not applied.
std::vector<int> IniSection::getEnumArray(std::string_view key, std::span<const IniEnumMember> enumeration,
                                          std::optional<std::string_view> separator, std::vector<int> defaultValue,
                                          bool ignoreCase) const {
  const IniValue* value = get(key);
  const auto* text = value ? std::get_if<std::string>(value) : nullptr;
  if (!text) return defaultValue;
  const auto items = splitArray(*text, separator, encoding_);
  if (!items) return defaultValue;
  std::vector<int> members;
  members.reserve(items->size());
  for (const auto& item : *items) {
    const std::string_view name = ini_text::trim(item, encoding_);
    if (name.empty()) {
      warn("Invalid empty value in enum array for key \"" + std::string(key) + "\". Original string: \"" + *text +
           "\"");
      return defaultValue;
    }
    const auto member = findEnumMember(enumeration, name, ignoreCase, encoding_);
    if (!member) {
      warn("Invalid value in enum array for key \"" + std::string(key) + "\". \"" + item +
           "\" is not an accepted enum value. Original string: \"" + *text + "\"");
      return defaultValue;
    }
    members.push_back(*member);
  }
  return members;
}

// Joins the values in entry order with nothing between them. Keys and subsections take no part, so
// a long value split over several keys comes back as one string.
std::string IniSection::getConcatenatedValues() const {
  std::string out;
  for (const auto& entry : entries_) {
    if (const auto* text = std::get_if<std::string>(&entry.value)) {
      out += *text;
    } else {
      for (const auto& item : std::get<IniList>(entry.value)) out += item;
    }
  }
  return out;
}

// Gives -1 when there is no index, so that adding one starts a list at 0. Keys such as "007" are
// all digits but not plain indices and don't raise the result. The count spares the scan when no
// key has only digits.
double IniSection::highestNumericIndex() const {
  double highest = -1;
  if (digitKeyCount_ == 0) return highest;
  for (const auto& entry : entries_)
    if (isPlainIndex(entry.key)) highest = std::max(highest, indexValue(entry.key));
  return highest;
}

// Looks only among subsections; an entry of the same name is not seen.
IniSection* IniSection::getSection(std::string_view name) {
  const auto it = subsectionIndex_.find(name);
  return it == subsectionIndex_.end() ? nullptr : subsections_[it->second].get();
}

const IniSection* IniSection::getSection(std::string_view name) const {
  const auto it = subsectionIndex_.find(name);
  return it == subsectionIndex_.end() ? nullptr : subsections_[it->second].get();
}

// The reference stays valid when more subsections are added, since only the owning pointers move.
IniSection& IniSection::getOrCreateSection(std::string_view name) {
  if (IniSection* existing = getSection(name)) return *existing;
  subsectionIndex_.emplace(std::string(name), static_cast<std::uint32_t>(subsections_.size()));
  subsections_.push_back(std::make_unique<IniSection>(std::string(name), encoding_));
  return *subsections_.back();
}

void IniSection::mergeWith(const IniSection& other, const IniMergeObserver& observer) {
  // Writing to the entries while looping over the same vector could invalidate the loop, so a
  // merge with itself reads from a copy.
  if (this == &other) {
    const IniSection copy(other);
    mergeWith(copy, observer);
    return;
  }
  // The observer gets the key actually written, which for a renumbered entry differs from the key
  // in other.
  auto put = [&](std::string_view key, const IniValue& value) {
    set(key, value);
    if (observer) observer(key, value);
  };
  if (isNumericIndexList() && other.isNumericIndexList()) {
    // Appends instead of overwriting: 0=a, 1=b merged with 0=c gives 0=a, 1=b, 2=c. Equal values
    // are not removed. The start is computed once, before any entry is added.
    double next = highestNumericIndex() + 1;
    for (const auto& entry : other.entries_) {
      if (ini_text::isAllDigits(entry.key) && std::holds_alternative<std::string>(entry.value)) {
        put(numberToString(next), entry.value);
        next += 1;
      } else {
        // Lists and keys that aren't all digits keep their key and replace an entry of the same
        // name.
        put(entry.key, entry.value);
      }
    }
  } else {
    for (const auto& entry : other.entries_) put(entry.key, entry.value);
  }
  // Subsections are merged without the observer, so it hears only about entries of this section
  // itself.
  for (const auto& sub : other.subsections_) getOrCreateSection(sub->name()).mergeWith(*sub);
}

std::string IniSection::toString(std::optional<std::string_view> parentName) const {
  std::string out;
  appendTo(out, parentName);
  return out;
}

// A subsection B of A is headed "[A.B]", and deeper levels extend the path. fromText reads such a
// header back as one section named "A.B", not as a subsection.
void IniSection::appendTo(std::string& out, std::optional<std::string_view> parentName) const {
  std::string fullName;
  if (parentName) {
    fullName.append(*parentName).push_back('.');
  }
  fullName += name_;
  out.push_back('[');
  out += fullName;
  out += "]\r\n";
  for (const auto& entry : entries_) {
    if (const auto* text = std::get_if<std::string>(&entry.value)) {
      out += entry.key;
      out.push_back('=');
      out += *text;
      out += "\r\n";
    } else {
      // Each item gets its own line, which parsing gathers into a list again. An empty list writes
      // nothing, so its key is lost in the text.
      for (const auto& item : std::get<IniList>(entry.value)) {
        out += entry.key;
        out += "[]=";
        out += item;
        out += "\r\n";
      }
    }
  }
  // Subsections follow all entries, because an entry written after their header would be read as
  // theirs.
  for (const auto& sub : subsections_) {
    out += "\r\n";
    sub->appendTo(out, std::string_view(fullName));
  }
}

}  // namespace kestrum::data
