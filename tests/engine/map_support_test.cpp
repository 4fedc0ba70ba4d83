// The map check over the generated maps and rules: each of its problems is
// raised by a small variant of a generated map; and the tile counts of the
// mounted synthetic theaters.
#include <gtest/gtest.h>

#include <ostream>

#include "data/content/mounted_content.h"
#include "data/maps/map_file_loader.h"
#include "data/maps/map_support.h"
#include "data/maps/mounted_theater_info.h"
#include "data/vfs/content_profile.h"
#include "engine/generated_game_support.h"
#include "gamegen/writers/game_folder.h"
#include "gamegen/writers/map_writer.h"
#include "gamegen/writers/rules_writer.h"

using namespace kestrum::data;
using kestrum::gamegen::generatedMaps;
using kestrum::gamegen::MapSpec;
using kestrum::gamegen::writeMapText;

namespace kestrum::data {
// GoogleTest finds this through argument-dependent lookup, so it has to sit in the namespace of
// MapProblem; otherwise a failed comparison prints raw bytes. A problem without an argument prints
// as its key and "-".
void PrintTo(const MapProblem& p, std::ostream* os) { *os << p.key << " " << p.argument.value_or("-"); }
}  // namespace kestrum::data

namespace {

// The synthetic temperate theater has 58 tiles; nothing else is loaded.
class StubTheaters : public MapTheaterInfo {
 public:
  explicit StubTheaters(int tiles = 58) : tiles_(tiles) {}
  // Temperate is the one theater with a count; for the others nullopt stands for a theater that is
  // not there. Tests pass a smaller count to make a map ask for more tiles than exist.
  std::optional<int> tileCount(TheaterType theater) const override {
    if (theater == TheaterType::Temperate) return tiles_;
    return std::nullopt;
  }

 private:
  int tiles_;
};

// Parsed on the first call and then shared by the tests that use it, so it is handed out as const:
// a change made by one case would leak into the next.
const IniFile& rules() {
  static const IniFile ini = IniFile::fromText(kestrum::gamegen::generatedRulesIni(true));
  return ini;
}

// Parses the text and runs the check against the shared rules; nullopt means the map is playable.
// The default theaters and launch are temporaries that live until the end of the calling
// expression, which suffices because the result is returned by value.
std::optional<MapProblem> checkText(const std::string& text, EngineType engine = EngineType::YurisRevenge,
                                    const MapTheaterInfo& theaters = StubTheaters(),
                                    const MapLaunchOptions& launch = {}) {
  return MapSupport::check(MapFile::fromString(text), rules(), engine, theaters, launch);
}

// Changes the first occurrence alone. When the text is not found, the expectation records which
// one, and replace then throws std::out_of_range at npos, so a case cannot go on with an unchanged
// map.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

}  // namespace

// The baseline for the variants below: an unchanged map gives no problem, so what a variant
// reports comes from its one change.
TEST(MapSupport, GeneratedMapsArePlayable) {
  for (const auto& map : generatedMaps()) EXPECT_EQ(checkText(writeMapText(map.spec)), std::nullopt) << map.fileName;
}

// Relies on the order of generatedMaps: entry 0 is the duel map and entry 2 the campaign. Problems
// that sit in the map's own fields are made by editing a copy of the spec, the others by editing
// or extending the written text.
TEST(MapSupport, EachProblemComesFromASmallVariant) {
  const auto maps = generatedMaps();
  const std::string duel = writeMapText(maps[0].spec);
  const std::string campaign = writeMapText(maps[2].spec);
  MapSpec oneStart = maps[0].spec;
  oneStart.players = 1;
  MapSpec oldFormat = maps[0].spec;
  oldFormat.iniFormat = 2;
  MapSpec desert = maps[0].spec;
  desert.theater = "DESERT";

  // Engine and tile count come last with defaults, so a case names them just where they decide the
  // outcome.
  struct Case {
    std::string what;
    std::string text;
    MapProblem expected;
    EngineType engine = EngineType::YurisRevenge;
    int tiles = 58;
  };
  // Sections appended to the duel text are read as the map's own changes to the rules, which is
  // how a map can name an unknown object. The tile case uses the unchanged duel text: it passes
  // with 58 tiles and fails with 50, so the theater's count alone makes the difference.
  const std::vector<Case> cases = {
      {"two human houses",
       replaced(campaign, "PlayerControl=no", "PlayerControl=yes"),
       {"TS:MapCampaignRequiresOneHuman", std::nullopt}},
      {"no home location",
       replaced(replaced(campaign, "HomeCell=0", "HomeCell=40"), "AltHomeCell=1", "AltHomeCell=41"),
       {"TXT_SCENARIO_TOO_SMALL", "0"}},
      {"old format", writeMapText(oldFormat), {"TS:MapUnsupportedGame", std::nullopt}},
      {"one start location", writeMapText(oneStart), {"TXT_SCENARIO_TOO_SMALL", "1"}},
      {"a theater of the expansion",
       writeMapText(desert),
       {"TS:MapUnsupportedTheater", "DESERT"},
       EngineType::RedAlert2},
      {"more tiles than the theater", duel, {"TS:MapUnsupportedTileSet", std::nullopt}, EngineType::YurisRevenge, 50},
      {"an unknown crate image", duel + "[General]\r\nCrateImg=KCRATE9\r\n", {"TS:MapUnsupportedOverlay", "KCRATE9"}},
      {"a weapon without a warhead", duel + "[KCannon]\r\nWarhead=none\r\n", {"TS:MapUnsupportedWeapon", "KCannon"}},
      {"an unknown warhead", duel + "[KCannon]\r\nWarhead=KNoSuchWH\r\n", {"TS:MapUnsupportedWarhead", "KNoSuchWH"}},
      {"an unknown base unit", duel + "[General]\r\nBaseUnit=KNOPE\r\n", {"TS:MapUnsupportedTechno", "KNOPE"}},
      {"an unknown disguise terrain",
       duel + "[General]\r\nDefaultMirageDisguises=KTREE01,KBUSH\r\n",
       {"TS:MapUnsupportedTerrain", "KBUSH"}},
      {"an unknown undeploy target", duel + "[KFACT]\r\nUndeploysInto=KGONE\r\n", {"TS:MapUnsupportedTechno", "KGONE"}},
      {"an unknown spawn", duel + "[KTANK]\r\nSpawns=KDRONE\r\n", {"TS:MapUnsupportedTechno", "KDRONE"}},
  };
  for (const auto& c : cases) {
    // The expected problem is wrapped so that both sides are optionals. EXPECT rather than ASSERT
    // lets the remaining cases run after a failure, and the streamed text tells which one failed.
    EXPECT_EQ(checkText(c.text, c.engine, StubTheaters(c.tiles)), std::optional<MapProblem>(c.expected)) << c.what;
  }
  // An overlay id past the overlay list (a map can only add to the list, so
  // the variant is the parsed map with one more overlay id).
  MapFile withOverlay = MapFile::fromString(duel);
  withOverlay.maxOverlayId = 6;
  EXPECT_EQ(MapSupport::check(withOverlay, rules(), EngineType::YurisRevenge, StubTheaters()),
            (MapProblem{"TS:MapUnsupportedOverlay", "6"}));
}

TEST(MapSupport, CampaignLaunchesFindTheHumanThroughThePlayerOrTheLaunch) {
  const std::string campaign = writeMapText(generatedMaps()[2].spec);
  // No house is marked as controlled any more, so the human has to be found by name.
  const std::string noControl = replaced(campaign, "PlayerControl=yes", "PlayerControl=no");
  EXPECT_EQ(checkText(noControl), std::nullopt);  // Player=Avalon names one house
  const std::string noPlayer = replaced(noControl, "Player=Avalon\r\n", "");
  // Without a player the map is still a campaign (NextScenario); the launch names the house.
  EXPECT_EQ(checkText(noPlayer), (MapProblem{"TS:MapCampaignRequiresOneHuman", std::nullopt}));
  // The launch names Corvin, not the Avalon that was removed from the map, so the house can come
  // from the launch options alone.
  EXPECT_EQ(checkText(noPlayer, EngineType::YurisRevenge, StubTheaters(), {.campaign = true, .playerHouse = "Corvin"}),
            std::nullopt);
}

// The order counts: the file system first, then the game's archives and the engine's files, then
// the rules, and the theater info over the finished content.
TEST(MapSupport, TheMountedTheatersGiveTheTileCounts) {
  auto folder = kestrum::gamegen::generateGameFolder();
  MountedContent content;
  content.initVfs(contentProfile("ra2"), kestrum::test::rfsOf(folder));
  content.mountImportedGame({kestrum::test::engineResources()});  // the rules need the engine's own files
  content.loadRules();
  const MountedTheaterInfo theaters(content);
  // The same 58 that StubTheaters answers by default. If the generated theater changes its tile
  // count, the stub has to follow, or the tests above check against a theater that does not exist.
  EXPECT_EQ(theaters.tileCount(TheaterType::Temperate), 58);
  EXPECT_EQ(theaters.tileCount(TheaterType::Desert), std::nullopt);  // not a theater of this engine
  const LoadedMap duel = content.loadMap("kduel.map");
  EXPECT_EQ(MapSupport::check(duel.map, *content.getRules(), EngineType::RedAlert2, theaters), std::nullopt);
  MapSpec desert = generatedMaps()[0].spec;
  desert.theater = "DESERT";
  // Here the missing theater comes from mounted content instead of the stub, and the check must
  // report the same problem.
  EXPECT_EQ(MapSupport::check(MapFile::fromString(writeMapText(desert)), *content.getRules(), EngineType::RedAlert2,
                              theaters),
            (MapProblem{"TS:MapUnsupportedTheater", "DESERT"}));
}
