// libFuzzer target for the INI reader: parses arbitrary bytes in both text
// encodings and runs every accessor over the first entries of each section,
// then merges, clones and serialises; finally resolves the input's own "#include" names (arbitrary
// paths) against a small file system that holds the input under two names.
// Built and run by run-ini-fuzz.sh under ASan and UBSan.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/log.h"
#include "data/ini/ini_file.h"
#include "data/ini/ini_source_loader.h"
#include "data/mix/mem_archive.h"

namespace {

using namespace kestrum;
using namespace kestrum::data;

constexpr IniEnumMember kMembers[] = {{"Alpha", 0}, {"Beta", 1}, {"Gamma", -3}};
constexpr IniEnumAlias kAliases[] = {{"A", "Alpha"}};

// Every accessor reads one value on its own, so a few entries of each
// section reach every path; running all of them over each entry of a
// rules-sized input would cost most of the time and find nothing more.
constexpr std::size_t kEntriesPerSection = 16;

void exercise(const IniFile& file) {
  for (const IniSection* section : file.getOrderedSections()) {
    const auto& entries = section->entries();
    for (std::size_t i = 0; i < entries.size() && i < kEntriesPerSection; ++i) {
      const std::string_view key = entries[i].key;
      (void)section->getString(key);
      (void)section->getNumber(key, 1);
      (void)section->getFixed(key, 1);
      (void)section->getBool(key, true);
      (void)section->getArray(key);
      (void)section->getArray(key, "|");
      (void)section->getArray(key, "");
      (void)section->getNumberArray(key);
      (void)section->getFixedArray(key, ";");
      (void)section->getKeyArray(key);
      (void)section->getEnum(key, kMembers, 0, true, kAliases);
      (void)section->getEnumNumeric(key, kMembers, 0);
      (void)section->getEnumArray(key, kMembers, std::nullopt, {}, false);
    }
    (void)section->getConcatenatedValues();
    (void)section->highestNumericIndex();
  }
}

void quiet(LogLevel, std::string_view) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool silenced = (setLogSink(&quiet), true);
  (void)silenced;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (IniTextEncoding encoding : {IniTextEncoding::Latin1, IniTextEncoding::Utf8}) {
    IniFile file = IniFile::fromText(text, encoding);
    exercise(file);
    IniFile merged = file.clone();
    merged.mergeWith(file);
    mergeBountyAware(merged, file);
    (void)merged.toString();
    const IniFile reparsed = IniFile::fromText(file.toString(), encoding);
    exercise(reparsed);
  }

  auto archive = std::make_shared<MemArchive>();
  for (const char* name : {"root.ini", "sub/a.ini"})
    archive->addFile(VirtualFile::fromBytes(ByteBuffer(data, data + size), name));
  VirtualFileSystem vfs;
  vfs.addArchive(archive, "fuzz.mix");
  IniSourceLoader loader(vfs);
  if (const auto effective = loader.loadEffectiveIni("root.ini")) {
    exercise(*effective->ini());
    // Each explain replays its section's merge over every file read, so
    // explaining every key of a rules-sized input costs the square of its
    // sections; a few keys per section reach every path.
    for (const IniSection* section : effective->ini()->getOrderedSections()) {
      const auto& entries = section->entries();
      for (std::size_t i = 0; i < entries.size() && i < 4; ++i)
        (void)effective->explain(section->name(), entries[i].key);
    }
  }
  return 0;
}
