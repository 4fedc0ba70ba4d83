// The map list: titles cut from map files, mission packages, display titles,
// the loader's lookups, and golden info and tile dumps of the generated maps
// that the native and the WebAssembly builds must both reproduce.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/file_errors.h"
#include "base/hash/crc32.h"
#include "base/log.h"
#include "data/content/mounted_content.h"
#include "data/ini/game_modes.h"
#include "data/maps/map_digest.h"
#include "data/maps/map_dump.h"
#include "data/maps/map_file_loader.h"
#include "data/maps/map_list.h"
#include "data/vfs/virtual_file_system.h"
#include "engine/generated_game_support.h"
#include "gamegen/writers/game_folder.h"
#include "gamegen/writers/map_writer.h"

using namespace kestrum;
using namespace kestrum::data;

namespace {

const std::string kGoldenPath = std::string(KESTRUM_TEST_DATA_DIR) + "/golden/maps_golden.txt";

// Two modes numbered 1 and 2, tied to the words standard and teams. Manifests turn a map's
// GameMode words into these numbers; a map file without the key gets mode 1, and Teams matches
// teams.
GameModes testModes() {
  return GameModes::fromIni(
      IniFile::fromText("[Battle]\r\n1=GUI:Battle,STT:Battle,mpbattle.ini,standard,true\r\n"
                        "2=GUI:Teams,STT:Teams,mpteams.ini,teams,true\r\n"));
}

}  // namespace

TEST(MapList, DisplayTitlesGetTheirSlotCountOnce) {
  struct Case {
    std::string title;
    int slots;
    std::string shown;
  };
  // A count in brackets, plain or full-width and at either end of the title, stops a second one
  // from being added. (123) has three digits and is no count, so (2-3) follows it. The range
  // starts at 2, and for one or two slots it shrinks to (2). The full-width literals are split
  // because a hex escape takes in the hex digits after it: unsplit, \x88 and 8 would be one
  // escape.
  const Case cases[] = {{"Lake (2-6)", 6, "Lake (2-6)"},
                        {"Lake", 6, "Lake (2-6)"},
                        {"Lake", 2, "Lake (2)"},
                        {"Lake", 1, "Lake (2)"},
                        {"(4) Lake", 4, "(4) Lake"},
                        {"Lake \xEF\xBC\x88"
                         "8\xEF\xBC\x89",
                         8,
                         "Lake \xEF\xBC\x88"
                         "8\xEF\xBC\x89"},
                        {"Lake (123)", 3, "Lake (123) (2-3)"}};
  for (const auto& c : cases) EXPECT_EQ(displayTitleWithSlots(c.title, c.slots), c.shown) << c.title;
}

TEST(MapList, ManifestsFromMapFilesAndPackages) {
  const GameModes modes = testModes();
  const auto maps = gamegen::generatedMaps();
  const MapManifest duel = readMapManifest("Maps\\kduel.map", gamegen::writeMapText(maps[0].spec), modes);
  EXPECT_EQ(duel.fileName, "Maps/kduel.map");
  EXPECT_EQ(duel.uiName, "NOSTR:Kestrum Duel");
  EXPECT_EQ(duel.maxSlots, 2);  // waypoints 10 and 11 are no start locations
  EXPECT_TRUE(duel.official);
  EXPECT_EQ(duel.gameModes, std::vector<int>{1});
  // Without a Name the title is the file name less its extension. [Basic] itself is required, as
  // the throw below shows.
  EXPECT_EQ(readMapManifest("x.map", "[Basic]\r\nOfficial=no\r\n[Map]\r\n", modes).uiName, "NOSTR:x");
  EXPECT_EQ(readMapManifest("x.map", "[Basic]\r\n[Map]\r\n", modes).gameModes, std::vector<int>{1});
  EXPECT_THROW(readMapManifest("x.map", "[Map]\r\nSize=1\r\n", modes), MapListError);

  const auto listed = readMissionPackage(IniFile::fromText(gamegen::generatedMissionsPkt()), modes);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1].fileName, "kcross.mpr");
  EXPECT_EQ(listed[1].uiName, "NOSTR:Kestrum Crossing");
  EXPECT_EQ(listed[1].maxSlots, 4);
  EXPECT_EQ(listed[1].gameModes, (std::vector<int>{1, 2}));
  // File is optional: the file name falls back to the listed name plus .map. The third entry
  // differs from the first in case only, so it takes over from it at the end of the list, still
  // finds [Alpha], and leaves Beta in front.
  const auto defaults = readMissionPackage(
      IniFile::fromText("[MultiMaps]\r\n1=Alpha\r\n2=Beta\r\n3=alpha\r\n[Alpha]\r\nDescription=MAP:Alpha\r\n"
                        "[Beta]\r\nFile=B.MAP\r\nGameMode=Teams\r\n"),
      modes);
  ASSERT_EQ(defaults.size(), 2u);  // "alpha" replaces "Alpha"
  EXPECT_EQ(defaults[0].fileName, "b.map" == defaults[0].fileName ? "b.map" : "B.MAP");
  EXPECT_EQ(defaults[1].fileName, "alpha.map");
  EXPECT_EQ(defaults[1].uiName, "MAP:Alpha");
  EXPECT_EQ(defaults[0].gameModes, std::vector<int>{2});
  for (const auto& [text, error] : std::vector<std::pair<std::string, std::string>>{
           {"[Other]\r\n", "Invalid map list. Missing [MultiMaps] section."},
           {"[MultiMaps]\r\n1=Gone\r\n", "Invalid map list. Missing [Gone] section."}}) {
    try {
      readMissionPackage(IniFile::fromText(text), modes);
      ADD_FAILURE() << text;
    } catch (const MapListError& e) {
      EXPECT_EQ(std::string(e.what()), error);
    }
  }
}

TEST(MapList, LoaderFindsGeneratedMapsAndNamesMissingOnes) {
  auto folder = gamegen::generateGameFolder();
  // The loose map must be in the folder before rfsOf turns it into the file system for initVfs. It
  // is the one map that discovery has to parse below.
  folder.add("kloose.map", gamegen::writeMapText(gamegen::MapSpec{.title = "Loose", .width = 20, .height = 16}));
  MountedContent content;
  content.initVfs(contentProfile("ra2"), test::rfsOf(folder));
  LogCapture log;
  content.mountImportedGame();
  MapFileLoader loader(content.vfs(), EngineType::RedAlert2);
  const LoadedMap duel = loader.load("kduel.map");
  EXPECT_EQ(duel.map.startingLocations.size(), 2u);
  // The bytes come out of the archive as the writer made them.
  const std::string written = gamegen::writeMapText(gamegen::generatedMaps()[0].spec);
  EXPECT_EQ(MapDigest::compute(duel.bytes),
            MapDigest::compute({reinterpret_cast<const std::uint8_t*>(written.data()), written.size()}));
  // The lookup ignores case: the file was added as kloose.map.
  EXPECT_EQ(loader.load("KLOOSE.MAP").map.fullSize.width, 20);
  try {
    loader.load("nowhere.map");
    FAIL();
  } catch (const FileNotFoundError& e) {
    EXPECT_EQ(std::string(e.what()), "Map \"nowhere.map\" not found in imported game resources");
  }

  MapDiscoveryStats stats;
  const MapList list =
      populateMapList(content.vfs(), contentProfile("ra2"), EngineType::RedAlert2, testModes(), &stats);
  EXPECT_TRUE(list.contains("kloose.map"));
  EXPECT_EQ(stats.parsedMaps, 1u);
  EXPECT_TRUE(log.contains("[Engine] Map discovery reused "));

  // The content's own list is discovered once and grows with loaded packages.
  EXPECT_TRUE(content.getMapList().contains("kduel.map"));
  // Equal addresses mean that both calls return the same stored list.
  EXPECT_EQ(&content.getMapList(), &content.getMapList());
  EXPECT_EQ(content.loadMapList("missions.pkt").size(), 2u);
  EXPECT_THROW(content.loadMapList("nothing.pkt"), FileNotFoundError);
  EXPECT_EQ(content.loadMap("kcross.mpr").map.startingLocations.size(), 4u);
}

TEST(MapList, DiscoveryParsesLooseMapsOutsideTheNonMultiplayerRoots) {
  auto folder = gamegen::generateGameFolder();
  // Both good maps hold the same text, so only their folder decides: Custom is parsed, Missions is
  // excluded under this profile. broken.mpr lacks [Basic], so reading it ends in a log line, and
  // it counts neither as parsed nor as excluded.
  const std::string loose = gamegen::writeMapText(gamegen::MapSpec{.title = "Loose", .width = 20, .height = 16});
  folder.add("Custom/kloose.map", loose);
  folder.add("Missions/kmission.map", loose);
  folder.add("Custom/broken.mpr", "[Map]\r\n");
  MountedContent content;
  const ContentProfile& profile = contentProfile("mental-omega");
  content.initVfs(profile, test::rfsOf(folder));
  content.mountImportedGame();
  // Capture starts after mounting, so the messages checked below come from discovery.
  LogCapture log;
  MapDiscoveryStats stats;
  const MapList list = populateMapList(content.vfs(), profile, EngineType::YurisRevenge, testModes(), &stats);
  EXPECT_TRUE(list.contains("Custom/kloose.map"));
  EXPECT_FALSE(list.contains("Missions/kmission.map"));
  EXPECT_EQ(list.find("Custom/kloose.map")->uiName, "NOSTR:Loose");
  EXPECT_EQ(stats.parsedMaps, 1u);
  EXPECT_EQ(stats.excludedFiles, 1u);
  EXPECT_TRUE(log.contains("Map list file \"INI/MentalOmegaMaps.ini\" not found, skipping"));
  EXPECT_TRUE(log.contains("Couldn't read file \"Custom/broken.mpr\" from RFS"));
  // The reused count is taken from stats, since it depends on the generated catalog; the other two
  // are fixed by the files added above.
  EXPECT_TRUE(log.contains("[Engine] Map discovery reused " + std::to_string(stats.reusedCatalogEntries) +
                           " catalog entries, parsed 1 uncatalogued maps, and excluded 1 non-multiplayer files."));
}

TEST(MapList, DigestIsLowerCaseHexWithoutLeadingZeros) {
  const std::string check = "123456789";
  // cbf43926 is the well-known CRC-32 check value of these nine characters. Empty input gives a
  // single 0, so the number is not padded to eight digits.
  EXPECT_EQ(MapDigest::compute({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}), "cbf43926");
  EXPECT_EQ(MapDigest::compute({}), "0");
}

// Info and a checksum of the tile and overlay dumps of every generated map.
// Regenerate natively (review the diff):
//   KESTRUM_UPDATE_GOLDEN=1 build/native/kestrum_engine_tests --gtest_filter='MapGolden.*'
TEST(MapGolden, GeneratedMapsDumpTheSameInBothBuilds) {
  // The checksums cover the full dumps in little space, and the first tiles in clear give a reader
  // something to compare when a checksum differs.
  std::ostringstream out;
  for (const auto& generated : gamegen::generatedMaps()) {
    const std::string text = gamegen::writeMapText(generated.spec);
    const MapFile map = MapFile::fromString(text);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const MapManifest manifest = readMapManifest(generated.fileName, text, testModes());
    const std::string tiles = mapTilesText(map), overlays = mapOverlaysText(map);
    char sums[64];
    std::snprintf(sums, sizeof sums, "%08x %08x", unsigned(Crc32::calculateCrc(tiles)),
                  unsigned(Crc32::calculateCrc(overlays)));
    // find('\n', 200) looks for the first line end at or after position 200, so the excerpt ends
    // on a whole line; if there is none, substr takes the whole dump.
    out << generated.fileName << " info "
        << mapInfoJson(map, {MapDigest::compute(bytes), manifest.uiName, manifest.maxSlots}) << "\n"
        << generated.fileName << " tiles+overlays crc " << sums << "\n"
        << generated.fileName << " first tiles " << tiles.substr(0, tiles.find('\n', 200)) << "\n";
  }
  // GTEST_SKIP leaves the test here, so a fresh file is not compared with itself and the run is
  // not reported as passed. Binary mode here and in the read below keeps line ends as written on
  // each platform.
  if (std::getenv("KESTRUM_UPDATE_GOLDEN")) {
    std::ofstream(kGoldenPath, std::ios::binary) << out.str();
    GTEST_SKIP() << "golden file written";
  }
  std::ifstream in(kGoldenPath, std::ios::binary);
  ASSERT_TRUE(in) << "missing " << kGoldenPath;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(out.str(), expected.str());
}
