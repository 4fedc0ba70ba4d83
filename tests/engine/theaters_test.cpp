// Theaters, tile sets and TMP tiles: the generator's tiles read back, damaged
// TMP files, the tile-set catalogue, smoothing, palettes and the theater calls
// of a mounted generated game.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/log.h"
#include "data/content/mounted_content.h"
#include "data/ini/ini_file.h"
#include "data/mix/mem_archive.h"
#include "data/theaters/terrain_smoothing.h"
#include "data/theaters/terrain_type.h"
#include "data/theaters/theater.h"
#include "data/theaters/tmp_file.h"
#include "data/theaters/tmp_rgba.h"
#include "data/vfs/real_file_system.h"
#include "engine/generated_game_support.h"
#include "gamegen/writers/game_folder.h"
#include "gamegen/writers/theater_assets.h"
#include "gamegen/writers/tmp_writer.h"

using namespace kestrum;
using namespace kestrum::data;
using kestrum::test::engineResources;
using kestrum::test::rfsOf;
using namespace kestrum::data::theaters;
using namespace kestrum::gamegen;

namespace {

// Keeps the warnings in the order they were logged and drops the other levels, so a test can
// demand that nothing was warned about without forbidding other messages.
std::vector<std::string> warnings(const LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& r : log.records())
    if (r.level == LogLevel::Warning) out.push_back(r.message);
  return out;
}

// Overwrites four bytes in little-endian order. The value is made unsigned before the shifts, so a
// negative number goes in as two's complement: -60 becomes C4 FF FF FF. The vector isn't grown, so
// the four bytes at `at` must already exist.
void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

const MixWriterEntry* findEntry(const std::vector<MixWriterEntry>& entries, std::string_view name) {
  for (const auto& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

// The generator's TMP files as a collection over an in-memory archive.
struct TileFiles {
  // Takes the entries by value so that their bytes can be moved into the archive. The archive is
  // filled before it is mounted, because a mounted archive's files are fixed. The collection then
  // gets the address of this object's own file system, so the object has to stay where it was
  // built.
  explicit TileFiles(std::vector<MixWriterEntry> entries)
      : tmp([](VirtualFile file) { return std::make_shared<TmpFile>(file); }) {
    auto archive = std::make_shared<MemArchive>();
    for (auto& e : entries) archive->addFile(VirtualFile::fromBytes(std::move(e.bytes), e.name));
    vfs.addArchive(archive, "tiles.mix");
    tmp.setVfs(&vfs);
  }
  // Declared before tmp, so it is built first and destroyed last, and the pointer given to tmp
  // stays valid for as long as tmp exists.
  VirtualFileSystem vfs;
  LazyResourceCollection<TmpFile> tmp;
};

IniFile iniOf(const std::string& text) { return IniFile::fromText(text); }

// The values are set numbers that match the order in which smoothingSets adds its sets, and -1
// stands for no set. The bridge keys from BridgeTopLeft1 on are different: they count the tiles
// within set 8 from 1, so BridgeTopLeft1=1 is that set's tile 0.
const std::string kGeneral =
    "[General]\nRoughTile=1\nClearToRoughLat=2\nGreenTile=3\nClearToGreenLat=4\nSandTile=-1\nPaveTile=-1\n"
    "ClearToSandLat=-1\nClearToPaveLat=-1\nRampBase=5\nRampSmooth=6\nShorePieces=7\nWaterBridge=-1\n"
    "BridgeSet=8\nWoodBridgeSet=-1\nCliffSet=-1\nWaterCliffs=-1\nDestroyableCliffs=-1\n"
    "BridgeTopLeft1=1\nBridgeBottomRight1=2\nBridgeTopRight1=3\nBridgeBottomLeft1=4\nBridgeMiddle1=5\nBridgeMiddle2="
    "6\n";

// Writes one section with its number padded to four digits, so 3 gives [TileSet0003]. The text
// ends in a newline, which lets callers join sections by plain concatenation.
std::string setText(int n, std::string_view name, std::string_view file, int tiles) {
  // Large enough for any int: ten fixed characters, at most eleven for the number, and the
  // terminator make 22.
  char header[32];
  std::snprintf(header, sizeof header, "[TileSet%04d]\n", n);
  return std::string(header) + "SetName=" + std::string(name) + "\nFileName=" + std::string(file) +
         "\nTilesInSet=" + std::to_string(tiles) + "\n";
}

// Sets: 0 clear(1), 1 rough LAT(1), 2 clear-to-rough(16), 3 green LAT(1),
// 4 clear-to-green(16), 5 ramps(4), 6 ramp smoothing(12), 7 shore(1), 8 high bridge(6).
TileSets smoothingSets() {
  // The tile counts fix the global tile numbers: clear is 0, rough 1, clear-to-rough 2 to 17,
  // green 18, clear-to-green 19 to 34, ramps 35 to 38, ramp smoothing 39 to 50, shore 51 and the
  // bridge 52 to 57. Changing one count moves all later sets.
  std::string ini = kGeneral + setText(0, "Clear", "clear", 1) + setText(1, "Rough", "rough", 1) +
                    setText(2, "CRough", "crough", 16) + setText(3, "Green", "green", 1) +
                    setText(4, "CGreen", "cgreen", 16) + setText(5, "Ramps", "ramp", 4) +
                    setText(6, "RampSm", "rampsm", 12) + setText(7, "Shore", "shore", 1) +
                    setText(8, "High Bridge", "hb", 6);
  return TileSets(iniOf(ini));
}

// A random source that gives the lowest value allowed, so a tile with variants yields its main
// file on each call.
RandomSource first() {
  return [](std::int32_t min, std::int32_t) { return min; };
}

}  // namespace

// --- TMP files ---------------------------------------------------------------

TEST(TmpFile, ReadsBackEveryGeneratedTile) {
  // Counted across all files, so the checks inside the conditions below can't pass merely by never
  // running.
  std::size_t withExtra = 0, withZ = 0, empty = 0;
  for (const auto& e : isotempEntries()) {
    // A new capture for each file ties a warning to its name. It has to exist before the TmpFile,
    // whose constructor does the reading.
    LogCapture log;
    const TmpFile tmp(e.bytes, e.name);
    EXPECT_TRUE(warnings(log).empty()) << e.name;
    ASSERT_GT(tmp.width() * tmp.height(), 0) << e.name;
    ASSERT_EQ(tmp.images().size(), static_cast<std::size_t>(tmp.width() * tmp.height())) << e.name;
    EXPECT_EQ(tmp.blockWidth(), 60);
    for (const auto& image : tmp.images()) {
      // A cell without a record still takes its place in images, which keeps the count at width
      // times height, but it has no pixels to check.
      if (!image.hasRecord) {
        ++empty;
        continue;
      }
      // The diamond covers half of its 60 by 30 block: 60 * 30 / 2 = 900 pixels of one byte each.
      EXPECT_EQ(image.tileData.size(), 900u) << e.name;
      if (image.hasExtraData()) {
        ++withExtra;
        EXPECT_EQ(image.extraData.size(), static_cast<std::size_t>(image.extraWidth * image.extraHeight));
      }
      if (image.hasZData()) {
        ++withZ;
        EXPECT_EQ(image.zData.size(), 900u);
        // Extra z-data needs both z-data and an extra image. It then has one byte for each pixel
        // of that image.
        EXPECT_EQ(image.extraZData.size(), image.hasExtraData() ? image.extraData.size() : 0u) << e.name;
      }
    }
  }
  EXPECT_GT(withExtra, 0u);
  EXPECT_GT(withZ, 0u);
  EXPECT_EQ(empty, 1u);  // cell (1,1) of cliff04
}

TEST(TmpFile, RoundTripsEveryRecordField) {
  TmpWriterTemplate tmp{2, 1, 60, 30, {}};
  // The first cell fills each optional part with its own values and the second leaves them out, so
  // data that leaks from one cell into the other would show.
  auto a = makeDiamondCell(60, 30, 7, 9);
  a.x = -30, a.y = 15, a.height = 3, a.terrainType = 15, a.rampType = 2;
  // Radar bytes are read back on a scale from 0 to 1: 255 gives 1.0 and 51 gives 51 / 255 = 0.2.
  // Index 0 is red and index 2 is blue.
  a.radarLeft[0] = 255, a.radarRight[2] = 51;
  a.zData.assign(900, 4);
  a.extraX = 5, a.extraY = -20, a.extraWidth = -4, a.extraHeight = 3;  // a negative size counts by its absolute value
  // Twelve bytes, from |-4| * 3. The z-data of the extra image needs the same number.
  a.extraData.assign(12, 200);
  a.extraZData.assign(12, 1);
  auto b = makeDiamondCell(60, 30, 8, 9);
  b.damaged = true;
  tmp.cells = {a, b};
  const TmpFile read(writeTmp(tmp), "two.tem");
  ASSERT_EQ(read.images().size(), 2u);
  const TmpImage& ra = *read.getTile(0, 0);
  EXPECT_EQ(std::tie(ra.x, ra.y, ra.height, ra.terrainType, ra.rampType), std::make_tuple(-30, 15, 3, 15, 2));
  EXPECT_EQ(std::tie(ra.extraX, ra.extraY, ra.extraWidth, ra.extraHeight), std::make_tuple(5, -20, -4, 3));
  EXPECT_EQ(ra.tileData, a.tileData);
  EXPECT_EQ(ra.zData, a.zData);
  EXPECT_EQ(ra.extraData, a.extraData);
  EXPECT_EQ(ra.extraZData, a.extraZData);
  EXPECT_DOUBLE_EQ(ra.radarLeft.r, 1.0);
  EXPECT_DOUBLE_EQ(ra.radarRight.b, 0.2);
  const TmpImage& rb = *read.getTile(1, 0);
  EXPECT_TRUE(rb.hasDamagedData());
  EXPECT_FALSE(rb.hasZData());
  EXPECT_FALSE(rb.hasExtraData());
  EXPECT_EQ(rb.tileData, b.tileData);
  // The template has columns 0 and 1 and a single row. A position outside gives null and doesn't
  // wrap round to a cell of another row.
  EXPECT_EQ(read.getTile(2, 0), nullptr);
  EXPECT_EQ(read.getTile(0, 1), nullptr);
  EXPECT_EQ(read.getTile(-1, 0), nullptr);
}

TEST(TmpFile, DamagedSizesAndOffsetsGiveEmptyCellsNeverAReadPastTheEnd) {
  TmpWriterTemplate good{2, 1, 60, 30, {makeDiamondCell(60, 30, 3, 4), makeDiamondCell(60, 30, 5, 6)}};
  // The extra image on the second cell lets each case check two things at once, the cell's pixels
  // and its extra data.
  good.cells[1].extraWidth = 10, good.cells[1].extraHeight = 10;
  good.cells[1].extraData.assign(100, 9);
  const auto bytes = writeTmp(good);
  const std::size_t second = 16 + 4;                   // the second cell's offset in the table
  // The sum is 16 bytes of header, two 4-byte offsets, and the first cell's 52-byte record with
  // its 900 pixels, 976 in all. It holds as long as the first cell has no z-data and no extra
  // image.
  const std::size_t secondRecord = 16 + 8 + 52 + 900;  // where the writer put it
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::size_t images;  // entries expected
    bool secondHasPixels;
    // Whether at least one warning is expected. A cell count of zero or less gives an empty file
    // without one.
    bool warns = true;
  };
  // Bytes 0 to 15 hold the template's width and height, then the block's. Record bytes 28 and 32
  // hold the two sides of the extra image. Where the header is intact and only a cell is bad, both
  // entries remain and the bad one is left empty, even if some of its pixels are there. With -2
  // and -1 as sides the product is 2, so the file reads as before.
  const Case cases[] = {
      {"cell offset past the end", [&](auto& b) { put32(b, second, 0x7ffffff0); }, 2, false},
      {"record cut by the end", [&](auto& b) { b.resize(secondRecord + 20); }, 2, false},
      {"pixels cut by the end", [&](auto& b) { b.resize(secondRecord + 52 + 100); }, 2, false},
      {"huge extra image",
       [&](auto& b) { put32(b, secondRecord + 28, 0x40000000), put32(b, secondRecord + 32, 0x40000000); }, 2, false},
      {"negative huge extra image", [&](auto& b) { put32(b, secondRecord + 28, -0x40000000); }, 2, false},
      {"huge block size", [&](auto& b) { put32(b, 8, 0x10000), put32(b, 12, 0x10000); }, 2, false},
      {"negative block size", [&](auto& b) { put32(b, 8, -60); }, 2, false},
      {"cell table larger than the file", [&](auto& b) { put32(b, 0, 100000), put32(b, 4, 100000); }, 0, false},
      {"width times height overflows", [&](auto& b) { put32(b, 0, 0x7fffffff), put32(b, 4, 0x7fffffff); }, 0, false},
      {"no cells", [&](auto& b) { put32(b, 0, 0); }, 0, false, false},
      {"negative height", [&](auto& b) { put32(b, 4, -2); }, 0, false, false},
      {"both sides negative: the product counts", [&](auto& b) { put32(b, 0, -2), put32(b, 4, -1); }, 2, true, false},
      {"header cut", [&](auto& b) { b.resize(10); }, 0, false},
  };
  for (const auto& c : cases) {
    // Each case damages its own copy, so the damage of one row doesn't carry over to the next.
    auto damaged = bytes;
    c.damage(damaged);
    LogCapture log;
    const TmpFile tmp(damaged, "bad.tem");
    ASSERT_EQ(tmp.images().size(), c.images) << c.name;
    // The second entry exists just in the cases that expect two, and the ASSERT above has made
    // sure of the size before it is indexed.
    if (c.images == 2) {
      EXPECT_EQ(tmp.images()[1].tileData.empty(), !c.secondHasPixels) << c.name;
      EXPECT_EQ(tmp.images()[1].extraData.empty(), !c.secondHasPixels) << c.name;
    }
    EXPECT_EQ(!warnings(log).empty(), c.warns) << c.name;
  }
}

TEST(TmpDrawing, LaysOutCellsByHeightAndRefusesRunawayPositions) {
  TmpWriterTemplate tmp{2, 1, 60, 30, {makeDiamondCell(60, 30, 5, 6), makeDiamondCell(60, 30, 7, 8)}};
  tmp.cells[1].x = 30, tmp.cells[1].y = 15, tmp.cells[1].height = 2;  // raised by 30 pixels
  // 768 bytes are 256 colours of three bytes. They can all be alike, since the checks below look
  // at alpha and not at colour.
  const images::Palette palette = images::Palette::fromBytes(std::vector<std::uint8_t>(768, 20));
  const auto image = templateToRgba(TmpFile(writeTmp(tmp), "two.tem"), palette);
  // The second cell starts at y = 15 - 30 = -15 and ends at x = 30 + 60 = 90. Together with the
  // first cell the picture runs from 0 to 90 across and from -15 to 30 down, which is 90 by 45,
  // and template row 0 is picture row 15.
  EXPECT_EQ(std::make_pair(image.width, image.height), std::make_pair(90, 45));
  // Pixels are four bytes in rows of 90, with alpha last: (60, 0) is byte 60 * 4 + 3 = 243. The 90
  // is the width checked just above and has to change with it.
  const auto alpha = [&](int x, int y) { return image.pixels[(static_cast<std::size_t>(y) * 90 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0) << "outside every diamond";
  EXPECT_EQ(alpha(60, 0), 255) << "the raised cell's top corner";
  EXPECT_EQ(alpha(30, 30), 255) << "the first cell's middle";

  // Puts the cells at opposite ends of the int range, so the distance between them doesn't fit in
  // 32 bits. Drawing has to refuse before it asks for a picture of that size.
  tmp.cells[0].x = INT32_MIN, tmp.cells[1].x = INT32_MAX - 60;
  tmp.cells[0].y = INT32_MIN, tmp.cells[1].y = INT32_MAX - 30;
  try {
    templateToRgba(TmpFile(writeTmp(tmp), "far.tem"), palette);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    // Finding the text at position 0 makes this a check of the beginning alone; the sizes that
    // follow are left open.
    EXPECT_EQ(std::string(e.what()).rfind("Template too large to draw (", 0), 0u) << e.what();
  }
}

TEST(TerrainType, GivesLandTypesAndRefusesUnknownValues) {
  // Several terrain values share a land type, such as 0 and 13 for Clear or 5 and 15 for Cliff, so
  // the table can't be turned round to get a terrain from a land type.
  const std::pair<int, LandType> table[] = {{0, LandType::Clear},  {5, LandType::Cliff},  {6, LandType::Railroad},
                                            {7, LandType::Rock},   {8, LandType::Rock},   {9, LandType::Water},
                                            {10, LandType::Beach}, {11, LandType::Road},  {12, LandType::Road},
                                            {13, LandType::Clear}, {14, LandType::Rough}, {15, LandType::Cliff}};
  for (const auto& [terrain, land] : table) EXPECT_EQ(landTypeOfTerrain(terrain), land) << terrain;
  // The gaps within the range, 1 and 4, are refused just like the values beyond it. Neither list
  // covers 2 and 3.
  for (int unknown : {1, 4, 16, 255}) {
    try {
      landTypeOfTerrain(unknown);
      ADD_FAILURE() << unknown;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), "Unknown terrain type " + std::to_string(unknown));
    }
  }
}

// --- tile sets -----------------------------------------------------------------

TEST(TileSets, StopAtTheFirstMissingSetAndNumberTilesGlobally) {
  std::string ini = "[General]\n";
  // Set n has n + 1 tiles, so the five sets take the tile numbers 0, 1 to 2, 3 to 5, 6 to 9 and 10
  // to 14.
  for (int n = 0; n < 5; ++n) ini += setText(n, "Set" + std::to_string(n), "s" + std::to_string(n), n + 1);
  // Number 5 is left out, so the reading stops before this set. Its 9 tiles would otherwise raise
  // the total from 15 to 24.
  ini += setText(6, "After the gap", "gap", 9);
  const TileSets sets(iniOf(ini));
  ASSERT_EQ(sets.sets().size(), 5u);
  EXPECT_EQ(sets.readMaxTileNum(), 15);
  // The static form works from the INI alone and has to agree with the catalogue built from it.
  EXPECT_EQ(TileSets::readMaxTileNum(iniOf(ini)), 15);
  EXPECT_EQ(sets.orderedEntries().size(), 15u);
  EXPECT_EQ(sets.getTileNumFromSet(3, 2), 1 + 2 + 3 + 2);
  // The way back: set 3 starts at tile 6, so tile 8 is its index 2.
  EXPECT_EQ(sets.getSetNum(8), 3);
  EXPECT_EQ(sets.getTile(8)->index, 2);
  EXPECT_EQ(sets.getSetNum(14), 4);
  // An unknown set gives -1, whereas a tile number past the end throws, as shown below.
  EXPECT_EQ(sets.getTileNumFromSet(5, 0), -1);
  // Neither key is in the empty [General] section, so these are the defaults, which differ from
  // key to key.
  EXPECT_EQ(sets.getGeneralValue("Medians"), 71);
  EXPECT_EQ(sets.getGeneralValue("RampBase"), 0);
  try {
    sets.getSetNum(15);
    ADD_FAILURE();
  } catch (const TileSetsError& e) {
    EXPECT_STREQ(e.what(), "Invalid tileNum 15");
  }
  try {
    TileSets(iniOf(setText(0, "Clear", "clear", 1)));
    ADD_FAILURE();
  } catch (const TileSetsError& e) {
    EXPECT_STREQ(e.what(), "Missing [General] section in theater ini");
  }
}

TEST(TileSets, FindMainFilesAndVariantsButNeverVariantsOfBridges) {
  const auto tile = writeTmp({1, 1, 60, 30, {makeDiamondCell(60, 30, 1, 2)}});
  std::vector<MixWriterEntry> files;
  // The gaps matter: clear01 has variants a, b and d but no c, and there is no clear02 at all.
  for (const char* name : {"bridge01.tem", "bridge01a.tem", "bridge02.tem", "bridge03.tem", "clear01.tem",
                           "clear01a.tem", "clear01b.tem", "clear01d.tem", "clear03.tem"})
    files.push_back({name, std::nullopt, tile});
  TileFiles tiles(std::move(files));
  TileSets sets(iniOf("[General]\n" + setText(0, "Bridges", "bridge", 3) + setText(1, "Clear", "clear", 3)));
  sets.loadTileData(tiles.tmp, ".tem");
  // Tiles 0 to 2 are the bridges, where bridge01a is not taken. Tile 3 is clear01 with a and b;
  // the search ends at the missing c, so d isn't found. Tile 4 is the absent clear02, and tile 5
  // is clear03.
  const std::pair<int, std::size_t> fileCounts[] = {{0, 1}, {1, 1}, {2, 1}, {3, 3}, {4, 0}, {5, 1}};
  for (const auto& [tileNum, count] : fileCounts) EXPECT_EQ(sets.getTile(tileNum)->files.size(), count) << tileNum;

  // An entry without files keeps its number; asking it for an image names the sub-tile.
  try {
    sets.getTileImage(4, 0, first());
    ADD_FAILURE();
  } catch (const TileSetsError& e) {
    EXPECT_STREQ(e.what(), "SubTile 0 not found");
  }
  try {
    // The two sets hold tiles 0 to 5, so 6 isn't in the catalogue and gets a different message
    // from a tile that merely has no files.
    sets.getTileImage(6, 0, first());
    ADD_FAILURE();
  } catch (const TileSetsError& e) {
    EXPECT_STREQ(e.what(), "TileNum 6 not found");
  }
  // clear01 has a single cell, so sub-tile 1 doesn't exist although the tile has files.
  EXPECT_THROW(sets.getTileImage(3, 1, first()), TileSetsError);

  TileSets otherSpelling(iniOf("[General]\n" + setText(0, "bridges", "bridge", 1)));
  otherSpelling.loadTileData(tiles.tmp, ".tem");
  EXPECT_EQ(otherSpelling.getTile(0)->files.size(), 2u) << "only the set named exactly \"Bridges\" has no variants";

  LogCapture log;
  TileSets outside(iniOf("[General]\n" + setText(0, "Escape", "../clear", 2)));
  outside.loadTileData(tiles.tmp, ".tem");
  EXPECT_TRUE(outside.getTile(1)->files.empty());
  // The set has two tiles but warns once, for its file name and not for each tile.
  EXPECT_EQ(warnings(log).size(), 1u);
}

TEST(TileSets, PickVariantsWithTheCallersRandomSource) {
  std::vector<MixWriterEntry> files;
  // Makes clear01, clear01a and clear01b. Their fill values 10, 11 and 12 tell later which file
  // was picked.
  for (std::uint8_t k = 0; k < 3; ++k)
    files.push_back({std::string("clear01") + (k ? std::string(1, static_cast<char>('a' + k - 1)) : "") + ".tem",
                     std::nullopt,
                     writeTmp({1, 1, 60, 30, {makeDiamondCell(60, 30, static_cast<std::uint8_t>(10 + k), 2)}})});
  TileFiles tiles(std::move(files));
  TileSets sets(iniOf("[General]\n" + setText(0, "Clear", "clear", 1)));
  sets.loadTileData(tiles.tmp, ".tem");
  std::vector<std::pair<std::int32_t, std::int32_t>> asked;
  for (std::int32_t pick = 0; pick < 3; ++pick) {
    const auto& image = sets.getTileImage(0, 0, [&](std::int32_t min, std::int32_t max) {
      asked.emplace_back(min, max);
      return pick;
    });
    // The pixel halfway through the 900 carries the fill value, so pick 2 must give 12, from
    // clear01b.
    EXPECT_EQ(image.tileData[450], 10 + pick);
  }
  // One question for each image, with both ends included: three files give 0 to 2. A second
  // question would shift the caller's random sequence.
  EXPECT_EQ(asked, (std::vector<std::pair<std::int32_t, std::int32_t>>(3, {0, 2})));
}

TEST(TileSets, ReadAnimationsFromSectionsAfterTheSets) {
  // An animation section is matched to a set by its SetName. [Early] has a matching set but stands
  // before the sets, while [Falls] comes after them.
  const std::string ini = "[Early]\nTile01Anim=EARLY\n[General]\n" + setText(0, "Falls", "wf", 2) +
                          setText(1, "Early", "early", 1) +
                          "[Falls]\nTile01Anim=WTRFALL\nTile01AttachesTo=1\nTile01XOffset=-3\nTile01YOffset=-15\n";
  LogCapture log;
  const TileSets sets(iniOf(ini));
  // Tile01 counts from 1, so it belongs to the first tile of Falls, which is tile 0.
  const auto& anim = sets.getTile(0)->animation;
  ASSERT_TRUE(anim.has_value());
  EXPECT_EQ(anim->name, "WTRFALL");
  EXPECT_EQ(std::tie(anim->subTile, anim->offsetX, anim->offsetY), std::make_tuple(1, -3, -15));
  EXPECT_FALSE(sets.getTile(1)->animation.has_value());
  EXPECT_FALSE(sets.getTile(2)->animation.has_value()) << "a section before the sets is no animation";
  // Falls has two tiles and its section describes one, which gives the warning. The set Early has
  // no section after the sets and causes none.
  EXPECT_EQ(warnings(log), std::vector<std::string>{"Missing anim \"Tile02Anim\" for tileset Falls"});
}

TEST(TileSets, TellLatClatCliffsAndConnections) {
  // The LAT, CLAT and connection calls take set numbers, while isCliffTile takes a global tile
  // number.
  const TileSets sets = smoothingSets();
  EXPECT_TRUE(sets.isLAT(1));
  EXPECT_TRUE(sets.isLAT(3));
  EXPECT_FALSE(sets.isLAT(0));
  EXPECT_TRUE(sets.isCLAT(4));
  // The partners come from [General]: RoughTile=1 goes with ClearToRoughLat=2, and GreenTile=3
  // with ClearToGreenLat=4. A set without a partner gives -1.
  EXPECT_EQ(sets.getLAT(2), 1);
  EXPECT_EQ(sets.getCLATSet(3), 4);
  EXPECT_EQ(sets.getCLATSet(0), -1);
  // To connect means to need a transition between the two, so a set doesn't connect with itself.
  EXPECT_FALSE(sets.canConnectTiles(1, 1));
  EXPECT_FALSE(sets.canConnectTiles(3, 7));  // green with shore, either order
  EXPECT_FALSE(sets.canConnectTiles(7, 3));
  EXPECT_TRUE(sets.canConnectTiles(1, 0));
  EXPECT_FALSE(sets.isCliffTile(0));
}

TEST(TileSets, HighBridgeHeadsAndTheirOpposites) {
  const TileSets sets = smoothingSets();
  // The bridge set starts at tile 52. Within this test the name hides the random source first()
  // from above.
  const std::int32_t first = sets.getTileNumFromSet(8, 0);
  const std::pair<int, HighBridgeHeadType> heads[] = {
      {0, HighBridgeHeadType::TopLeft},    {1, HighBridgeHeadType::BottomRight}, {2, HighBridgeHeadType::TopRight},
      {3, HighBridgeHeadType::BottomLeft}, {4, HighBridgeHeadType::MiddleTlBr},  {5, HighBridgeHeadType::MiddleTrBl}};
  for (const auto& [index, type] : heads) {
    EXPECT_EQ(sets.getHighBridgeHeadType(first + index), type) << index;
    // The first four tiles are heads and the last two are middles, and no tile is both.
    EXPECT_EQ(sets.isHighBridgeBoundaryTile(first + index), index < 4) << index;
    EXPECT_EQ(sets.isHighBridgeMiddleTile(first + index), index >= 4) << index;
  }
  EXPECT_FALSE(sets.isHighBridgeBoundaryTile(0)) << "the first tile of another set is no bridge head";
  const std::pair<HighBridgeHeadType, HighBridgeHeadType> opposites[] = {
      {HighBridgeHeadType::TopLeft, HighBridgeHeadType::BottomRight},
      {HighBridgeHeadType::BottomRight, HighBridgeHeadType::TopLeft},
      {HighBridgeHeadType::TopRight, HighBridgeHeadType::BottomLeft},
      {HighBridgeHeadType::BottomLeft, HighBridgeHeadType::TopRight}};
  for (const auto& [type, opposite] : opposites) EXPECT_EQ(TileSets::getOppositeHighBridgeHeadType(type), opposite);
  // A middle piece has no opposite, so the call throws and has no value to return for it.
  for (auto middle : {HighBridgeHeadType::MiddleTlBr, HighBridgeHeadType::MiddleTrBl}) {
    try {
      TileSets::getOppositeHighBridgeHeadType(middle);
      ADD_FAILURE();
    } catch (const TileSetsError& e) {
      EXPECT_STREQ(e.what(), "Middle bridge heads can't have opposites");
    }
  }
}

// --- smoothing -------------------------------------------------------------------

TEST(TerrainSmoothing, BlendsLatCellsIntoTheirClatSet) {
  const TileSets sets = smoothingSets();
  // Sets 0 to 2 start at tiles 0, 1 and 2, so set number and first tile agree there. Green is set
  // 3 but starts at tile 18, so it has to be looked up.
  const std::int32_t rough = 1, clear = 0, crough = 2, green = sets.getTileNumFromSet(3, 0);
  // 3 x 3 grids; the centre cell (index 4) is what each case looks at.
  // Neighbours of the centre: TopRight 1, BottomRight 5, BottomLeft 7, TopLeft 3.
  struct Case {
    const char* name;
    std::vector<std::int32_t> tiles;
    std::int32_t centre;
  };
  // The offset into the CLAT set adds a bit for each neighbour that connects: TopRight 1,
  // BottomRight 2, BottomLeft 4 and TopLeft 8. Clear at TopRight and TopLeft gives 1 + 8 = 9, and
  // all four give 15. If none connects, the cell becomes the plain LAT tile, even if it was a CLAT
  // tile before.
  const Case cases[] = {
      {"all neighbours of the same LAT set", {rough, rough, rough, rough, rough, rough, rough, rough, rough}, rough},
      {"clear TopRight and TopLeft", {rough, clear, rough, clear, rough, rough, rough, rough, rough}, crough + 9},
      {"all four clear", {clear, clear, clear, clear, rough, clear, clear, clear, clear}, crough + 15},
      {"CLAT neighbours count as their LAT set",
       {rough, crough + 3, rough, crough + 1, rough, rough, rough, rough, rough},
       rough},
      {"a CLAT cell among its LAT set becomes the LAT tile",
       {rough, rough, rough, rough, crough + 6, rough, rough, rough, rough},
       rough},
      {"a different LAT set connects", {rough, green, rough, rough, rough, rough, rough, rough, rough}, crough + 1},
  };
  std::vector<SmoothingCell> cells(9);
  for (const auto& c : cases) {
    for (std::size_t i = 0; i < 9; ++i) cells[i] = {c.tiles[i], 0, 0};
    EXPECT_EQ(smoothTerrain(sets, cells, 3, 3)[4], c.centre) << c.name;
  }
  // Edge cells: neighbours outside the grid do not exist.
  const std::vector<SmoothingCell> row{{rough, 0, 0}, {clear, 0, 0}};
  // In a grid one row high the cell to the right is the BottomRight neighbour, hence the 2. The
  // clear cell belongs to no LAT set and stays.
  EXPECT_EQ(smoothTerrain(sets, row, 2, 1), (std::vector<std::int32_t>{crough + 2, clear}));
  // Two cells can't fill a grid of 3 by 1, and the mismatch is refused before anything is
  // smoothed.
  EXPECT_THROW(smoothTerrain(sets, row, 3, 1), std::invalid_argument);

  // A CLAT set whose LAT key names no set keeps its cells as they are.
  const TileSets orphan(
      iniOf("[General]\nRoughTile=-1\nSandTile=-1\nGreenTile=-1\nPaveTile=-1\nClearToRoughLat=1\n"
            "ClearToSandLat=-1\nClearToGreenLat=-1\nClearToPaveLat=-1\nRampBase=-1\nRampSmooth=-1\n" +
            setText(0, "Clear", "clear", 1) + setText(1, "CRough", "crough", 16)));
  const std::vector<SmoothingCell> orphans{{0, 0, 0}, {1 + 5, 0, 0}};
  EXPECT_EQ(smoothTerrain(orphan, orphans, 2, 1), (std::vector<std::int32_t>{0, 1 + 5}));
}

TEST(TerrainSmoothing, SmoothsRampsByTheirFlatNeighbours) {
  const TileSets sets = smoothingSets();
  const std::int32_t ramp = sets.getTileNumFromSet(5, 0), smooth = sets.getTileNumFromSet(6, 0);
  // Ramp type 1 at the centre of a 3 x 3 grid: TopLeft is index 3, BottomRight index 5.
  struct Case {
    const char* name;
    // Ramp types of the two neighbours that matter for ramp type 1; 0 is flat.
    std::uint8_t topLeft, bottomRight;
    std::int32_t centre;
  };
  // For ramp type 1 a flat TopLeft counts 1 and a flat BottomRight 2, and the smoothing tile is
  // the sum minus 1. Both flat give 3 - 1 = 2. A sum of 0 leaves the ramp tile as it was.
  const Case cases[] = {
      {"both flat", 0, 0, smooth + 2},
      {"TopLeft flat", 0, 1, smooth + 0},
      {"BottomRight flat", 1, 0, smooth + 1},
      {"neither flat", 1, 1, ramp},
  };
  for (const auto& c : cases) {
    std::vector<SmoothingCell> cells(9, SmoothingCell{ramp, 0, 1});
    cells[4] = {ramp, 0, 1};
    cells[3].rampType = c.topLeft;
    cells[5].rampType = c.bottomRight;
    EXPECT_EQ(smoothTerrain(sets, cells, 3, 3)[4], c.centre) << c.name;
  }
  // Ramp type 3 counts BottomRight as 1 and TopLeft as 2, from tile 6 of the smoothing set.
  std::vector<SmoothingCell> cells(9, SmoothingCell{ramp, 0, 3});
  // Just BottomRight is flat, which gives 6 + 1 - 1 = 6.
  cells[5].rampType = 0;
  EXPECT_EQ(smoothTerrain(sets, cells, 3, 3)[4], smooth + 6);
}

// --- palettes --------------------------------------------------------------------

TEST(TheaterPalettes, CustomNamesGiveTheirCandidatesInOrder) {
  // Three tildes stand for the theater's extension without its dot. Outer spaces and leading dots
  // are dropped. The name with the extension appended is tried before the plain one, so
  // "~~~palette" gives snopalettesno.pal first. A name that already ends in .pal is taken as it
  // is. LIB has no candidates, as a theater answers that name with its own lib palette.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"~~~palette", {"snopalettesno.pal", "snopalette.pal"}},
      {"  ..unit~~~  ", {"unitsnosno.pal", "unitsno.pal"}},
      {"isosno.pal", {"isosno.pal"}},
      {"LIB", {}},
      {"water", {"watersno.pal", "water.pal"}},
  };
  for (const auto& [name, candidates] : cases) EXPECT_EQ(customPaletteCandidates(name, ".sno"), candidates) << name;
}

// --- the generated game's theaters ------------------------------------------------

class GeneratedTheater : public ::testing::TestWithParam<const char*> {
 protected:
  // Has to run before loadRules, which in turn has to run before loadTheater.
  void mount(const char* profile) {
    content.initVfs(contentProfile(profile), rfsOf(generateGameFolder()));
    content.mountImportedGame({engineResources()});
  }
  // Each test gets its own fixture object, so a theater cached by one test isn't seen by another.
  MountedContent content;
};

TEST_P(GeneratedTheater, LoadsTheTemperateTheaterWithItsArchivesInTableOrder) {
  LogCapture log;
  // Runs ahead of mount, since the refusal can be seen only while no rules are loaded.
  try {
    content.loadTheater(TheaterType::Temperate);
    ADD_FAILURE();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Rules and art should be loaded first");
  }
  mount(GetParam());
  content.loadRules();
  // Drops what mounting and loading the rules have logged, so the next check speaks for the
  // theater alone.
  log.clear();
  const auto theater = content.loadTheater(TheaterType::Temperate);
  EXPECT_TRUE(warnings(log).empty()) << (warnings(log).empty() ? "" : warnings(log)[0]);
  EXPECT_EQ(content.loadTheater(TheaterType::Temperate), theater) << "cached";
  EXPECT_EQ(content.getActiveTheater(), theater);
  EXPECT_EQ(content.getMatchContent()->theater, theater);

  const auto& mixes = theater->settings().mixes;
  auto archives = content.vfs().mountedArchives();
  // Sorting by mount order and then keeping the names from the settings lets one comparison show
  // two things: each archive in the table is mounted, and in the table's order.
  std::sort(archives.begin(), archives.end(), [](const auto& a, const auto& b) { return a.mountOrder < b.mountOrder; });
  std::vector<std::string> mounted;
  for (const auto& archive : archives)
    if (std::find(mixes.begin(), mixes.end(), archive.descriptor.filename) != mixes.end())
      mounted.push_back(archive.descriptor.filename);
  EXPECT_EQ(mounted, mixes);

  const TileSets& sets = theater->tileSets();
  EXPECT_EQ(sets.sets().size(), 12u);
  // The expected numbers are the generator's own constants, so the catalogue is compared with what
  // was written.
  EXPECT_EQ(sets.readMaxTileNum(), kTemMaxTileNum);
  EXPECT_EQ(sets.getTileNumFromSet(sets.getGeneralValue("RampSmooth")), kTemRampSmoothTile);
  EXPECT_EQ(sets.getTileNumFromSet(sets.getGeneralValue("BridgeSet")), kTemHighBridgeTile);
  EXPECT_EQ(sets.getTile(kTemClearTile)->files.size(), 3u);
  EXPECT_EQ(sets.getTile(kTemLowBridgeTile)->files.size(), 1u);
  EXPECT_EQ(sets.getTile(kTemWaterTile)->files.size(), 4u);
  EXPECT_TRUE(sets.getTile(kTemWaterfallTile)->animation.has_value());
  EXPECT_TRUE(sets.isCliffTile(kTemCliffTile + 3));
  EXPECT_TRUE(sets.isHighBridgeBoundaryTile(kTemHighBridgeTile));
  EXPECT_FALSE(sets.isHighBridgeBoundaryTile(kTemClearTile));
  EXPECT_FALSE(sets.isLAT(0)) << "unset LAT keys are -1, not the clear set";
  // Walks the whole catalogue. The ASSERT comes first because getTileImage throws for a tile
  // without files, and the land type lookup then throws if the first cell has an unknown terrain
  // type.
  for (std::int32_t tile = 0; tile < kTemMaxTileNum; ++tile) {
    ASSERT_FALSE(sets.getTile(tile)->files.empty()) << tile;
    const auto& image = sets.getTileImage(tile, 0, first());
    EXPECT_NO_THROW(landTypeOfTerrain(image.terrainType)) << tile;
  }
  // Ramp types count from 1, so the third ramp tile has type 3.
  EXPECT_EQ(sets.getTileImage(kTemRampTile + 2, 0, first()).rampType, 3);
  EXPECT_EQ(landTypeOfTerrain(sets.getTileImage(kTemShoreTile, 2, first()).terrainType), LandType::Water);

  // Compares addresses, so the theater must hand out its own palettes and not equal copies.
  // Default is the iso palette, and the custom name "Lib" is the lib palette in any case, as the
  // hashes below show the two to differ.
  EXPECT_EQ(theater->getPalette(PaletteType::Iso).get(), &theater->isoPalette());
  EXPECT_EQ(theater->getPalette(PaletteType::Default).get(), &theater->isoPalette());
  EXPECT_EQ(theater->getPalette(PaletteType::Anim).get(), &theater->animPalette());
  EXPECT_EQ(theater->getPalette(PaletteType::Custom, "Lib").get(), &theater->libPalette());
  EXPECT_NE(theater->isoPalette().hash(), theater->libPalette().hash());

  content.unloadTheater(TheaterType::Temperate);
  for (const auto& mix : mixes) EXPECT_FALSE(content.vfs().hasArchive(mix)) << mix;
  // The archives are gone, but the theater pointer held by this test keeps the catalogue alive,
  // and sets refers into it.
  EXPECT_EQ(sets.getTileImage(kTemClearTile, 0, first()).tileData.size(), 900u) << "tiles stay readable";
}

TEST_P(GeneratedTheater, FindsTheSnowTheatersCustomPalette) {
  mount(GetParam());
  content.loadRules();
  const auto snow = content.loadTheater(TheaterType::Snow);
  const auto custom = snow->getPalette(PaletteType::Custom, "~~~palette");  // only snopalette.pal exists
  ASSERT_NE(custom, nullptr);
  EXPECT_NE(custom.get(), &snow->isoPalette());
  const std::pair<const char*, const char*> failures[] = {
      {"", "Custom palette name required for PaletteType.Custom"},
      {"nothing", "Custom palette \"nothing\" not found"},
  };
  for (const auto& [name, message] : failures) {
    try {
      snow->getPalette(PaletteType::Custom, name);
      ADD_FAILURE() << name;
    } catch (const TheaterError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothEngines, GeneratedTheater, ::testing::Values("ra2", "yr"));

TEST(TheaterSettingsTable, AnswersPerEngine) {
  EXPECT_EQ(getTheaterSettings("YurisRevenge", TheaterType::NewUrban).extension, ".ubn");
  EXPECT_EQ(getTheaterIni(EngineType::RedAlert2, TheaterType::Snow), "snow.ini");
  // The engine can be given by name or by enum value, and each has its own archive list.
  EXPECT_EQ(getTheaterSettings(EngineType::YurisRevenge, TheaterType::Snow).mixes.front(), "isosnomd.mix");
  const std::pair<std::function<void()>, const char*> failures[] = {
      {[] { getTheaterSettings("Tiberian", TheaterType::Temperate); }, "Unknown engineType \"Tiberian\""},
      {[] { getTheaterSettings("RedAlert2", TheaterType::Lunar); },
       "Unsupported theater \"Lunar\" for engine \"RedAlert2\""},
  };
  for (const auto& [call, message] : failures) {
    try {
      call();
      ADD_FAILURE() << message;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
  // No game is mounted here: the answer depends on the active engine alone.
  MountedContent content;
  content.setActiveEngine(EngineType::RedAlert2);
  EXPECT_TRUE(content.supportsTheater(TheaterType::Urban));
  EXPECT_FALSE(content.supportsTheater(TheaterType::Desert));
}

TEST(TheaterLoading, NamesTheMissingPalette) {
  // A theater INI and its tiles without the lib palette.
  auto archive = std::make_shared<MemArchive>();
  for (const auto& e : temperatEntries())
    if (e.name != "libtem.pal") archive->addFile(VirtualFile::fromBytes(std::vector<std::uint8_t>(e.bytes), e.name));
  VirtualFileSystem vfs;
  vfs.addArchive(archive, "temperat.mix");
  LazyResourceCollection<images::Palette> palettes(
      [](VirtualFile file) { return std::make_shared<images::Palette>(images::Palette::fromFile(file)); });
  palettes.setVfs(&vfs);
  LazyResourceCollection<TmpFile> tmp([](VirtualFile file) { return std::make_shared<TmpFile>(file); });
  tmp.setVfs(&vfs);
  // Gives null for a missing palette, which leaves it to Theater::create to say which one it
  // lacks.
  const auto lookup = [&](std::string_view name) -> std::shared_ptr<const images::Palette> {
    return palettes.has(name) ? palettes.get(name) : nullptr;
  };
  const auto ini = iniOf(temperateIni(false));
  const auto& settings = getTheaterSettings(EngineType::RedAlert2, TheaterType::Temperate);
  // Each row expects the first palette that is still missing and then names the one to add for the
  // next row. The rows therefore follow the order in which Theater::create checks, and can't be
  // reordered.
  const std::pair<const char*, const char*> cases[] = {
      {"unittem.pal", "Missing palette \"unittem.pal\""},
      {"anim.pal", "Missing anim palette"},
      {"", "Missing lib palette libtem.pal"},
  };
  for (const auto& [add, message] : cases) {
    try {
      Theater::create(settings, ini, lookup, tmp);
      ADD_FAILURE() << message;
    } catch (const TheaterError& e) {
      EXPECT_STREQ(e.what(), message);
    }
    // A row with an empty name has no file to add and skips the remount.
    if (!*add) continue;
    // A mounted archive's files are fixed: remount it with the new palette.
    vfs.removeArchive("temperat.mix");
    archive->addFile(VirtualFile::fromBytes(std::vector<std::uint8_t>(768, 1), add));
    vfs.addArchive(archive, "temperat.mix");
  }
}
