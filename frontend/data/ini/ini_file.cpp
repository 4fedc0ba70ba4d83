/*
 * Builds an ordered set of INI sections from text or structured data, then looks them up, merges
 * them and writes them back as text. Parsing first gathers sections by exact spelling and then
 * folds spellings that differ in case into one section through the same lookup and merge calls
 * that callers use. sections_ owns the sections in insertion order and index_ maps a name to a
 * position in it, so a change to one must be matched in the other. Merging and serialising both
 * visit sections in the order worked out by orderedPositions, not in raw insertion order.
 */
#include "data/ini/ini_file.h"

#include <algorithm>
#include <utility>

#include "base/log.h"

namespace kestrum::data {

namespace {

using ini_text::trim;

// Cleaning of keys, values and section names: trim; drop a pair of matching
// quotes around the whole text; cut at the first ";" or "#"; trim again.
std::string_view clean(std::string_view text, IniTextEncoding encoding) {
  // Quotes go before the comment cut, so they don't protect a ";": "a;b" in quotes gives a. They
  // also stay when a comment follows them, because the last character is then no longer a quote.
  std::string_view t = trim(text, encoding);
  if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front()) t = t.substr(1, t.size() - 2);
  const std::size_t cut = t.find_first_of(";#");
  if (cut != std::string_view::npos) t = t.substr(0, cut);
  return trim(t, encoding);
}

// A header line loses a comment that follows its closing bracket: "]",
// optional white space, then "//", ";" or "#" and the rest of the line.
std::string_view stripHeaderComment(std::string_view line, IniTextEncoding encoding) {
  // Each "]" is tried in turn, since a bracket followed by other text doesn't end the header. For
  // "[a] // x]" the first bracket already matches and the result is "[a]".
  for (std::size_t p = line.find(']'); p != std::string_view::npos; p = line.find(']', p + 1)) {
    std::size_t i = p + 1;
    while (std::size_t n = ini_text::spaceLengthAt(line, i, encoding)) i += n;
    if (i >= line.size()) continue;
    if (line[i] == ';' || line[i] == '#' || (line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/'))
      return line.substr(0, p + 1);
  }
  return line;
}

// "[", a name without "]", "]".
bool headerName(std::string_view line, std::string_view& name) {
  // The length check rejects "[]". A line refused here isn't dropped: fromText goes on to treat it
  // as an entry.
  if (line.size() < 3 || line.front() != '[' || line.back() != ']') return false;
  const std::string_view inner = line.substr(1, line.size() - 2);
  if (inner.find(']') != std::string_view::npos) return false;
  name = inner;
  return true;
}

bool lessByIndex(const std::pair<std::uint32_t, std::uint32_t>& a, const std::pair<std::uint32_t, std::uint32_t>& b) {
  return a.first < b.first;
}

// Recurses for nested objects. Entries and subsections are stored apart, so a text and an object
// of the same name can both exist, while a repeated text or list name keeps the last value.
void fillSection(IniSection& section, const IniData& data) {
  for (const auto& member : data.members) {
    switch (member.kind) {
      case IniData::Kind::Text:
        section.set(member.name, member.text);
        break;
      case IniData::Kind::List:
        section.set(member.name, member.list);
        break;
      case IniData::Kind::Object:
        fillSection(section.getOrCreateSection(member.name), member);
        break;
      case IniData::Kind::Other:
        break;
    }
  }
}

}  // namespace

IniData IniData::ofText(std::string name, std::string text) {
  IniData d;
  d.name = std::move(name);
  d.kind = Kind::Text;
  d.text = std::move(text);
  return d;
}

IniData IniData::ofList(std::string name, IniList list) {
  IniData d;
  d.name = std::move(name);
  d.kind = Kind::List;
  d.list = std::move(list);
  return d;
}

IniData IniData::object(std::string name, std::vector<IniData> members) {
  IniData d;
  d.name = std::move(name);
  d.kind = Kind::Object;
  d.members = std::move(members);
  return d;
}

IniData IniData::other(std::string name) {
  IniData d;
  d.name = std::move(name);
  d.kind = Kind::Other;
  return d;
}

// The hash and the equality must share one encoding, or two spellings found equal could land in
// different buckets and lookups would miss.
IniFile::IniFile(IniTextEncoding encoding)
    : index_(0, ini_text::CaseInsensitiveHash{encoding}, ini_text::CaseInsensitiveEqual{encoding}),
      encoding_(encoding) {}

// The index can be copied as it is because it holds positions, not pointers. The sections
// themselves are cloned, so the two files share nothing.
IniFile::IniFile(const IniFile& other) : index_(other.index_), encoding_(other.encoding_) {
  sections_.reserve(other.sections_.size());
  for (const auto& section : other.sections_) sections_.push_back(std::make_unique<IniSection>(*section));
}

// The copy is finished before this file changes, so a failure while copying leaves it as it was.
IniFile& IniFile::operator=(const IniFile& other) {
  if (this != &other) *this = IniFile(other);
  return *this;
}

IniFile::~IniFile() = default;

IniFile IniFile::fromText(std::string_view text, IniTextEncoding encoding) {
  // While parsing, a header continues only the section of exactly its
  // spelling; spellings that differ in case are merged when the file is built.
  std::vector<IniSection> parsed;
  // Maps an exact name to its position in parsed. A position survives the vector growing, where a
  // pointer or reference would not.
  std::unordered_map<std::string, std::size_t> exact;
  parsed.emplace_back(std::string(kRootSectionName), encoding);
  exact.emplace(std::string(kRootSectionName), 0);
  std::size_t current = 0;

  const std::size_t size = text.size();
  std::size_t pos = 0;
  // CR and LF both end a line, so CR LF, lone LF and lone CR all work. Blank lines vanish here,
  // and a trailing line break yields one last empty line that is skipped below.
  while (pos < size) {
    while (pos < size && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
    const std::size_t start = pos;
    while (pos < size && text[pos] != '\r' && text[pos] != '\n') ++pos;
    std::string_view line = trim(text.substr(start, pos - start), encoding);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;

    if (line.front() == '[') {
      line = stripHeaderComment(line, encoding);
      std::string_view rawName;
      if (headerName(line, rawName)) {
        const std::string_view trimmed = trim(rawName, encoding);
        // Cleaning would cut "#include" at its "#" and leave an empty name, so this one name is
        // recognised first and stored in lower case.
        const std::string name = ini_text::namesEqual(trimmed, "#include", encoding)
                                     ? std::string("#include")
                                     : std::string(clean(trimmed, encoding));
        const auto [it, added] = exact.emplace(name, parsed.size());
        if (added) parsed.emplace_back(name, encoding);
        current = it->second;
        continue;
      }
    }
    if (line.front() == '=') continue;

    // Only the first "=" splits the line: "a=b=c" gives key a and value "b=c". A line without "="
    // becomes a key with an empty value.
    const std::size_t eq = line.find('=');
    const std::string_view key = clean(line.substr(0, eq), encoding);
    std::string value =
        eq == std::string_view::npos ? std::string() : std::string(clean(line.substr(eq + 1), encoding));
    // "A[]=1" followed by "A[]=2" builds the list 1, 2 under the key A.
    if (key.size() >= 2 && key.substr(key.size() - 2) == "[]") {
      parsed[current].appendToList(key.substr(0, key.size() - 2), std::move(value));
    } else {
      parsed[current].set(key, std::move(value));
    }
  }

  IniFile file(encoding);
  // With [Foo] and later [foo], the first keeps its spelling and place and the second is merged
  // into it, so its values win for shared keys unless mergeWith renumbers them.
  for (auto& section : parsed) {
    if (IniSection* first = file.getSection(section.name())) {
      first->mergeWith(section);
    } else {
      file.addSection(std::move(section));
    }
  }
  return file;
}

IniFile IniFile::fromBytes(std::span<const std::uint8_t> bytes) {
  return fromText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Starts without a root section, unlike fromText. Unusable input gives an empty file and a
// warning, and a top-level member that isn't an object is skipped while the others are still read.
IniFile IniFile::fromJson(const IniData& data) {
  IniFile file(IniTextEncoding::Utf8);
  if (data.kind != IniData::Kind::Object) {
    logWarning("IniFile: Constructor called with unknown source type.");
    return file;
  }
  for (const auto& member : data.members) {
    if (member.kind != IniData::Kind::Object) {
      logWarning("IniFile.fromJson: Section data for \"" + member.name +
                 "\" is not a valid object or IniSection instance.");
      continue;
    }
    fillSection(file.getOrCreateSection(member.name), member);
  }
  return file;
}

// The name must not be present yet: emplace would keep the old position and the new section
// couldn't be found by name. The index entry comes first because the current size is the new
// position and the name is read before the section is moved.
IniSection& IniFile::addSection(IniSection section) {
  index_.emplace(section.name(), static_cast<std::uint32_t>(sections_.size()));
  sections_.push_back(std::make_unique<IniSection>(std::move(section)));
  return *sections_.back();
}

// The pointer stays valid while other sections are added, since each section has its own
// allocation. Deleting the section ends its life.
IniSection* IniFile::getSection(std::string_view name) {
  const auto it = index_.find(name);
  return it == index_.end() ? nullptr : sections_[it->second].get();
}

const IniSection* IniFile::getSection(std::string_view name) const {
  const auto it = index_.find(name);
  return it == index_.end() ? nullptr : sections_[it->second].get();
}

IniSection& IniFile::getOrCreateSection(std::string_view name) {
  if (IniSection* existing = getSection(name)) return *existing;
  return addSection(IniSection(std::string(name), encoding_));
}

// Erasing shifts every later section down by one, so the whole index is rebuilt. The cost grows
// with the number of sections.
bool IniFile::deleteSection(std::string_view name) {
  const auto it = index_.find(name);
  if (it == index_.end()) return false;
  sections_.erase(sections_.begin() + it->second);
  index_.clear();
  for (std::uint32_t i = 0; i < sections_.size(); ++i) index_.emplace(sections_[i]->name(), i);
  return true;
}

// Sections named "10", "b", "2", "a" in insertion order come out as "2", "10", "b", "a": numbers
// sorted by value, the rest left in the order they were added.
std::vector<std::uint32_t> IniFile::orderedPositions() const {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> indexed;  // (array index, position)
  std::vector<std::uint32_t> named;
  named.reserve(sections_.size());
  for (std::uint32_t i = 0; i < sections_.size(); ++i) {
    std::uint32_t arrayIndex = 0;
    if (ini_text::isCanonicalArrayIndex(sections_[i]->name(), &arrayIndex)) {
      indexed.emplace_back(arrayIndex, i);
    } else {
      named.push_back(i);
    }
  }
  std::sort(indexed.begin(), indexed.end(), lessByIndex);  // array indices are unique names
  std::vector<std::uint32_t> order;
  order.reserve(sections_.size());
  for (const auto& [arrayIndex, position] : indexed) order.push_back(position);
  order.insert(order.end(), named.begin(), named.end());
  return order;
}

std::vector<IniSection*> IniFile::getOrderedSections() {
  std::vector<IniSection*> out;
  for (std::uint32_t position : orderedPositions()) out.push_back(sections_[position].get());
  return out;
}

std::vector<const IniSection*> IniFile::getOrderedSections() const {
  std::vector<const IniSection*> out;
  for (std::uint32_t position : orderedPositions()) out.push_back(sections_[position].get());
  return out;
}

// Merging a file into itself is not a no-op, because numeric index lists append their own entries
// again. The copy keeps the source steady while this file changes.
void IniFile::mergeWith(const IniFile& other) {
  if (this == &other) {
    const IniFile copy(other);
    mergeWith(copy);
    return;
  }
  for (const IniSection* section : other.getOrderedSections()) getOrCreateSection(section->name()).mergeWith(*section);
}

void IniFile::mergeWith(IniFile&& other) {
  if (this == &other) {
    mergeWith(static_cast<const IniFile&>(other));
    return;
  }
  // Merging into a missing section sets every entry in order, exactly what
  // the section already holds: taking it over whole gives the same result.
  for (std::uint32_t position : other.orderedPositions()) {
    // The name is read for the lookup and the index before the pointer is moved away. Each
    // position is visited once, so the null left behind is never read.
    std::unique_ptr<IniSection>& section = other.sections_[position];
    if (IniSection* target = getSection(section->name())) {
      target->mergeWith(*section);
    } else {
      index_.emplace(section->name(), static_cast<std::uint32_t>(sections_.size()));
      sections_.push_back(std::move(section));
    }
  }
  // Some slots now hold null and the index still points at them, so both are emptied together,
  // which leaves other as a file without sections.
  other.sections_.clear();
  other.index_.clear();
}

// A section's text already ends in CR LF, so the extra one shows as a blank line between two
// sections.
std::string IniFile::toString() const {
  std::string out;
  bool first = true;
  for (const IniSection* section : getOrderedSections()) {
    if (!first) out += "\r\n";
    first = false;
    section->appendTo(out);
  }
  return out;
}

// Both removal passes must run before the merge, because merging only sets keys and would leave
// the old ones in place. Rank values that the override supplies itself are written back by the
// merge.
void mergeBountyAware(IniFile& rules, const IniFile& override, std::span<const std::string> replaceSections) {
  for (const IniSection* section : override.getOrderedSections()) {
    if (!section->has("Bounty.Value")) continue;
    if (IniSection* target = rules.getSection(section->name())) {
      target->deleteKey("Bounty.RookieValue");
      target->deleteKey("Bounty.VeteranValue");
      target->deleteKey("Bounty.EliteValue");
    }
  }
  for (const std::string& name : replaceSections) {
    if (!override.getSection(name)) continue;
    // Clearing keeps the section's position and its subsections. Names that the override lacks are
    // passed over, so those rules stay intact.
    if (IniSection* target = rules.getSection(name)) target->clearEntries();
  }
  rules.mergeWith(override);
}

}  // namespace kestrum::data
