// Names outside ASCII through the three readers that meet them: the INI
// reader (Latin-1 game files, UTF-8 page text) with its include chain, and
// the CSF reader with the string table. Game files are Latin-1, the engine's
// text is UTF-8; each case fails when a name is folded as ASCII only or
// reaches the file system as raw Latin-1 bytes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "data/content/engine.h"
#include "data/ini/ini_file.h"
#include "data/ini/ini_source_loader.h"
#include "data/mix/mix_file.h"
#include "data/rules/registries.h"
#include "data/strings/csf_file.h"
#include "data/strings/strings.h"
#include "gamegen/writers/csf_writer.h"
#include "gamegen/writers/game_folder.h"
#include "gamegen/writers/mix_writer.h"

using namespace kestrum;
using namespace kestrum::data;
using kestrum::data::strings::CsfFile;
using kestrum::data::strings::CsfMessage;
using kestrum::data::strings::StringLayer;
using kestrum::gamegen::CsfDocument;
using kestrum::gamegen::CsfLabel;
using kestrum::gamegen::CsfString;
using kestrum::gamegen::textBytes;

namespace {

// "été.ini" as a game file writes it, and as the engine names it.
constexpr const char* kLatin1Name = "\xE9t\xE9.ini";
// Each é takes two bytes here (C3 A9) and one byte (E9) in the Latin-1 spelling, so the two names
// never match byte for byte. The file is stored under this spelling.
constexpr const char* kEngineName = "\xC3\xA9t\xC3\xA9.ini";
// The include entry carries raw E9 bytes, so the loader has to turn the name into UTF-8 before it
// can find the file. Name=Root is what would remain if the include were passed over.
constexpr const char* kIncluder = "[General]\r\nName=Root\r\n[#include]\r\n1=\xE9t\xE9.ini\r\n";
// Sets the same key as the includer, so the value that comes out tells whether the include was
// merged.
constexpr const char* kIncluded = "[General]\r\nName=Included\r\n";

// Boils a load down to one string the case table can compare. The first diagnostic takes
// precedence over the name, so an include that fails shows its code and message in the test output
// instead of a bare "Root".
std::string generalName(const std::shared_ptr<const EffectiveIni>& effective) {
  if (!effective) return "<no root>";
  for (const auto& d : effective->graph().diagnostics) return d.code + ": " + d.message;
  const IniSection* general = effective->ini()->getSection("General");
  return general ? general->getString("Name") : "<no section>";
}

std::string includeFromArchive() {
  LogCapture log;
  const auto mix = gamegen::writeMix(
      {{"rules.ini", std::nullopt, textBytes(kIncluder)}, {kEngineName, std::nullopt, textBytes(kIncluded)}});
  VirtualFileSystem vfs;
  // The archive files the included text under the UTF-8 name, while rules.ini asks for it in
  // Latin-1, so the lookup succeeds only after conversion.
  vfs.addArchive(std::make_shared<MixFile>(VirtualFile::fromBytes(ByteBuffer(mix), "names.mix")), "names.mix");
  IniSourceLoader loader(vfs);
  return generalName(loader.loadEffectiveIni("rules.ini"));
}

std::string includeOfLooseFile() {
  LogCapture log;
  gamegen::GameFolder folder = gamegen::generateGameFolder();
  folder.add("rulesmd.ini", std::string_view(kIncluder));
  folder.add(kEngineName, std::string_view(kIncluded));
  auto dir = std::make_shared<MemoryDirectory>("gameres");
  // The generated folder is served from memory, so the names reach the directory exactly as given,
  // without a host file system that might change them.
  for (const auto& file : folder.files) dir->addFile(file.path, file.bytes);
  auto rfs = std::make_shared<RealFileSystem>(RfsSettings{}.excludedRootFolders());
  rfs->addDirectory(dir);
  // The engine is reached through static calls and its state outlives a single case, so whatever
  // an earlier case mounted is dropped before this folder goes in.
  Engine::destroy();
  Engine::initVfs(contentProfile("yr"), rfs);
  Engine::mountImportedGame();
  // The answer is copied into a string of its own before the engine is torn down, because the
  // loader it came from belongs to that engine.
  std::string out = generalName(Engine::getIniLoader().loadEffectiveIni("rulesmd.ini"));
  Engine::destroy();
  return out;
}

// Parses and prints back, so the result shows which spelling of a merged section or key was kept
// and which value won.
std::string sectionsOf(std::string_view text, IniTextEncoding encoding) {
  return IniFile::fromText(text, encoding).toString();
}

std::vector<std::uint8_t> csfOf(const std::vector<CsfLabel>& labels) {
  CsfDocument doc;
  doc.labels = labels;
  return gamegen::writeCsf(doc);
}

std::string csfLabels() {
  // The second label is split into two literals because a hex escape takes every hex digit that
  // follows: written in one piece, the e after DF would become part of the escape. The colon after
  // E9 needs no such split.
  const CsfFile file = CsfFile::read(csfOf({{"caf\xE9:x", {{"coffee", std::nullopt}}},
                                            {"stra\xDF"
                                             "e:y",
                                             {{"street", std::nullopt}}}}));
  std::string out;
  for (const auto& [name, text] : file.data()) out += name + "=" + text + ";";
  strings::Strings table;
  table.fromCsf(file, StringLayer::RetailBase);
  LogCapture log;  // a miss would warn
  // The lookups use UTF-8 and mixed case. Upper-casing turns ß into SS, so the spelling with ß and
  // the plain STRASSE must both reach the one entry and give "street" twice.
  return out + table.get("Caf\xC3\xA9:X") + "," +
         table.get(
             "stra\xC3\x9F"
             "e:Y") +
         "," + table.get("STRASSE:Y");
}

std::string stringCutBeforeItsExtraLength() {
  // Two labels announced; the data ends right after the first text, which
  // is of the kind that carries an extra value.
  auto bytes = csfOf({{"A", {{"kept", std::string("x")}}}, {"B", {{"b", std::nullopt}}}});
  // 24 bytes of file header, 12 of label header, 1 for the name "A", 8 of string header and 8 for
  // the four two-byte characters of "kept": the cut falls at byte 53, just where the extra length
  // would begin.
  bytes.resize(24 + 12 + 1 + 8 + 8);
  LogCapture log;
  const CsfFile file = CsfFile::read(bytes);
  std::string out = file.find("A") ? *file.find("A") : "<dropped>";
  // Messages are appended in the order the reader gave them, so the expected text also fixes that
  // the warning for label 0 comes before the error for label 1.
  for (const auto& m : file.messages())
    out += std::string(m.level == CsfMessage::Level::Warning ? "; warning: " : "; error: ") + m.text;
  return out;
}

}  // namespace

TEST(NonAsciiText, NamesThroughTheIniAndStringReaders) {
  struct Case {
    const char* what;
    // Held as a function and run in the loop, so one case's engine set-up and tear-down is over
    // before the next case starts.
    std::function<std::string()> run;
    std::string expected;
  };
  const Case cases[] = {
      {"include by a Latin-1 name, inside an archive", includeFromArchive, "Included"},
      {"include by a Latin-1 name, a loose file", includeOfLooseFile, "Included"},
      {"Latin-1 sections and keys that differ in case",
       [] {
         // C0/E0, C9/E9 and DE/FE are upper and lower case of one letter, so each pair merges,
         // keeping the first spelling and the last value. D7 and F7 are the multiplication and
         // division signs: they are also 0x20 apart but are no case pair, so folding by that
         // distance alone would wrongly lose 5.
         return sectionsOf("[\xC0]\n\xC9=1\n[\xE0]\n\xE9=2\n\xDE=3\n\xFE=4\n\xD7=5\n\xF7=6", IniTextEncoding::Latin1);
       },
       "[__ROOT__]\r\n\r\n[\xC0]\r\n\xC9=2\r\n\xDE=4\r\n\xD7=5\r\n\xF7=6\r\n"},
      {"UTF-8 sections and keys that differ in case",
       [] { return sectionsOf("[\xC3\x80]\n\xC3\x89=1\n[\xC3\xA0]\n\xC3\xA9=2", IniTextEncoding::Utf8); },
       "[__ROOT__]\r\n\r\n[\xC3\x80]\r\n\xC3\x89=2\r\n"},
      {"a Latin-1 lookup in either case",
       [] {
         // The lookups below swap the case of every letter against this text, the accented first
         // letters included.
         const IniFile file = IniFile::fromText("[\xC0rmes]\n\xC9tat=ok");
         const IniSection* s = file.getSection("\xE0RMES");
         return s ? s->getString("\xE9TAT") : "<no section>";
       },
       "ok"},
      {"Latin-1 country names kept apart, found in either case; their file names as engine text",
       [] {
         // The two names differ only in their first byte, C9 against CD. A fold that treated bytes
         // outside ASCII alike would leave one country instead of two.
         const IniFile rules = IniFile::fromText(
             "[Countries]\n1=\xC9ire\n2=\xCDire\n[\xC9ire]\nFile.Flag=dr\xE9.pcx\n[\xCDire]\nSide=GDI");
         const auto countries = CountryRegistry::fromIni(rules, SideRegistry::fromIni(rules));
         const CountryDefinition* eire = countries.find("\xE9IRE");
         return std::to_string(countries.countries().size()) + " " + (eire ? eire->flag : "<none>");
       },
       "2 dr\xC3\xA9.pcx"},
      {"CSF labels upper-cased as the name hash does, found in any case", csfLabels,
       "CAF\xC3\x89:X=coffee;STRASSE:Y=street;coffee,street,street"},
      {"a STRW string cut off before its extra length, not the last label", stringCutBeforeItsExtraLength,
       "kept; warning: [CsfFile] Entry 0/2: Missing extra length of label 'A' at end of file."
       "; error: [CsfFile] Entry 1/2: Not enough data for LBL magic. Stopping."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
}
