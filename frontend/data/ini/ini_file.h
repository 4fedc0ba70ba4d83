#pragma once
// IniFile: an ordered, case-insensitive collection of IniSection.
//
// Model:
// - Sections are looked up case-insensitively; getOrCreateSection adds one
//   at the end under the spelling asked for.
// - Section order is the order of first appearance, except that sections
//   whose name is a canonical array index (decimal digits without a leading
//   zero, below 4294967295) come first in ascending numeric order. The page
//   keeps sections in a plain object and this is that object's key order;
//   serialisation, merging and the content hash all follow it.
// - Every file parsed from text has the section "__ROOT__", created before
//   all others, holding the lines before the first header (usually none). It
//   is merged and serialised like any other section.
// - Parsing never fails: lines that are neither a header nor an entry are
//   ignored.
//
// toString is the exact text the content hash is computed over: sections in
// order joined by CR LF, every line ending in CR LF.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/ini/ini_section.h"
#include "data/streams/virtual_file.h"

namespace kestrum::data {

// Structured data an IniFile can be built from: an object whose members are
// sections; inside a section a text or list member is an entry and an object
// member is a subsection. `Other` stands for any other kind of value (a
// number, a null...), which is not an entry.
struct IniData {
  enum class Kind { Text, List, Object, Other };

  std::string name;  // the member name inside the enclosing object
  Kind kind = Kind::Object;
  std::string text;
  IniList list;
  std::vector<IniData> members;

  static IniData ofText(std::string name, std::string text);
  static IniData ofList(std::string name, IniList list);
  static IniData object(std::string name, std::vector<IniData> members = {});
  static IniData other(std::string name);
};

class IniFile {
 public:
  static constexpr std::string_view kRootSectionName = "__ROOT__";

  IniFile() : IniFile(IniTextEncoding::Latin1) {}
  // An empty file whose names are text of the given encoding.
  explicit IniFile(IniTextEncoding encoding);
  IniFile(const IniFile& other);
  IniFile& operator=(const IniFile& other);
  IniFile(IniFile&&) noexcept = default;
  IniFile& operator=(IniFile&&) noexcept = default;
  ~IniFile();

  // Text of a game file: Latin-1, one character per byte.
  static IniFile fromText(std::string_view text, IniTextEncoding encoding = IniTextEncoding::Latin1);
  // The bytes of a file, read as Latin-1 text.
  static IniFile fromBytes(std::span<const std::uint8_t> bytes);
  static IniFile fromVirtualFile(const VirtualFile& file) { return fromBytes(file.getBytes()); }
  // Structured data from the page: its names and texts are engine text (UTF-8).
  static IniFile fromJson(const IniData& data);

  IniSection* getSection(std::string_view name);
  const IniSection* getSection(std::string_view name) const;
  IniSection& getOrCreateSection(std::string_view name);
  std::vector<IniSection*> getOrderedSections();
  std::vector<const IniSection*> getOrderedSections() const;
  std::size_t sectionCount() const { return sections_.size(); }
  bool deleteSection(std::string_view name);

  // Merges every section of other into the section of the same name (made
  // when missing), as IniSection::mergeWith does.
  void mergeWith(const IniFile& other);
  // The same; sections this file lacks are moved over instead of copied.
  void mergeWith(IniFile&& other);
  IniFile clone() const { return *this; }
  IniTextEncoding encoding() const { return encoding_; }

  std::string toString() const;

 private:
  using Index =
      std::unordered_map<std::string, std::uint32_t, ini_text::CaseInsensitiveHash, ini_text::CaseInsensitiveEqual>;

  IniSection& addSection(IniSection section);
  std::vector<std::uint32_t> orderedPositions() const;

  std::vector<std::unique_ptr<IniSection>> sections_;  // insertion order
  Index index_;
  IniTextEncoding encoding_;
};

// Rules overrides. Before merging, every section of the override that has
// "Bounty.Value" drops "Bounty.RookieValue", "Bounty.VeteranValue" and
// "Bounty.EliteValue" from the same section of the rules; every section named
// in replaceSections that the override has first loses all its entries in
// the rules. Then the override is merged as by mergeWith.
void mergeBountyAware(IniFile& rules, const IniFile& override, std::span<const std::string> replaceSections = {});

}  // namespace kestrum::data
