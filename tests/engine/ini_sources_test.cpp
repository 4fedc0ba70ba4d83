/*
 * Checks how INI text travels from mounted archives and loose files to the rules a match runs on.
 * The first tests feed small in-memory archives to the include loader and inspect the merged text,
 * the include graph and the diagnostics. Later ones parse game modes and the engine's own resource
 * files, then mount generated game folders under several profiles. For mounted content the order
 * matters: mount first, call loadRules next, and only then ask for rules, the content hash or the
 * match content. The last tests check that a match keeps its content across a re-mount and that
 * the rule layers apply in order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/file_errors.h"
#include "base/js_number.h"
#include "base/log.h"
#include "data/content/mounted_content.h"
#include "data/ini/game_modes.h"
#include "data/ini/ini_file.h"
#include "data/ini/ini_source_loader.h"
#include "data/ini/match_rules.h"
#include "data/mix/mem_archive.h"
#include "engine/generated_game_support.h"
#include "gamegen/writers/game_folder.h"

using namespace kestrum;
using namespace kestrum::data;
using kestrum::gamegen::GameFolder;
using kestrum::gamegen::generateGameFolder;
using kestrum::test::engineResources;
using kestrum::test::rfsOf;

namespace {

// Relative to the test data directory, so the tests read the frontend's real resource files and
// fail when an edit there changes an expected value.
const std::filesystem::path kEngineResources =
    std::filesystem::path(KESTRUM_TEST_DATA_DIR) / ".." / ".." / "frontend" / "static" / "res";

// Copies exactly the characters of the view, without a terminating zero, so the parser sees the
// text as a file of that length.
VirtualFile textFile(std::string_view name, std::string_view text) {
  return VirtualFile::fromBytes(ByteBuffer(text.begin(), text.end()), std::string(name));
}

// Builds an archive that exists only in memory; the shared pointer is what addArchive takes.
std::shared_ptr<MemArchive> archiveOf(const std::vector<std::pair<std::string, std::string>>& files) {
  auto archive = std::make_shared<MemArchive>();
  for (const auto& [name, text] : files) archive->addFile(textFile(name, text));
  return archive;
}

IniFile engineFile(const char* name) {
  return IniFile::fromVirtualFile(VirtualFile::fromRealFile(kEngineResources / name));
}

// A game folder mounted under one profile. The log is declared before the content, so it is built
// first and already captures when the constructor body mounts. Rules are not loaded here; a test
// that needs them calls loadRules itself.
struct MountedGame {
  LogCapture log;  // mounting reports every archive it tries
  MountedContent content;
  MountedGame(const GameFolder& folder, const char* profile) {
    content.initVfs(contentProfile(profile), rfsOf(folder));
    content.mountImportedGame({engineResources()});
  }
};

// Flattens the diagnostics to "CODE: message" strings in graph order, so one vector comparison
// pins the codes, the wording and the sequence together.
std::vector<std::string> codesOf(const IniIncludeGraph& graph) {
  std::vector<std::string> codes;
  for (const auto& d : graph.diagnostics) codes.push_back(d.code + ": " + d.message);
  return codes;
}

}  // namespace

// --- includes -------------------------------------------------------------------

TEST(IniIncludes, IncludedFilesMergeAfterTheirIncluderDepthFirst) {
  LogCapture log;  // mounting logs each archive
  VirtualFileSystem vfs;
  // root.ini pulls in a.ini, which pulls in c.ini, and then b.ini. Merging depth first gives the
  // order root, a, c, b, so X goes root, a, c and ends as b. The a.ini entry uses the "next[]" key
  // form, which must work like a numbered key.
  vfs.addArchive(archiveOf({
                     {"root.ini", "[#include]\n1=a.ini\n2=b.ini\n[General]\nX=root\nOnlyRoot=1"},
                     {"a.ini", "[#include]\nnext[]=c.ini\n[General]\nX=a"},
                     {"c.ini", "[General]\nX=c"},
                     {"b.ini", "[General]\nX=b"},
                 }),
                 "test.mix");
  IniSourceLoader loader(vfs);
  // Asks in capitals for a file stored in lower case: the lookup ignores case, while the result
  // keeps the spelling of the request.
  const auto effective = loader.loadEffectiveIni("ROOT.INI");
  ASSERT_TRUE(effective);
  EXPECT_EQ(effective->root(), "ROOT.INI");
  // X keeps its first place in the section although its value came last, and OnlyRoot survives
  // because no included file sets it. The include section itself is gone from the output.
  EXPECT_EQ(effective->ini()->toString(), "[__ROOT__]\r\n\r\n[General]\r\nX=b\r\nOnlyRoot=1\r\n");
  EXPECT_TRUE(effective->graph().diagnostics.empty());
  // Nodes stand in visit order: root at 0, a.ini at 1, c.ini at 2, b.ini at 3.
  ASSERT_EQ(effective->graph().nodes.size(), 4u);
  EXPECT_EQ(effective->graph().nodes[1].file, "a.ini");
  EXPECT_EQ(effective->graph().nodes[1].includes, std::vector<std::string>{"c.ini"});
  EXPECT_EQ(effective->graph().nodes[2].file, "c.ini");
  EXPECT_EQ(effective->graph().nodes[0].resolution.winner->filename, "test.mix");

  // Section and key are matched without regard to case. The winner is the last file to set the
  // key, and its chain is the include path from the root down to that file.
  const IniExplanation x = effective->explain("general", "x");
  ASSERT_TRUE(x.winner);
  EXPECT_EQ(x.winner->file, "b.ini");
  EXPECT_EQ(x.winner->chain, (std::vector<std::string>{"ROOT.INI", "b.ini"}));
  // Overridden values are listed in merge order, oldest first: root, then a.ini, then c.ini.
  ASSERT_EQ(x.shadowed.size(), 3u);
  EXPECT_EQ(x.shadowed[0].file, "ROOT.INI");
  EXPECT_EQ(std::get<std::string>(x.shadowed[1].value), "a");
  EXPECT_EQ(x.shadowed[2].chain, (std::vector<std::string>{"ROOT.INI", "a.ini", "c.ini"}));
  EXPECT_FALSE(effective->explain("General", "Absent").winner);
  EXPECT_FALSE(effective->explain("#Include", "1").winner);  // never part of the effective file
}

TEST(IniIncludes, ProblemsAreDiagnosticsAndNeverStopLoading) {
  LogCapture log;  // mounting logs each archive
  VirtualFileSystem vfs;
  // Three root files with different problems: self.ini includes itself in other letters, a.ini
  // starts a loop of three, and dup.ini mixes a repeated file, a missing one, two forbidden paths
  // and a blank entry.
  vfs.addArchive(
      archiveOf({
          {"self.ini", "[#include]\n1=SELF.INI\n[A]\nK=1"},
          {"a.ini", "[#include]\n1=b.ini\n[A]\nK=a"},
          {"b.ini", "[#include]\n1=c.ini\n[A]\nK=b"},
          {"c.ini", "[#include]\n1=a.ini\n[A]\nK=c"},
          {"dup.ini", "[#include]\n1=shared.ini\n2=other.ini\n3=missing.ini\n4=../up.ini\n5=C:/abs.ini\n6= "},
          {"other.ini", "[#include]\n1=shared.ini"},
          {"shared.ini", "[A]\nK=shared"},
      }),
      "test.mix");
  IniSourceLoader loader(vfs);

  const auto self = loader.loadEffectiveIni("self.ini");
  // The loop is found although the case differs, and the message shows the name as the include
  // wrote it. The repeated file adds no second node.
  EXPECT_EQ(codesOf(self->graph()),
            std::vector<std::string>{"ARES_INCLUDE_CYCLE: Ares INI include cycle: self.ini -> SELF.INI"});
  EXPECT_EQ(self->graph().nodes.size(), 1u);

  // graph() gives the include structure without needing the merged file.
  const auto cycle = loader.graph("a.ini");
  ASSERT_TRUE(cycle);
  EXPECT_EQ(codesOf(*cycle),
            std::vector<std::string>{"ARES_INCLUDE_CYCLE: Ares INI include cycle: a.ini -> b.ini -> c.ini -> a.ini"});
  // The diagnostic belongs to c.ini, whose include closes the loop. Its chain stops at c.ini; only
  // the message repeats a.ini at the end.
  EXPECT_EQ(cycle->diagnostics[0].file, "c.ini");
  EXPECT_EQ(cycle->diagnostics[0].chain, (std::vector<std::string>{"a.ini", "b.ini", "c.ini"}));
  // Breaking the loop still leaves three files to merge in the order a, b, c, so K ends as "c".
  EXPECT_EQ(loader.loadEffectiveIni("a.ini")->ini()->getSection("A")->getString("K"), "c");

  const auto dup = loader.loadEffectiveIni("dup.ini");
  // The duplicate comes first because other.ini is entry 2 and is walked before entry 3 is looked
  // up; by then entry 1 has already loaded shared.ini. The blank sixth entry produces no
  // diagnostic.
  EXPECT_EQ(codesOf(dup->graph()), (std::vector<std::string>{
                                       "ARES_INCLUDE_DUPLICATE: Ares INI include \"shared.ini\" was already loaded",
                                       "ARES_INCLUDE_MISSING: Ares INI include \"missing.ini\" was not found",
                                       "ARES_INCLUDE_UNSAFE: Unsafe Ares include path \"../up.ini\"",
                                       "ARES_INCLUDE_UNSAFE: Unsafe Ares include path \"C:/abs.ini\"",
                                   }));
  EXPECT_EQ(dup->graph().diagnostics[0].chain, (std::vector<std::string>{"dup.ini", "other.ini"}));
  // A missing include still carries its lookup result, so a caller can inspect the failed search.
  ASSERT_TRUE(dup->graph().diagnostics[1].resolution);
  EXPECT_FALSE(dup->graph().diagnostics[1].resolution->found);
  EXPECT_EQ(dup->ini()->getSection("A")->getString("K"), "shared");
  EXPECT_FALSE(dup->ini()->getSection("#include"));

  // Problems with the root file itself give an empty result instead of a diagnostic: there is
  // nothing to merge into.
  EXPECT_FALSE(loader.loadEffectiveIni("absent.ini"));
  EXPECT_FALSE(loader.loadEffectiveIni("../escape.ini"));
}

TEST(IniIncludes, AnIncludedIndexListAppends) {
  LogCapture log;  // mounting logs each archive
  VirtualFileSystem vfs;
  // Both files use key 1 in the same list. Keeping the key would replace GAPOWR, so the included
  // entry moves past the highest index in use, 2, and becomes 3.
  vfs.addArchive(archiveOf({{"rules.ini", "[BuildingTypes]\n1=GAPOWR\n2=GAREFN\n[#include]\n1=more.ini"},
                            {"more.ini", "[BuildingTypes]\n1=NEWBLD"}}),
                 "test.mix");
  IniSourceLoader loader(vfs);
  const auto effective = loader.loadEffectiveIni("rules.ini");
  const IniSection& types = *effective->ini()->getSection("BuildingTypes");
  EXPECT_EQ(types.getString("1"), "GAPOWR");
  EXPECT_EQ(types.getString("3"), "NEWBLD");
  // explain knows the entry by its new index and still names more.ini as its source. Key 1 has
  // nothing shadowed, since the entry was moved rather than overridden.
  EXPECT_EQ(effective->explain("BuildingTypes", "3").winner->file, "more.ini");
  EXPECT_TRUE(effective->explain("BuildingTypes", "1").shadowed.empty());
}

TEST(IniIncludes, CachedUntilTheFileSystemChanges) {
  LogCapture log;  // mounting logs each archive
  VirtualFileSystem vfs;
  vfs.addArchive(archiveOf({{"rules.ini", "[A]\nK=old"}}), "base.mix");
  IniSourceLoader loader(vfs);
  const auto first = loader.loadEffectiveIni("rules.ini");
  // Compares pointers, not contents: the second request must return the same object, whatever the
  // case of the name.
  EXPECT_EQ(loader.loadEffectiveIni("RULES.ini"), first);

  ArchiveMetadata patch;
  // With this priority the patch's rules.ini wins over the one in base.mix. Adding the archive
  // must also make the loader drop its cached result, or the next request would still say "old".
  patch.priority = 50;
  vfs.addArchive(archiveOf({{"rules.ini", "[A]\nK=new"}}), "patch.mix", patch);
  const auto second = loader.loadEffectiveIni("rules.ini");
  EXPECT_NE(second, first);
  EXPECT_EQ(second->ini()->getSection("A")->getString("K"), "new");
  EXPECT_EQ(first->ini()->getSection("A")->getString("K"), "old");  // earlier results stay intact
}

// --- game modes -----------------------------------------------------------------

TEST(GameModes, TheEngineModeListWithDialogSettings) {
  const IniFile freeForAll = engineFile("mpfreeforallmd.ini");
  // The callback supplies the dialog settings file of a mode by name. It answers for one file
  // only; the other modes must still be created when it returns null.
  const GameModes modes = GameModes::fromIni(engineFile("mpmodestk.ini"), [&](std::string_view file) {
    return file == "mpfreeforallmd.ini" ? std::make_shared<const IniFile>(freeForAll) : nullptr;
  });
  std::vector<int> ids;
  for (const auto& mode : modes.getAll()) ids.push_back(mode.id);
  // The ids are not in numeric order, so this pins the sequence in which getAll returns the modes.
  EXPECT_EQ(ids, (std::vector<int>{1, 9, 5, 6, 7, 8, 2, 4, 3}));

  const GameMode& ffa = modes.getById(2);
  EXPECT_EQ(ffa.type, GameModeType::FreeForAll);
  EXPECT_EQ(ffa.rulesOverride, "mpfreeforallmd.ini");
  EXPECT_EQ(ffa.mapFilter, "standard");
  // This setting stays as text, whereas aiAllowed below is tested as a boolean.
  EXPECT_EQ(ffa.randomMapsAllowed, "true");
  EXPECT_TRUE(ffa.aiAllowed);
  EXPECT_EQ(ffa.mpDialogSettings.alliesAllowed, false);
  EXPECT_FALSE(ffa.mpDialogSettings.money);
  EXPECT_EQ(modes.getById(4).type, GameModeType::Unholy);
  EXPECT_EQ(modes.getById(3).type, GameModeType::Cooperative);
  EXPECT_FALSE(modes.getById(3).aiAllowed);
  // The name of the rules file is kept even though the callback returned null for it.
  EXPECT_EQ(modes.getById(9).rulesOverride, "mpteammd.ini");
  // FAIL is reached only if getById returns normally; the catch then pins the exact message, which
  // EXPECT_THROW would not check.
  try {
    modes.getById(42);
    FAIL();
  } catch (const GameModeError& e) {
    EXPECT_STREQ(e.what(), "No game mode found with id 42");
  }
}

TEST(GameModes, MalformedEntriesAndUnreadableSettings) {
  try {
    // This entry has four comma-separated values, one short of the minimum.
    GameModes::fromIni(IniFile::fromText("[Mystery]\n12=GUI:X,STT:X,x.ini,standard"));
    FAIL();
  } catch (const GameModeError& e) {
    EXPECT_STREQ(e.what(), "Invalid format for mp mode entry \"12\". Expected at least 5 values.");
  }
  // With five values the entry is accepted, and a section name that matches no known type falls
  // back to Battle.
  EXPECT_EQ(GameModes::fromIni(IniFile::fromText("[Mystery]\n12=a,b,c,d,e")).getById(12).type, GameModeType::Battle);

  LogCapture warnings;
  const auto settings = MpDialogSettings::fromIni(
      IniFile::fromText("[MultiplayerDialogSettings]\nMoney=10000\nMaxMoney=lots\nCrates=maybe\nShortGame=yes\n"
                        "AlliesAllowed=maybe\nBridgeDestruction=no"));
  EXPECT_EQ(settings.money, 10000);
  EXPECT_EQ(settings.maxMoney, 0);  // present but unreadable: getNumber's default
  // "maybe" is no boolean, and the fallback differs by field: Crates becomes false here, while
  // AlliesAllowed below becomes true.
  EXPECT_EQ(settings.crates, false);
  EXPECT_EQ(settings.shortGame, true);
  EXPECT_EQ(settings.alliesAllowed, true);
  EXPECT_EQ(settings.bridgeDestruction, false);
  EXPECT_FALSE(settings.allyChangeAllowed);
  // One warning in all, so the two unreadable booleans fall back silently.
  EXPECT_EQ(warnings.messages().size(), 1u);  // the unreadable MaxMoney
}

// --- the engine's own files -------------------------------------------------------

TEST(EngineIniFiles, RulesPatchesExtendTheGameLists) {
  // Fills indices 0 to 250, which puts the first free one at 251, where the patch's first building
  // is expected. Animations holds only index 0, so its additions begin at 1.
  std::string text = "[BuildingTypes]\n";
  for (int i = 0; i <= 250; ++i) text += std::to_string(i) + "=B" + std::to_string(i) + "\n";
  text += "[Animations]\n0=FIRE01\n[E1]\nBounty.RookieValue=1\nSoylent=5\n";
  IniFile rules = IniFile::fromText(text);
  mergeBountyAware(rules, engineFile("rulestk.ini"));
  EXPECT_EQ(rules.getSection("BuildingTypes")->getString("251"), "GAGATE_A");
  EXPECT_EQ(rules.getSection("Animations")->getString("1"), "OREGATH");
  EXPECT_EQ(rules.getSection("Animations")->getString("9"), "GAWETH_GD");
  // An ordinary key is overwritten, from 5 to 100, where list entries are appended.
  EXPECT_EQ(rules.getSection("E1")->getNumber("Soylent"), 100);
  // The default passed is true, so a false result can only come from the merged file.
  EXPECT_EQ(rules.getSection("MultiplayerDialogSettings")->getBool("Crates", true), false);
  EXPECT_EQ(rules.getSection("FlakGuyAAGunE")->getNumber("Damage"), 20);
  EXPECT_EQ(engineFile("ui.ini").getSection("MultiplayerAdvancedCommandBar")->getArray("ButtonList").back(), "Beacon");
  EXPECT_TRUE(engineFile("missions.pkt").getSection("MultiMaps"));
  EXPECT_EQ(engineFile("nodogengikills.ini").getSection("SENGINEER")->getBool("Unnatural"), true);
}

// --- the mounted content's rules, art, AI and content hash ------------------------

TEST(ContentIni, RulesLayerPerProfile) {
  // One row per profile. The mental-omega row expects Confederation alone: no country from
  // rulesmd.ini may show through, although that file is in the same folder.
  struct Case {
    const char* profile;
    const char* name;                    // [General] Name of the rules
    std::vector<std::string> countries;  // [Countries] values
  } cases[] = {
      {"ra2", "RA2 rules", {"Americans", "Russians"}},
      {"yr", "YR rules", {"Americans", "Russians", "YuriCountry"}},
      {"mental-omega", "MO rules", {"Confederation"}},
  };
  for (const auto& c : cases) {
    // Each profile gets a fresh folder, and the generated rules file is removed before the test
    // adds its own rules.
    GameFolder folder = generateGameFolder();
    folder.remove("INI/rulesmd.ini");
    folder.add("rules.ini",
               "[General]\nName=RA2 rules\n[Countries]\n0=Americans\n1=Russians\n"
               "[E1]\nBounty.Value=1\nBounty.EliteValue=9\n[BuildingTypes]\n0=GAPOWR\n");
    folder.add("rulesmd.ini",
               "[General]\nName=YR rules\n[Countries]\n0=Americans\n1=Russians\n2=YuriCountry\n"
               "[BuildingTypes]\n0=GAPOWR\n1=YAPOWR\n");
    folder.add("rulesmo.ini", "[General]\nName=MO rules\n[Countries]\n0=Confederation\n");
    folder.add("artmo.ini", "[Movies]\nIntro=MO\n");
    folder.add("aimo.ini", "[AITriggerTypes]\nMO=1\n");
    folder.add("soundmd.ini", "[SoundList]\n0=BaseSound\n");
    folder.add("soundmo.ini", "[SoundList]\n0=MoSound\n");
    MountedGame game(folder, c.profile);
    // Mounting alone does not provide rules; asking before loadRules is a logic error.
    EXPECT_THROW(game.content.getRules(), std::logic_error);

    game.content.loadRules();
    const auto rules = game.content.getRules();
    EXPECT_EQ(rules->getSection("General")->getString("Name"), c.name) << c.profile;
    std::vector<std::string> countries;
    // std::get throws if an entry holds something other than a string, so a list value of the
    // wrong type fails the test as well.
    for (const auto& entry : rules->getSection("Countries")->entries())
      countries.push_back(std::get<std::string>(entry.value));
    EXPECT_EQ(countries, c.countries) << c.profile;
    EXPECT_EQ(rules->getSection("E1")->getNumber("Soylent"), 100) << c.profile;  // rulestk.ini on top
    // The three profiles start with lists of different lengths, so the last building is found
    // through the highest index instead of a fixed key.
    const IniSection& types = *rules->getSection("BuildingTypes");
    EXPECT_EQ(types.getString(numberToString(types.highestNumericIndex())), "GAGATE_A") << c.profile;
    EXPECT_TRUE(game.content.getArt()->getSection("WRENCH")) << c.profile;
    const bool mo = std::string_view(c.profile) == "mental-omega";
    // artmo.ini and aimo.ini lie in the folder for all three profiles, but only mental-omega may
    // pick them up.
    EXPECT_EQ(game.content.getArt()->getSection("Movies")->has("Intro"), mo) << c.profile;
    EXPECT_EQ(game.content.getAi()->getSection("AITriggerTypes")->has("MO"), mo) << c.profile;
    if (std::string_view(c.profile) != "ra2") {  // the profile's sound list extends the base one
      const auto soundIni = game.content.getSoundIni();
      const IniSection& sounds = *soundIni->getSection("SoundList");
      // Both sound files use index 0, so MoSound moves to 1 and BaseSound keeps 0.
      EXPECT_EQ(sounds.getString("1"), mo ? "MoSound" : "") << c.profile;
      EXPECT_EQ(sounds.getString("0"), "BaseSound") << c.profile;
    }
    if (std::string_view(c.profile) == "ra2") {  // the expansion has uimd.ini of its own
      EXPECT_EQ(game.content.getUiIni()->getSection("AdvancedCommandBar")->getArray("ButtonList").size(), 7u);
    }
  }
}

TEST(ContentIni, MissingFilesAndEmptyFallbacks) {
  GameFolder folder = generateGameFolder();
  MountedGame game(folder, "yr");
  LogCapture log;
  // getIni tolerates a missing file by logging it and returning an empty one; getRequiredIni below
  // throws instead.
  EXPECT_EQ(game.content.getIni("nothing.ini")->sectionCount(), 0u);
  EXPECT_TRUE(log.contains("INI file \"nothing.ini\" not found, returning empty INI file"));
  try {
    game.content.getRequiredIni("nothing.ini");
    FAIL();
  } catch (const FileNotFoundError& e) {
    EXPECT_STREQ(e.what(), "Required INI file \"nothing.ini\" is not available in the mounted resource layers.");
  }
  // An entry placed in the INI cache by hand is returned as the same object, even by the strict
  // getter and with no such file in the folder.
  auto cached = std::make_shared<IniFile>(IniFile::fromText("[X]\nK=v"));
  game.content.iniFiles().set("set-by-page.ini", cached);
  EXPECT_EQ(game.content.getRequiredIni("set-by-page.ini"), cached);
  // The hash needs loadRules first, whereas the mode list on the next line is available right
  // after mounting.
  EXPECT_THROW(game.content.getModHash(), std::logic_error);
  EXPECT_EQ(game.content.getMpModes()->getById(2).mpDialogSettings.alliesAllowed, false);
}

TEST(ContentIni, ContentHashOverTheListedFiles) {
  // Loose files override the engine's own and the archives', so that the
  // hashed text is small enough to write down; no archived copies, so that
  // removing a loose file makes it missing.
  GameFolder folder = generateGameFolder({.archivedHashInputs = false});
  folder.remove("INI/rulesmd.ini");
  folder.add("rulestk.ini", "[General]\nParadropPlane=PDPLANE");
  folder.add("arttk.ini", "[WRENCH]\nRate=150");
  // Two modes, each naming a rules file in mixed case. The files are added, listed and logged in
  // lower case; mpduel.ini is removed further down, to show that a missing one is skipped.
  folder.add("mpmodestk.ini",
             "[Battle]\n1=GUI:Battle,STT:ModeBattle,MPBattle.ini,standard,true\n6=GUI:Duel,STT:ModeDuel,MPDuel.ini,"
             "duel,false");
  // The include changes Name from Rules to Extra, so the hash can show whether it covers the
  // merged text or just the listed file.
  folder.add("rulesmd.ini", "[General]\nName=Rules\n[#include]\n1=extra.ini");
  folder.add("extra.ini", "[General]\nName=Extra");
  folder.add("artmd.ini", "[Movies]");
  folder.add("aimd.ini", "[AITriggerTypes]");
  folder.add("nodogengikills.ini", "[DOG]\nNatural=yes");
  for (const char* theater :
       {"temperatmd.ini", "snowmd.ini", "urbanmd.ini", "urbannmd.ini", "desertmd.ini", "lunarmd.ini"})
    folder.add(theater, "[General]");
  folder.add("mpbattle.ini", "[MultiplayerDialogSettings]\nMoney=10000");
  folder.add("shroud.shp", std::vector<std::uint8_t>{1, 2, 3});
  folder.remove("mpduel.ini");

  // Mounts the folder in a new instance for every call, so no cached file or earlier hash can leak
  // from one variant to the next.
  auto hashOf = [](const GameFolder& f) {
    MountedGame game(f, "yr");
    game.content.loadRules();
    return game.content.getModHash();
  };
  {
    MountedGame game(folder, "yr");
    // The order is part of the contract, since the hash runs over the files in sequence. The name
    // list is ready before loadRules and already lacks mpduel.ini.
    EXPECT_EQ(game.content.getModHashFileNames(),
              (std::vector<std::string>{"rulestk.ini", "arttk.ini", "mpmodestk.ini", "shroud.shp", "rulesmd.ini",
                                        "artmd.ini", "aimd.ini", "nodogengikills.ini", "temperatmd.ini", "snowmd.ini",
                                        "urbanmd.ini", "urbannmd.ini", "desertmd.ini", "lunarmd.ini", "mpbattle.ini"}));
    // Opened before loadRules, because hashing happens inside that call and logs the skipped file
    // there.
    LogCapture log;
    game.content.loadRules();
    EXPECT_TRUE(log.contains("Skipping missing optional multiplayer mode rules \"mpduel.ini\" while hashing content."));
    // The golden text, file by file, then the version:
    //   [__ROOT__] / [General] ParadropPlane=PDPLANE; ...; shroud.shp's bytes
    //   read as a key; rulesmd.ini with its include merged; ...; "0.1".
    EXPECT_EQ(game.content.getIni("shroud.shp")->toString(), std::string("[__ROOT__]\r\n\x01\x02\x03=\r\n"));
    EXPECT_EQ(game.content.getIni("rulesmd.ini")->toString(), "[__ROOT__]\r\n\r\n[General]\r\nName=Extra\r\n");
    EXPECT_EQ(game.content.getModHash(), 0x4ebe61fdu);
  }
  // Same value as in the block above; the two have to change together whenever the hashed text
  // does.
  const std::uint32_t golden = 0x4ebe61fdu;

  // The variants below start from copies of the folder, so a different hash can be traced to one
  // edit.
  GameFolder listedChanged = folder;
  listedChanged.add("shroud.shp", std::vector<std::uint8_t>{1, 2, 4});
  EXPECT_NE(hashOf(listedChanged), golden);

  GameFolder includeChanged = folder;
  // Changes one letter in a file that is not on the list itself and reaches the hash only through
  // the include in rulesmd.ini.
  includeChanged.add("extra.ini", "[General]\nName=Extrb");
  EXPECT_NE(hashOf(includeChanged), golden);

  GameFolder unlistedChanged = folder;
  // Neither file is listed or included, so the hash has to stay equal.
  unlistedChanged.add("soundmd.ini", "[SoundList]\n0=changed");
  unlistedChanged.add("unlisted.ini", "[Anything]\nK=v");
  EXPECT_EQ(hashOf(unlistedChanged), golden);

  GameFolder missing = folder;
  // Unlike the rules file of a mode, this one is required: loadRules itself throws, before any
  // hash can be asked for.
  missing.remove("shroud.shp");
  MountedGame game(missing, "yr");
  try {
    game.content.loadRules();
    FAIL();
  } catch (const FileNotFoundError& e) {
    EXPECT_STREQ(e.what(), "File shroud.shp not found for hashing");
  }
}

TEST(MatchContent, HeldIndependentlyOfOtherInstancesAndLaterMounts) {
  GameFolder folder = generateGameFolder();
  folder.remove("INI/rulesmd.ini");
  folder.add("rulesmd.ini", "[General]\nName=First\n");
  // A copy that differs only in the Name value, so any difference in hash below comes from the
  // rules.
  GameFolder changed = folder;
  changed.add("rulesmd.ini", "[General]\nName=Second\n");
  auto nameOf = [](const IniFile& rules) { return rules.getSection("General")->getString("Name"); };

  MountedGame game(folder, "yr");
  game.content.loadRules();
  const std::shared_ptr<const MatchContent> first = game.content.getMatchContent();
  // Pointer comparisons: the match content shares the instance's loaded objects and does not copy
  // them.
  EXPECT_EQ(first->rules, game.content.getRules());
  EXPECT_EQ(first->art, game.content.getArt());
  EXPECT_EQ(first->contentHash, game.content.getModHash());
  EXPECT_EQ(first->mpModes, game.content.getMpModes());
  EXPECT_EQ(first->profile->id, "yr");
  EXPECT_EQ(first->engine, EngineType::YurisRevenge);

  // A second instance mounts other files side by side.
  MountedGame other(changed, "yr");
  other.content.loadRules();
  EXPECT_EQ(nameOf(*other.content.getRules()), "Second");
  EXPECT_NE(other.content.getModHash(), first->contentHash);
  EXPECT_EQ(nameOf(*game.content.getRules()), "First");

  // Re-mounting forgets the instance's content but not what a match holds.
  game.content.initVfs(contentProfile("yr"), rfsOf(changed));
  game.content.mountImportedGame({engineResources()});
  EXPECT_THROW(game.content.getMatchContent(), std::logic_error);
  game.content.loadRules();
  // Two instances with the same files agree on the hash, although one of them had other content
  // mounted before.
  EXPECT_EQ(game.content.getModHash(), other.content.getModHash());
  // The modes are built anew after the re-mount, while the old object stays alive through the
  // pointer held in first.
  EXPECT_NE(game.content.getMpModes(), first->mpModes);
  EXPECT_EQ(nameOf(*first->rules), "First");
  EXPECT_NE(first->contentHash, game.content.getModHash());
  EXPECT_EQ(first->mpModes->getById(2).mpDialogSettings.alliesAllowed, false);
}

TEST(MatchRules, ModeMixinsAndMapLayerInOrder) {
  const IniFile rules = IniFile::fromText(
      "[DOG]\nNatural=no\n[E1]\nBounty.Value=5\nBounty.EliteValue=9\nCost=100\n[MultiplayerDialogSettings]\nMoney="
      "10000");
  const IniFile mode = engineFile("mpfreeforallmd.ini");
  // The mixin's name is turned into a file name by the same function the program uses, so the test
  // also covers that mapping.
  const IniFile mixin = engineFile(mixinRulesFileName("NoDogEngiKills").c_str());
  const IniFile map = IniFile::fromText("[E1]\nBounty.Value=7\nCost=50\n[DOG]\nNatural=maybe");
  const IniFile* mixins[] = {&mixin};
  // Layers go from weakest to strongest: rules, mode, mixins, map. Cost shows the effect: 100 in
  // the rules, 50 after the map.
  const IniFile match = buildMatchRules(rules, &mode, mixins, &map);
  // Asked with a default of true, so false proves that the mode's layer was applied.
  EXPECT_EQ(match.getSection("MultiplayerDialogSettings")->getBool("AlliesAllowed", true), false);
  EXPECT_EQ(match.getSection("ENGINEER")->getBool("Unnatural"), true);
  EXPECT_EQ(match.getSection("DOG")->getString("Natural"), "maybe");  // the map has the last word
  EXPECT_EQ(match.getSection("E1")->getNumber("Cost"), 50);
  // The map sets only Bounty.Value, yet the 9 from the rules is gone: bounty keys do not merge key
  // by key as Cost does.
  EXPECT_FALSE(match.getSection("E1")->has("Bounty.EliteValue"));
  EXPECT_EQ(rules.getSection("E1")->getNumber("Cost"), 100);  // the content's rules stay as they were
}
