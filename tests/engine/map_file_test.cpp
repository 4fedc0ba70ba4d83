// MapFile: every parsing step over small crafted maps, the cells that naive
// bounds would misplace (tile column 2W - 1, overlay cells beyond the
// 512 x 512 grid), and the generated maps of the synthetic game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.h"
#include "data/maps/map_file.h"
#include "data/streams/binary_string.h"
#include "gamegen/writers/map_writer.h"

using namespace kestrum;
using namespace kestrum::data;
using kestrum::gamegen::generatedMaps;
using kestrum::gamegen::lcwBlocks;
using kestrum::gamegen::lzoBlocks;
using kestrum::gamegen::packedSectionText;
using kestrum::gamegen::writeMapText;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends one 11-byte tile record: rx, ry, the tile number and a zero word as 16-bit values with
// the low byte first, then sub, z and a zero byte. Masking keeps the two's complement bytes of a
// negative tile number, so -1 goes out as FF FF 00 00.
void putRecord(Bytes& out, int rx, int ry, int tile, int sub = 0, int z = 0) {
  const int fields[] = {rx, ry, tile, 0};
  for (int f : fields) {
    out.push_back(std::uint8_t(f & 0xFF));
    out.push_back(std::uint8_t((f >> 8) & 0xFF));
  }
  out.push_back(std::uint8_t(sub));
  out.push_back(std::uint8_t(z));
  out.push_back(0);
}

// `more` goes in after the pack, so it must begin with its own section header, or its lines would
// join [IsoMapPack5]. Empty records still give a full map, because the parser fills the slots that
// no record claims.
std::string mapText(int w, int h, const Bytes& records, const std::string& more = "") {
  return "[Map]\r\nSize=0,0," + std::to_string(w) + "," + std::to_string(h) + "\r\nTheater=temperate\r\n" +
         packedSectionText("IsoMapPack5", lzoBlocks(records)) + more;
}

MapFile parse(const std::string& text) { return MapFile::fromString(text); }

const MapFile& duel() {
  static const MapFile map = MapFile::fromString(writeMapText(generatedMaps()[0].spec));
  return map;
}

}  // namespace

TEST(MapFile, TilesAreStoredByDiamondAndGapsFilledFlat) {
  // A 4 x 3 map holds 7 x 3 = 21 records. rx = ry = 0 has dy < 0 and is dropped.
  Bytes records;
  // dx = 0 - 0 + 3 = 3 would fit a row, but dy = 0 + 0 - 5 = -5 lies above the first one.
  putRecord(records, 0, 0, 99);
  putRecord(records, 4, 1, 12, 2, 3);  // dx = 6, dy = 0: the last slot of row 0
  putRecord(records, 5, 3, -1, 1, 1);  // a negative tile number becomes 0
  const MapFile map = parse(mapText(4, 3, records));
  ASSERT_EQ(map.tiles.size(), 21u);
  // Slots are numbered (dy / 2) * (2W - 1) + dx. With W = 4 the cell (4, 1) sits at 0 * 7 + 6 = 6,
  // and (5, 3) with dx = 5, dy = 3 at 1 * 7 + 5 = 12.
  const MapTile& kept = map.tiles[6];
  EXPECT_EQ((std::vector<int>{kept.dx, kept.dy, kept.rx, kept.ry, kept.z, kept.tileNum, kept.subTile}),
            (std::vector<int>{6, 0, 4, 1, 3, 12, 2}));
  EXPECT_EQ(map.tileAt(5, 3)->tileNum, 0);
  EXPECT_EQ(map.tileAt(5, 3)->z, 1);
  EXPECT_EQ(map.maxTileNum, 12);
  // Every slot holds the cell its place says, filled or not.
  for (std::size_t i = 0; i < map.tiles.size(); ++i) {
    // One row of slots holds two dy values: dx + dy = 2 rx - 2 is even, so even columns have an
    // even dy and odd columns an odd one. Halving dy therefore gives the row, as dy = 2 and dy = 3
    // both give row 1.
    const MapTile& t = map.tiles[i];
    EXPECT_EQ(t.dx, int(i % 7));
    EXPECT_EQ(t.dy / 2, int(i / 7));
    EXPECT_EQ(t.dx, t.rx - t.ry + 3);
    EXPECT_EQ(t.dy, t.rx + t.ry - 5);
  }
  EXPECT_EQ(map.tiles[0].tileNum, 0);  // the dropped record's slot stays clear
}

TEST(MapFile, ATileRecordInColumnTwoWidthIsDropped) {
  // dx = 2W - 1 passes "dx < 2W" but its index would be the next row's first
  // slot (here: rx = 5, ry = 0 on a 3-wide map lands on slot 5 = row 1, dx 0).
  Bytes records;
  putRecord(records, 3, 1, 7);  // dx = 4, dy = 0: row 0, last slot
  putRecord(records, 5, 0, 9);  // dx = 7 - 2 = 5 = 2W - 1, dy = 1
  const MapFile map = parse(mapText(3, 2, records));
  ASSERT_EQ(map.tiles.size(), 10u);
  for (const auto& t : map.tiles) EXPECT_NE(t.tileNum, 9) << t.rx << "," << t.ry;
  EXPECT_EQ(map.maxTileNum, 7);
  // In the last row such an index would be past the array.
  Bytes last;
  putRecord(last, 6, 1, 9);  // W = 3, H = 2: dx = 5, dy = 3
  EXPECT_EQ(parse(mapText(3, 2, last)).maxTileNum, 0);
}

TEST(MapFile, OverlaysOutsideTheGridHaveNoSlot) {
  // A 300 x 300 map reaches cells with rx or ry >= 512. Overlay index
  // rx + 512 ry of (513, 299) is the slot of (1, 300); beyond the grid an
  // index would point past the 262,144-byte buffers.
  Bytes ids(512 * 512, 255), values(512 * 512, 0);
  // Index 1 + 512 * 300 = 153,601 equals 513 + 512 * 299. Both cells lie on this map: (1, 300) has
  // dx = 0, dy = 0 and (513, 299) has dx = 513, dy = 511. Without a check of rx against 512 the
  // same overlay would be found twice.
  ids[1 + 512 * 300] = 3;
  values[1 + 512 * 300] = 9;
  const std::string text = mapText(
      300, 300, {},
      packedSectionText("OverlayPack", lcwBlocks(ids)) + packedSectionText("OverlayDataPack", lcwBlocks(values)));
  const MapFile map = parse(text);
  // Id 255 stands for no overlay, so the one slot set to 3 is the only entry.
  ASSERT_EQ(map.overlays.size(), 1u);
  EXPECT_EQ((std::vector<int>{map.overlays[0].rx, map.overlays[0].ry, map.overlays[0].id, map.overlays[0].value}),
            (std::vector<int>{1, 300, 3, 9}));
  EXPECT_EQ(map.maxOverlayId, 3);
}

TEST(MapFile, StopsOnWhatMakesAMapUnreadable) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"[Basic]\r\nName=x\r\n", "[Map] section not found"},
      {"[Map]\r\nSize=0,0,4,3\r\nTheater=TEMPERATE\r\n", "[IsoMapPack5] section not found"},
      {"[Map]\r\nSize=0,0,4,3\r\nTheater=Jungle\r\n[IsoMapPack5]\r\n", "Unsupported theater type \"Jungle\""},
      {"[Map]\r\nSize=0,0,4,3\r\nTheater=SNOW\r\n[IsoMapPack5]\r\n1=BAAEAP////8=\r\n",
       "MiniLzo decode failed with code "},
      {"[Map]\r\nSize=0,0,0,3\r\nTheater=SNOW\r\n[IsoMapPack5]\r\n", "Map size 0x3 is out of range"},
  };
  for (const auto& c : cases) {
    try {
      parse(c.text);
      ADD_FAILURE() << "parsed: " << c.text;
    } catch (const MapFormatError& e) {
      // Only the start of the message is compared, as the decoder error goes on with a code that
      // the case leaves open.
      EXPECT_EQ(std::string(e.what()).substr(0, c.error.size()), c.error);
    }
  }
  LogCapture log;
  const MapFile map = parse(mapText(4, 3, {}));
  EXPECT_TRUE(log.contains("[Overlay] section not found. Skipping."));
  EXPECT_TRUE(map.overlays.empty());
}

// A cell number packs both coordinates as ry * 1000 + rx: 53052 gives rx = 52, ry = 53, and 100045
// gives rx = 45, ry = 100. Lines whose key or value is not a whole number (x, 1.5, abc) are
// dropped.
TEST(MapFile, CellNumbersOfWaypointsTerrainAndCellTags) {
  const std::string more =
      "[Waypoints]\r\n3=53052\r\nx=1000\r\n4=1.5\r\n"
      "[Terrain]\r\n100045=KTREE01\r\nabc=KTREE02\r\n"
      "[CellTags]\r\n1000=01000001\r\n";
  // Of the three sections only cell tags change with NewINIFormat. Format 2 uses the factor 128,
  // so 1000 = 7 * 128 + 104 is (104, 7); format 4 uses 1000, giving (0, 1). [Basic] comes last in
  // the text, so the result must not depend on section order.
  for (int format : {2, 4}) {
    const MapFile map = parse(mapText(4, 3, {}, more + "[Basic]\r\nNewINIFormat=" + std::to_string(format) + "\r\n"));
    ASSERT_EQ(map.waypoints.size(), 1u);
    EXPECT_EQ(map.getWaypointLocation(3), (MapCell{52, 53}));
    ASSERT_EQ(map.terrains.size(), 1u);
    EXPECT_EQ((MapCell{map.terrains[0].rx, map.terrains[0].ry}), (MapCell{45, 100}));
    ASSERT_EQ(map.cellTags.size(), 1u);
    EXPECT_EQ((MapCell{map.cellTags[0].rx, map.cellTags[0].ry}), format == 2 ? (MapCell{104, 7}) : (MapCell{0, 1}));
  }
}

// Each section has one full line and, except for [Aircraft], one short line. A short line is
// dropped without stopping the parse; vehicles, infantry and smudges log its text, structures do
// not.
TEST(MapFile, ObjectSectionsKeepTheirColumnsAndSkipShortLines) {
  LogCapture log;
  const MapFile map = parse(mapText(
      4, 3, {},
      "[Structures]\r\n0=Neutral,KPOWR,256,5,6,64,NONE,1,0,1,Guard,3,1,None,None,0\r\n1=Neutral,KPOWR,256,5,6\r\n"
      "[Units]\r\n0=Avalon,KTANK,200,7,8,96,x,01000001,100,-1,1,Hunt,2,0\r\n1=Avalon,KTANK\r\n"
      "[Infantry]\r\n0=Avalon,KRIFLE,256,7,8,2,x,64,None,0,-1,0,Guard,-1,1\r\n1=Avalon\r\n"
      "[Aircraft]\r\n0=Avalon,KHAWK,256,9,9,0,x,None,0,1,Sleep,4,1\r\n"
      "[Smudge]\r\n0=KCRAT01,4,5,0\r\n1=KBURN01,4\r\n"));
  ASSERT_EQ(map.structures.size(), 1u);  // the short line is skipped silently
  EXPECT_FALSE(map.structures[0].tag);
  EXPECT_TRUE(map.structures[0].poweredOn);
  EXPECT_EQ(map.structures[0].mission, "Guard");
  ASSERT_EQ(map.vehicles.size(), 1u);
  EXPECT_EQ(map.vehicles[0].tag, "01000001");
  EXPECT_TRUE(map.vehicles[0].onBridge);
  EXPECT_EQ(map.vehicles[0].mission, "Hunt");
  EXPECT_EQ(map.vehicles[0].rawValues.size(), 14u);
  ASSERT_EQ(map.infantries.size(), 1u);
  EXPECT_EQ(map.infantries[0].subCell, 2);
  EXPECT_TRUE(map.infantries[0].autocreate);
  ASSERT_EQ(map.aircrafts.size(), 1u);
  EXPECT_EQ(map.aircrafts[0].mission, "Sleep");  // the last four columns
  EXPECT_EQ(map.aircrafts[0].group, 4);
  ASSERT_EQ(map.smudges.size(), 1u);
  EXPECT_TRUE(log.contains("Invalid Vehicle entry: \"Avalon,KTANK\""));
  EXPECT_TRUE(log.contains("Invalid Infantry entry: \"Avalon\""));
  EXPECT_TRUE(log.contains("Invalid Smudge entry: \"KBURN01,4\""));
  EXPECT_FALSE(log.contains("KPOWR"));
}

TEST(MapFile, TagsNeedThreeItemsOrANoneTrigger) {
  LogCapture log;
  const MapFile map = parse(mapText(4, 3, {},
                                    "[Tags]\r\nT1=0,First,TR1\r\nT2=First,TR1\r\nT3=Loose,<none>\r\nT4=7,Bad,TR1\r\n"
                                    "T5=2,Comma,TR1,extra\r\n"
                                    "[Triggers]\r\nTR1=Neutral,<none>,One,0,1,1,1,0\r\n"));
  ASSERT_EQ(map.tags.size(), 3u);
  EXPECT_EQ(map.tags[0].triggerId, "TR1");
  EXPECT_EQ(map.tags[1].id, "T3");
  EXPECT_EQ(map.tags[2].triggerId, "TR1,extra");  // everything after the second comma
  EXPECT_EQ(map.tags[2].lifetime, TagLifetime::Persistent);
  EXPECT_TRUE(log.contains("Invalid tag T2=First,TR1. Skipping."));
  EXPECT_TRUE(log.contains("Invalid lifetime value 7 for tag id T4. Skipping."));
  ASSERT_EQ(map.triggers.size(), 1u);
  EXPECT_EQ(map.triggers[0].tagId, "T1");
}

// Four triggers go in and two come out. A gets T1, B hangs on A through A's second column and
// takes the same tag, C has neither a tag nor a trigger that attaches it, and D is too short to
// read.
TEST(MapFile, TriggersAssembleIntoTaggedChains) {
  LogCapture log;
  const MapFile map =
      parse(mapText(4, 3, {},
                    "[Tags]\r\nT1=1,Tag,Root\r\n"
                    "[Triggers]\r\nA=Neutral,B,Root,0,1,1,1,0\r\nB=Neutral,<none>,Child,1,0,0,0,0\r\n"
                    "C=Neutral,<none>,Orphan,0,1,1,1,0\r\nD=Neutral\r\n"
                    "[Events]\r\nA=2,13,0,30,27,2,4,5\r\nB=1,999,0,1\r\nC=x\r\n"
                    "[Actions]\r\nA=2,11,4,TXT,,0,0,0,C,17,0,0,0,0,0,0,-1\r\nB=1,abc,0,0,0,0,0,0,0\r\nC=2,1\r\n"));
  ASSERT_EQ(map.triggers.size(), 2u);
  EXPECT_EQ(map.triggers[0].id, "A");
  // T1 names Root, which is the third column of A and not its key, and still finds it. In the tag
  // test above the match is on the key TR1.
  EXPECT_EQ(map.triggers[0].tagId, "T1");
  EXPECT_EQ(map.triggers[1].tagId, "T1");  // the attached trigger shares its root's tag
  EXPECT_TRUE(map.triggers[1].disabled);
  const auto& events = map.triggers[0].events;
  // The line starts with the event count. The first event takes three items (13, 0, 30); reading
  // one too many or too few would shift the second away from 27, 2, 4, 5.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].type, 27);
  EXPECT_EQ(events[1].params, (std::vector<std::string>{"4", "5"}));  // p0 = 2 takes two parameters
  ASSERT_EQ(map.triggers[0].actions.size(), 2u);
  EXPECT_EQ(map.triggers[0].actions[0].p2, "0");  // empty parameters are "0"
  EXPECT_EQ(map.triggers[0].actions[0].p6, 2);    // waypoint C
  EXPECT_EQ(map.triggers[0].actions[1].p6, -1);
  EXPECT_EQ(map.unknownEventTypes, std::vector<int>{999});
  // C is dropped for want of a tag, yet its unreadable event line and its action line, which
  // promises two actions and ends after one more item, are still reported.
  EXPECT_EQ(map.incompleteEventTriggerIds, std::vector<std::string>{"C"});
  EXPECT_EQ(map.incompleteActionTriggerIds, std::vector<std::string>{"C"});
  EXPECT_TRUE(log.contains("Invalid trigger D=Neutral. Skipping."));
  EXPECT_TRUE(log.contains("Unknown event type 999 for trigger id B. Skipping."));
  EXPECT_TRUE(log.contains("Invalid action type for trigger id \"B\". Skipping."));
  EXPECT_TRUE(log.contains("Trigger C has no associated tag or valid root trigger. Skipping."));
}

// Type 17 reads the last parameter as waypoint letters, where A is 0, C is 2 and AA is 26. Signed
// numbers pass through, and what is neither, such as x1, a lower-case a or nothing, becomes 0.
// Type 106 takes a number only.
TEST(MapFile, ActionLastParameter) {
  struct Case {
    int type;
    std::string p6;
    std::int64_t value;
  };
  const Case cases[] = {{17, "C", 2},  {17, "-1", -1},  {17, "x1", 0},   {17, "", 0}, {17, "AA", 26},
                        {17, "+4", 4}, {106, "-1", -1}, {106, "12", 12}, {17, "a", 0}};
  for (const auto& c : cases) {
    const MapFile map = parse(mapText(4, 3, {},
                                      "[Tags]\r\nT=0,t,A\r\n[Triggers]\r\nA=Neutral,<none>,a,0,1,1,1,0\r\n"
                                      "[Actions]\r\nA=1," +
                                          std::to_string(c.type) + ",0,0,0,0,0,0," + c.p6 + "\r\n"));
    ASSERT_EQ(map.triggers[0].actions.size(), 1u) << c.p6;
    EXPECT_EQ(map.triggers[0].actions[0].p6, c.value) << c.type << " " << c.p6;
  }
  // For type 106 these values stop the whole map instead of becoming 0. No tag points to this
  // trigger, so the check must not depend on the trigger being kept.
  for (std::string bad : {"-2", "", "B"}) {
    EXPECT_THROW(parse(mapText(
                     4, 3, {},
                     "[Triggers]\r\nA=Neutral,<none>,a,0,1,1,1,0\r\n[Actions]\r\nA=1,106,0,0,0,0,0,0," + bad + "\r\n")),
                 MapFormatError)
        << bad;
  }
}

TEST(MapFile, GeneratedMapsParseWithEveryKindOfContent) {
  const auto maps = generatedMaps();
  ASSERT_EQ(maps.size(), 3u);
  for (const auto& generated : maps) {
    LogCapture log;
    const MapFile map = MapFile::fromString(writeMapText(generated.spec));
    // The text after << is evaluated only when the expectation fails, so messages()[0] is not read
    // while the log is empty.
    EXPECT_TRUE(log.records().empty()) << generated.fileName << ": " << log.messages()[0];
    EXPECT_EQ(map.tiles.size(), std::size_t((2 * generated.spec.width - 1) * generated.spec.height));
    EXPECT_EQ(map.maxTileNum, 55) << generated.fileName;
    EXPECT_EQ(map.maxOverlayId, 5) << generated.fileName;
    EXPECT_EQ(map.triggers.size(), 2u);
    EXPECT_EQ(map.isCampaign, generated.spec.campaign);
    const auto preview = map.decodePreviewImage();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->rgb.size(), std::size_t(preview->width * preview->height * 3));
    if (!generated.spec.campaign)
      EXPECT_EQ(map.startingLocations.size(), std::size_t(generated.spec.players)) << generated.fileName;
  }
  const MapFile& map = duel();
  bool hasHeight = false, hasWater = false;
  for (const auto& t : map.tiles) {
    // The |= collects over all tiles; a plain assignment would report only the last one.
    hasHeight |= t.z > 0;
    hasWater |= t.tileNum == 42;
  }
  EXPECT_TRUE(hasHeight && hasWater);
  EXPECT_DOUBLE_EQ(map.lighting.ambient, 0.9);
  EXPECT_TRUE(map.ionLighting.forceTint);
  EXPECT_EQ(map.variables.size(), 2u);
  EXPECT_TRUE(map.variables[1].global);

  const MapFile campaign = MapFile::fromString(writeMapText(maps[2].spec));
  ASSERT_EQ(campaign.houses.size(), 2u);
  EXPECT_TRUE(campaign.getHouse("avalon")->playerControl);
  EXPECT_EQ(campaign.getHouse("Avalon")->allies, std::vector<std::string>{"Avalon"});
  EXPECT_EQ(campaign.getHomeLocation(), campaign.getWaypointLocation(0));
  EXPECT_EQ(campaign.getHomeLocation(true), campaign.getWaypointLocation(1));
  EXPECT_EQ(campaign.basic.nextScenario, "kcamp02.map");
}

// [IsoMapPack5] is present but empty, since a missing one stops the parse. All (2 * 4 - 1) * 3 =
// 21 tiles are therefore filled ones.
TEST(MapFile, StructuredMapsBringTheirArtOverrides) {
  const IniData data = IniData::object(
      "", {IniData::object("Map", {IniData::ofText("Size", "0,0,4,3"), IniData::ofText("Theater", "LUNAR")}),
           IniData::object("IsoMapPack5"),
           IniData::object("ART", {IniData::object("KTANK", {IniData::ofText("Voxel", "yes")})})});
  const MapFile map = MapFile::fromJson(data);
  EXPECT_EQ(map.theaterType, TheaterType::Lunar);
  EXPECT_EQ(map.tiles.size(), 21u);
  ASSERT_TRUE(map.artOverrides);
  EXPECT_TRUE(map.artOverrides->getSection("KTANK")->getBool("Voxel"));
  // [ART] moves into artOverrides and is no longer found among the map's own sections.
  EXPECT_EQ(map.getSection("ART"), nullptr);
  EXPECT_FALSE(MapFile::fromString(mapText(4, 3, {})).artOverrides);
}
