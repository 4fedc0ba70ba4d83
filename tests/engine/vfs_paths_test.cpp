/*
 * Checks how game file names are cleaned, compared, indexed and turned into loading decisions. The
 * lower-case folding tested on single names is also what the entry index relies on: it takes a
 * directory listing and answers lookups by whole path or by leaf in any letter case, with the
 * preferred entry first. Names also decide which file a content profile loads, which layer an
 * archive gets and in which order numbered archives are tried. Tests with many inputs run a table
 * of rows, and most trace the row so that a failure shows its input.
 */
#include <gtest/gtest.h>

#include "base/game_path.h"
#include "base/log.h"
#include "data/vfs/content_profile.h"
#include "data/vfs/resource_layer.h"
#include "data/vfs/rfs_entry_index.h"
#include "data/vfs/virtual_file_system.h"

using namespace kestrum;
using namespace kestrum::data;

TEST(GamePath, NormalisesOrRefusesWithTheExactMessage) {
  struct Case {
    const char* input;
    const char* expected;  // normalised path, or the error message
    bool ok;
  };
  // Both slashes separate segments, so a leading backslash is absolute too. A drive prefix is
  // reported as absolute, while a colon further in makes the path unsafe. "./." holds nothing but
  // dot segments, so nothing is left of it and it counts as empty. Messages quote the input as it
  // was given, not a normalised form.
  const Case cases[] = {
      {"INI\\rulesmd.ini", "INI/rulesmd.ini", true},
      {"./a//b/./C.shp", "a/b/C.shp", true},
      {"a/", "a", true},
      {"/etc/passwd", "Absolute game path is not allowed: \"/etc/passwd\"", false},
      {"\\ra2.mix", "Absolute game path is not allowed: \"\\ra2.mix\"", false},
      {"C:/Games/ra2.mix", "Absolute game path is not allowed: \"C:/Games/ra2.mix\"", false},
      {"a/../b", "Unsafe game path: \"a/../b\"", false},
      {"maps/x:y.map", "Unsafe game path: \"maps/x:y.map\"", false},
      {"", "Empty game path: \"\"", false},
      {"./.", "Empty game path: \"./.\"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    if (c.ok) {
      EXPECT_EQ(normalizeGamePath(c.input), c.expected);
    } else {
      try {
        normalizeGamePath(c.input);
        // Reached only if the call returned; without it a wrongly accepted path would pass
        // unnoticed.
        ADD_FAILURE() << "accepted";
      } catch (const InvalidGamePathError& e) {
        EXPECT_STREQ(e.what(), c.expected);
      }
    }
  }
  // The explicit length keeps the NUL inside the string; built from the literal alone it would end
  // there and test just "a".
  EXPECT_THROW(normalizeGamePath(std::string("a\0b", 3)), InvalidGamePathError);
  // The key is the normalised path in lower case, whereas normalizeGamePath keeps the letters as
  // written.
  EXPECT_EQ(gamePathKey("INI\\RulesMD.ini"), "ini/rulesmd.ini");
}

TEST(GamePath, NamesCompareThroughTheFullLowerCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Names are UTF-8 and folding may change their length: İ takes two bytes, its lower case three.
  // A literal is split after \x9F where an "e" follows, because the compiler would otherwise read
  // that "e" as another hex digit.
  const Case cases[] = {
      {"\xC3\x84RT.INI", "\xC3\xA4rt.ini", true},       // Ä, ä
      {"\xE2\x84\xAA.map", "K.MAP", true},              // Kelvin sign against plain ASCII
      {"\xC4\xB0", "i\xCC\x87", true},                  // İ is i and a combining dot
      {"\xCE\x91\xCE\xA3", "\xCE\xB1\xCF\x82", true},   // ΑΣ is ας at the end of a word
      {"\xCE\x91\xCE\xA3", "\xCE\xB1\xCF\x83", false},  // not ασ
      {"STRASSE",
       "stra\xC3\x9F"
       "e",
       false},  // ß keeps its own key
      {"\xD0\x93\xD0\x9E\xD0\xA0\xD0\x9E\xD0\x94", "\xD0\xB3\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4", true},  // ГОРОД
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(equalsIgnoreCase(c.a, c.b), c.equal);
    // Comparing keys must agree with comparing names, or a lookup by key could miss a name that a
    // direct comparison accepts.
    EXPECT_EQ(nameKey(c.a) == nameKey(c.b), c.equal);
  }
  EXPECT_TRUE(endsWithIgnoreCase("\xD0\x9A\xD0\x90\xD0\xA0\xD0\xA2\xD0\x90.MIX", ".mix"));
  EXPECT_TRUE(
      containsIgnoreCase("MODS/\xC3\x9C"
                         "BER",
                         "\xC3\xBC"
                         "ber"));
  // Ordered by the lower-case forms: "Å" sorts after "ä" only once folded to "å".
  EXPECT_TRUE(lessIgnoreCase("\xC3\xA4", "\xC3\x85"));
  // Raw bytes would give the opposite answer, since Å is C3 85 and ä is C3 A4. Folded, Å becomes
  // C3 A5, just above ä.
  EXPECT_FALSE(lessIgnoreCase("\xC3\x85", "\xC3\xA4"));
}

TEST(GamePath, CopySegments) {
  struct Case {
    const char* segment;
    const char* canonical;  // nullptr: not a copy
    std::uint32_t index;
  };
  // A copy suffix is a space and a number from 1 up in parentheses, at the end of the name or just
  // before the extension, with some name in front of it. " (1).mix" fails because nothing would
  // remain before the extension.
  const Case cases[] = {
      {"ra2 (1).mix", "ra2.mix", 1}, {"ra2 (12).mix", "ra2.mix", 12}, {"notes (2)", "notes", 2},
      {"ra2 (0).mix", nullptr, 0},   {"ra2(1).mix", nullptr, 0},      {"ra2 (x).mix", nullptr, 0},
      {"ra2.mix", nullptr, 0},       {" (1).mix", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.segment);
    auto copy = parseCopySegment(c.segment);
    // Fatal on purpose: if a copy were found where none is expected, the next check would compare
    // a string with a null pointer.
    ASSERT_EQ(copy.has_value(), c.canonical != nullptr);
    if (copy) {
      EXPECT_EQ(copy->canonical, c.canonical);
      EXPECT_EQ(copy->copyIndex, c.index);
    }
  }
}

namespace {

// Keeps the order of the entries, so comparing the result checks preference as well as membership.
std::vector<std::string> paths(const std::vector<const RfsIndexedEntry*>& entries) {
  std::vector<std::string> out;
  for (const auto* e : entries) out.push_back(e->path);
  return out;
}

}  // namespace

TEST(RfsEntryIndex, CopySuffixesCountAsTheCanonicalFileOnlyBesideIt) {
  LogCapture log;
  RfsEntryIndex index({{"ra2.mix", 10, 0},
                       {"ra2 (1).mix", 10, 0},
                       {"multi (1).mix", 10, 0},
                       {"INI/rules.ini", 1, 0},
                       {"INI (2)/rules.ini", 1, 0},
                       {"Mods (1)/x.ini", 1, 0},
                       {"../escape.ini", 1, 0}});
  // The higher copy is preferred for the canonical path.
  EXPECT_EQ(paths(index.byPath("ra2.mix")), (std::vector<std::string>{"ra2 (1).mix", "ra2.mix"}));
  // Without the canonical file beside it a copy keeps its own name.
  EXPECT_EQ(paths(index.byPath("multi (1).mix")), (std::vector<std::string>{"multi (1).mix"}));
  // "multi (1).mix" does not answer for "multi.mix", because no such file stands beside it.
  EXPECT_TRUE(index.byPath("multi.mix").empty());
  // Folder copies count when the canonical folder exists.
  EXPECT_EQ(paths(index.byPath("ini/rules.ini")), (std::vector<std::string>{"INI (2)/rules.ini", "INI/rules.ini"}));
  EXPECT_EQ(paths(index.byPath("mods (1)/x.ini")), (std::vector<std::string>{"Mods (1)/x.ini"}));
  EXPECT_TRUE(log.contains("Ignoring unsafe real-file-system entry \"../escape.ini\"."));
  // Seven entries went in and only the unsafe one was dropped; copies remain entries of their own.
  EXPECT_EQ(index.all().size(), 6u);
}

TEST(RfsEntryIndex, PreferenceAndLookupByPathThenLeaf) {
  // The last number is the directory index. Only the root "art.ini" comes from directory 1, which
  // alone puts it ahead of the other three.
  RfsEntryIndex index({{"INI/rulesmd.ini", 1, 0},
                       {"rulesmd.ini", 1, 0},
                       {"deep/er/art.ini", 1, 0},
                       {"b/art.ini", 1, 0},
                       {"a/art.ini", 1, 0},
                       {"art.ini", 1, 1}});
  // Higher directory first, then the shorter path, then the one that sorts first.
  EXPECT_EQ(paths(index.byLeaf("art.ini")),
            (std::vector<std::string>{"art.ini", "a/art.ini", "b/art.ini", "deep/er/art.ini"}));
  EXPECT_EQ(index.find("INI/RULESMD.INI")->path, "INI/rulesmd.ini");  // whole path first
  // "INI/rulesmd.ini" shares this leaf, but the whole path matches first. The leaf rule would pick
  // the same entry, since its path is shorter.
  EXPECT_EQ(index.find("rulesmd.ini")->path, "rulesmd.ini");
  EXPECT_EQ(index.find("Other/ART.INI")->path, "art.ini");  // no such path: by leaf anywhere
  EXPECT_EQ(index.find("nothere.ini"), nullptr);
}

TEST(RfsEntryIndex, NonAsciiNamesMatchInAnyCase) {
  RfsEntryIndex index({{"\xD0\x9A\xD0\x90\xD0\xA0\xD0\xA2\xD0\xAB/\xD0\x93\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4.map", 1,
                        0},                             // КАРТЫ/Город.map
                       {"\xC3\x84pfel.mix", 1, 0},      // Äpfel.mix
                       {"\xC3\xA4pfel (1).mix", 1, 0},  // äpfel (1).mix
                       {"Stra\xC3\x9F"
                        "e.ini",
                        1, 0}});
  const auto* city = index.find(
      "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD1\x8B/\xD0\x93\xD0\x9E\xD0\xA0\xD0\x9E\xD0\x94.MAP");  // карты/ГОРОД.MAP
  ASSERT_NE(city, nullptr);
  // Folding serves only the lookup; the entry keeps the spelling of the listing, which is needed
  // to open a file where names are case-sensitive.
  EXPECT_EQ(city->path, "\xD0\x9A\xD0\x90\xD0\xA0\xD0\xA2\xD0\xAB/\xD0\x93\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4.map");
  EXPECT_EQ(paths(index.byLeaf("\xD0\xB3\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4.map")).size(), 1u);
  // A copy whose name differs from the original only in a non-ASCII letter's case.
  EXPECT_EQ(paths(index.byPath("\xC3\xA4pfel.mix")),
            (std::vector<std::string>{"\xC3\xA4pfel (1).mix", "\xC3\x84pfel.mix"}));
  // Lower case leaves ß alone and never turns it into "ss", so only the spelling with ß finds the
  // file.
  EXPECT_EQ(index.find("STRASSE.INI"), nullptr);
  ASSERT_NE(index.find("STRA\xC3\x9F"
                       "E.INI"),
            nullptr);
}

TEST(ContentProfile, ResolvesTheNameToLoadForAStandardFile) {
  struct Case {
    const char* profile;
    const char* name;
    std::vector<std::string> existing;
    const char* expected;
  };
  // The suffix goes between stem and extension, after spaces are trimmed and with the letter case
  // kept: " Rules.INI " gives "Rulesmd.INI". Under mental-omega, "rules.ini" becomes "rulesmo.ini"
  // even when nothing exists, but "eva.ini" takes "mo" only if that file is present and otherwise
  // falls back to "evamd.ini".
  const Case cases[] = {
      {"ra2", "rules.ini", {}, "rules.ini"},
      {"yr", "rules.ini", {}, "rulesmd.ini"},
      {"yr", " Rules.INI ", {}, "Rulesmd.INI"},
      {"yr", "rulesmd.ini", {}, "rulesmd.ini"},
      {"yr", "BattleClient.ini", {}, "BattleClient.ini"},
      {"yr", "battle.ini", {}, "battlemd.ini"},
      {"yr", "battle.ini", {"battlemd.ini"}, "battlemd.ini"},
      {"mental-omega", "rules.ini", {}, "rulesmo.ini"},
      {"mental-omega", "eva.ini", {"evamo.ini"}, "evamo.ini"},
      {"mental-omega", "eva.ini", {}, "evamd.ini"},
      {"mental-omega", "missions.pkt", {"missionsmo.pkt"}, "missionsmo.pkt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " " + c.name);
    // Plays the part of the file system: only the names listed in the row exist, in any letter
    // case.
    auto exists = [&](std::string_view n) {
      for (const auto& e : c.existing)
        if (equalsIgnoreCase(e, n)) return true;
      return false;
    };
    EXPECT_EQ(contentProfile(c.profile).resolveCanonicalFile(c.name, exists), c.expected);
  }
  EXPECT_EQ(findContentProfile("ts"), nullptr);
  EXPECT_EQ(contentProfile("yr").requiredFiles.size(), 6u);
}

TEST(ResourceLayers, DefaultAndExtraMetadataByName) {
  struct Case {
    const char* name;
    ResourceLayer layer;
    const char* source;
  };
  // The number must have two digits: "expand01.mix" is a mod patch, but "expand1.mix" falls
  // through to the base game.
  const Case defaults[] = {
      {"expand01.mix", ResourceLayer::ModPatch, "mod"},
      {"ecachemd12.mix", ResourceLayer::ModPatch, "mod"},
      {"ELOCALMO99.MIX", ResourceLayer::ModPatch, "mod"},
      {"expand1.mix", ResourceLayer::BaseGame, "game"},
      {"cameotk.mix", ResourceLayer::ExtensionRuntime, "engine"},
      {"ra2md.mix", ResourceLayer::Expansion, "game"},
      {"ra2.mix", ResourceLayer::BaseGame, "game"},
  };
  for (const auto& c : defaults) {
    SCOPED_TRACE(c.name);
    auto m = defaultArchiveMetadata(c.name);
    // Layer and source are dereferenced unchecked, so the function has to fill both for each name
    // in the table.
    EXPECT_EQ(*m.layer, c.layer);
    EXPECT_EQ(*m.source, c.source);
  }
  EXPECT_EQ(*extraArchiveMetadata("expandmo42.mix", "mental-omega").layer, ResourceLayer::ModPatch);
  // Under yr the "md" variant ranks as mod core, while the plain name on the next line is a patch.
  EXPECT_EQ(*extraArchiveMetadata("expandmd01.mix", "yr").layer, ResourceLayer::ModCore);
  EXPECT_EQ(*extraArchiveMetadata("expand01.mix", "yr").layer, ResourceLayer::ModPatch);
  EXPECT_EQ(*extraArchiveMetadata("expand01.mix", "yr").id, "expand01.mix");
}

TEST(ExtraMixNames, HigherNumbersFirstAndProfileVariantsBeforePlain) {
  auto mo = getExtraMixNames(EngineType::YurisRevenge, contentProfile("mental-omega"));
  // Three families (ecache, expand, elocal) times three variants (mo, md, plain) times the numbers
  // 99 down to 00 make 900. The variant changes fastest, then the number, then the family, so
  // index 3 is "ecachemo98.mix" and index 300 starts the expand family. The check is fatal because
  // the lines below index into the list.
  ASSERT_EQ(mo.size(), 900u);
  EXPECT_EQ(std::vector<std::string>(mo.begin(), mo.begin() + 4),
            (std::vector<std::string>{"ecachemo99.mix", "ecachemd99.mix", "ecache99.mix", "ecachemo98.mix"}));
  EXPECT_EQ(mo[300], "expandmo99.mix");
  EXPECT_EQ(mo.back(), "elocal00.mix");
  auto ra2 = getExtraMixNames(EngineType::RedAlert2, contentProfile("ra2"));
  // This profile has only the plain variant, so each family takes 100 places and expand starts at
  // index 100.
  ASSERT_EQ(ra2.size(), 300u);
  EXPECT_EQ(ra2[0], "ecache99.mix");
  EXPECT_EQ(ra2[100], "expand99.mix");
}

TEST(CampaignArchiveNames, AreRecognised) {
  for (const char* yes : {"movies.mix", "MOVMD01.mix", "campaignsmo.mix", "missions42.mix", "battleclient.mix",
                          "battledata7.mix", "mov.mix"})
    EXPECT_TRUE(isCampaignArchiveName(yes)) << yes;
  // Each row breaks one condition: no campaign word, the wrong extension, a word that is not at
  // the start, and "battle" followed by neither "client" nor "data".
  for (const char* no : {"expand01.mix", "movie.ini", "mymovies.mix", "battlefield.mix"})
    EXPECT_FALSE(isCampaignArchiveName(no)) << no;
}
