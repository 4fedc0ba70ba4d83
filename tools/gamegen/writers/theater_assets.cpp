/*
 * Draws the synthetic theaters and returns them as INI text and as named archive entries holding
 * TMP tiles, palettes or placeholder text. One table of tile sets drives both the temperate INI
 * and the tile files, so names and counts agree between them. A set's position in that table is
 * its number everywhere: it selects the tile shape, the variants, the palette range and the base
 * colour, and the [General] text repeats it as literal values. Inserting or reordering a set
 * therefore means updating all of those together.
 */
#include "gamegen/writers/theater_assets.h"

#include <cstdio>

#include "gamegen/writers/image_writers.h"
#include "gamegen/writers/tmp_writer.h"

namespace kestrum::gamegen {
namespace {

constexpr int kBlockWidth = 60;
constexpr int kBlockHeight = 30;

// Terrain types of the TMP records.
constexpr std::uint8_t kClear = 13, kRough = 14, kCliff = 15, kWater = 9, kShore = 10, kPavement = 11;

// A set's number is its position in the table, not a field. `fileName` is the stem that tileName()
// extends, and `tiles` is both the INI count and the number of base files written.
struct SetPlan {
  const char* setName;
  const char* fileName;
  int tiles;
};

// The temperate sets, in set order (the tile-number plan of the header).
constexpr SetPlan kTemperateSets[] = {
    {"Clear", "clear", 1},        {"Rough LAT", "rough", 1},      {"Clear To Rough LAT", "crough", 16},
    {"Rough Ground", "rgrnd", 4}, {"Ramps", "ramp", 4},           {"Ramp Smoothing", "rampsm", 12},
    {"Cliffs", "cliff", 4},       {"Water", "water", 2},          {"Shore", "shore", 4},
    {"Bridges", "bridge", 3},     {"High Bridges", "hbridge", 6}, {"Waterfalls", "wfall", 1},
};

// Set s draws its fills from 18 palette entries starting at 16 + 18 s and
// its rims with entry 240 + s; entries 252..255 are the extra images.
std::uint8_t fillIndex(int set, int tile) { return static_cast<std::uint8_t>(16 + 18 * set + tile % 16); }
// Twelve sets just fit: fills end at 231, and rims run from 240 to 251, right below the extra
// images at 252. A thirteenth set would take fills from 232 up into the rims, and its own rim
// would land on 252.
std::uint8_t rimIndex(int set) { return static_cast<std::uint8_t>(240 + set); }
constexpr std::uint8_t kExtraIndex = 252;

// File numbers start at 1 while tiles count from 0: tile 0 of "clear" with suffix "a" and ".tem"
// gives clear01a.tem. Names longer than 63 characters would be cut off.
std::string tileName(const char* fileName, int tile, const char* suffix, const char* extension) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%02d%s%s", fileName, tile + 1, suffix, extension);
  return name;
}

MixWriterEntry entry(std::string name, std::vector<std::uint8_t> bytes) {
  return MixWriterEntry{std::move(name), std::nullopt, std::move(bytes)};
}

MixWriterEntry text(std::string name, const std::string& body) {
  return entry(std::move(name), std::vector<std::uint8_t>(body.begin(), body.end()));
}

// A template's cells placed as the game lays them out: cell (cx, cy) at
// ((cx - cy) x 30, (cx + cy) x 15), all of one kind unless `shape` changes them.
TmpWriterTemplate flatTemplate(int width, int height, int set, int tile, std::uint8_t terrain) {
  TmpWriterTemplate tmp;
  tmp.width = width;
  tmp.height = height;
  for (int cy = 0; cy < height; ++cy) {
    for (int cx = 0; cx < width; ++cx) {
      // Adding (cx + cy) % 2 gives adjacent cells alternating fills. The largest offset is 15 + 1
      // = 16, which stays inside the set's 18 entries.
      auto cell = makeDiamondCell(kBlockWidth, kBlockHeight,
                                  static_cast<std::uint8_t>(fillIndex(set, tile) + (cx + cy) % 2), rimIndex(set));
      // x goes negative for lower rows: cell (0, 1) sits at (-30, 15). Multiplying before halving
      // stays exact because both block sizes are even.
      cell.x = (cx - cy) * kBlockWidth / 2;
      cell.y = (cx + cy) * kBlockHeight / 2;
      cell.terrainType = terrain;
      // Cells are stored row by row, so (cx, cy) is at cy * width + cx. temperateTile() relies on
      // this: in a 2x2 template 0 and 1 are the top row, 2 and 3 the bottom.
      tmp.cells.push_back(std::move(cell));
    }
  }
  return tmp;
}

// Makes 900 bytes, half of the 60 x 30 block, which is the diamond's area. The value rises by one
// every 60 bytes, so base 10 runs from 10 to 24.
std::vector<std::uint8_t> zData(std::uint8_t base) {
  std::vector<std::uint8_t> z(static_cast<std::size_t>(kBlockWidth * kBlockHeight / 2));
  for (std::size_t i = 0; i < z.size(); ++i) z[i] = static_cast<std::uint8_t>(base + i / 60);
  return z;
}

// An extra image rising `rise` pixels above the cell's diamond.
void addExtra(TmpWriterCell& cell, int width, int height, int rise, bool withZ) {
  // Reads the cell's position, so flatTemplate() must have placed the cell first. The image is
  // centred on the block: a width of 20 starts 20 pixels in. A negative `rise` moves it down
  // instead.
  cell.extraX = cell.x + (kBlockWidth - width) / 2;
  cell.extraY = cell.y - rise;
  cell.extraWidth = width;
  cell.extraHeight = height;
  cell.extraData.assign(static_cast<std::size_t>(width * height), 0);
  // Every fifth diagonal keeps the value 0, and the rest cycles through entries 252 to 255 in 4 x
  // 4 patches. Pixel (4, 0), for example, becomes 253.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((x + y) % 5 != 0)
        cell.extraData[static_cast<std::size_t>(y * width + x)] =
            static_cast<std::uint8_t>(kExtraIndex + (x / 4 + y / 4) % 4);
  if (withZ) cell.extraZData.assign(cell.extraData.size(), 7);
}

// For the sets that have variants, `tile` changes only the fill, which is what lets
// isotempEntries() pass numbers past the set's end. In sets 3 to 6 it also selects the shape.
TmpWriterTemplate temperateTile(int set, int tile) {
  switch (set) {
    case 0:
      return flatTemplate(1, 1, set, tile, kClear);
    case 1:
    case 2:
      return flatTemplate(1, 1, set, tile, kRough);
    // Each step adds data: tiles 0 and 1 are plain, 2 has an extra image, and 3 has the image with
    // its own Z values plus Z data for the diamond.
    case 3: {
      auto tmp = flatTemplate(1, 1, set, tile, kRough);
      auto& cell = tmp.cells[0];
      if (tile >= 2) addExtra(cell, 20, 25, 20, tile == 3);
      if (tile == 3) cell.zData = zData(3);
      return tmp;
    }
    case 4:
    case 5: {
      auto tmp = flatTemplate(1, 1, set, tile, kClear);
      // Ramps map one tile to one type, 1 to 4. The smoothing set has three tiles per type, so
      // tile 7 gives 7 / 3 + 1 = 3.
      tmp.cells[0].rampType = static_cast<std::uint8_t>(set == 4 ? tile + 1 : tile / 3 + 1);
      tmp.cells[0].zData = zData(static_cast<std::uint8_t>(tile));
      return tmp;
    }
    case 6: {
      auto tmp = flatTemplate(2, 2, set, tile, kCliff);
      for (int i = 0; i < 2; ++i) {
        auto& top = tmp.cells[static_cast<std::size_t>(i)];
        top.height = 4;
        top.zData = zData(10);
        addExtra(top, 30, 70, -10, true);  // the cliff face hangs down to the bottom row
      }
      // The cell is marked absent rather than erased, so the template keeps its four row-ordered
      // slots.
      if (tile == 3) tmp.cells[3].present = false;
      return tmp;
    }
    case 7:
      return flatTemplate(1, 1, set, tile, kWater);
    case 8: {
      auto tmp = flatTemplate(2, 2, set, tile, kShore);
      tmp.cells[2].terrainType = kWater;
      tmp.cells[3].terrainType = kWater;
      return tmp;
    }
    // One cell wide and three high, so the cells step down and to the left: (0, 0), (-30, 15),
    // (-60, 30).
    case 9:
      return flatTemplate(1, 3, set, tile, kPavement);
    case 10: {
      auto tmp = flatTemplate(1, 1, set, tile, kPavement);
      tmp.cells[0].height = 4;
      return tmp;
    }
    // Meant for set 11, the waterfall, but it catches any number without a case, so a newly added
    // set would get this shape until it has its own.
    default:
      return flatTemplate(1, 2, set, tile, kWater);
  }
}

// Extra variants by set: clear01 a, b; rough01 a; water01 a, b, c; and a
// bridge01a that the "Bridges" set must never read.
const char* variantSuffixes(int set, int tile) {
  // Only a set's first tile has variants. Each character of the returned string is one suffix, and
  // an empty string means none.
  if (tile != 0) return "";
  switch (set) {
    case 0:
      return "ab";
    case 1:
      return "a";
    case 7:
      return "abc";
    case 9:
      return "a";
    default:
      return "";
  }
}

// Set keys hold positions in kTemperateSets, while the Bridge* piece keys count tiles within the
// high bridge set from 1, so BridgeMiddle2=6 is its last tile. snowIni() uses this same text, so
// an edit changes both theaters.
std::string generalSection() {
  return "[General]\r\n"
         "BridgeSet=10\r\nWoodBridgeSet=-1\r\nCliffSet=6\r\nWaterCliffs=-1\r\nDestroyableCliffs=-1\r\n"
         "RoughTile=1\r\nSandTile=-1\r\nGreenTile=-1\r\nPaveTile=-1\r\n"
         "ClearToRoughLat=2\r\nClearToSandLat=-1\r\nClearToGreenLat=-1\r\nClearToPaveLat=-1\r\n"
         "MiscPaveTile=-1\r\nShorePieces=8\r\nWaterBridge=9\r\nPavedRoads=-1\r\nMedians=-1\r\n"
         "RampBase=4\r\nRampSmooth=5\r\n"
         "BridgeTopLeft1=1\r\nBridgeTopLeft2=-1\r\nBridgeBottomRight1=2\r\nBridgeBottomRight2=-1\r\n"
         "BridgeTopRight1=3\r\nBridgeTopRight2=-1\r\nBridgeBottomLeft1=4\r\nBridgeBottomLeft2=-1\r\n"
         "BridgeMiddle1=5\r\nBridgeMiddle2=6\r\n\r\n";
}

std::string setSection(int n, const SetPlan& set) {
  char header[32];
  std::snprintf(header, sizeof header, "[TileSet%04d]\r\n", n);
  return std::string(header) + "SetName=" + set.setName + "\r\nFileName=" + set.fileName +
         "\r\nTilesInSet=" + std::to_string(set.tiles) + "\r\n\r\n";
}

// Six base colours in 6-bit channels, one per set (repeating), shaded over
// the set's 18 entries.
std::vector<Rgb8> theaterPalette6(std::uint8_t tint) {
  // One colour per set, in table order; the loop below reads exactly twelve.
  static constexpr Rgb8 kBase[] = {{40, 36, 20}, {30, 24, 12}, {36, 30, 16}, {24, 20, 10}, {44, 44, 40}, {38, 38, 34},
                                   {20, 18, 16}, {8, 20, 44},  {40, 40, 24}, {30, 30, 30}, {34, 28, 26}, {14, 30, 50}};
  std::vector<Rgb8> colors(256);
  for (int set = 0; set < 12; ++set) {
    const Rgb8 base = kBase[set];
    for (int k = 0; k < 18; ++k) {
      // The cap at 63 keeps channels within six bits. Set 11's blue of 50 with tint 8 would reach
      // 50 + 8 + 8 = 66 at k = 17 and is held at 63. k / 2 makes neighbouring entries share a
      // shade in pairs.
      const auto shade = [&](std::uint8_t c) { return static_cast<std::uint8_t>(std::min(63, c + k / 2 + tint)); };
      colors[static_cast<std::size_t>(16 + 18 * set + k)] = {shade(base.r), shade(base.g), shade(base.b)};
    }
    // Rims are a third of the base colour and ignore the tint, as do the four extra colours below,
    // so they are the same in both theaters.
    colors[static_cast<std::size_t>(240 + set)] = {static_cast<std::uint8_t>(base.r / 3),
                                                   static_cast<std::uint8_t>(base.g / 3),
                                                   static_cast<std::uint8_t>(base.b / 3)};
  }
  colors[252] = {50, 46, 40};
  colors[253] = {42, 38, 32};
  colors[254] = {34, 30, 26};
  colors[255] = {26, 22, 18};
  return colors;
}

std::vector<std::uint8_t> palette(std::uint8_t seed) { return writePal(makePatternPalette6(seed)); }

}  // namespace

// `expansion` alters only the leading comment line; the sets and their numbers stay identical.
std::string temperateIni(bool expansion) {
  std::string ini = expansion ? "; synthetic temperate theater, expansion\r\n" : "; synthetic temperate theater\r\n";
  ini += generalSection();
  int n = 0;
  for (const auto& set : kTemperateSets) ini += setSection(n++, set);
  // A section that follows the tile sets without being one: the reader must
  // stop at TileSet0012 and read it only as the waterfall's animation.
  ini += "[Waterfalls]\r\nTile01Anim=WTRFALL\r\nTile01AttachesTo=1\r\nTile01XOffset=0\r\nTile01YOffset=-15\r\n";
  return ini;
}

std::string snowIni(bool expansion) {
  std::string ini = expansion ? "; synthetic snow theater, expansion\r\n" : "; synthetic snow theater\r\n";
  ini += generalSection();
  ini += setSection(0, {"Clear", "clear", 1});
  return ini;
}

// Yields the 58 base tiles, each followed directly by its variants, 65 entries in all. `set` has
// to advance in step with the table because the shape and colour functions know a set only by
// number.
std::vector<MixWriterEntry> isotempEntries() {
  std::vector<MixWriterEntry> entries;
  int set = 0;
  for (const auto& plan : kTemperateSets) {
    for (int tile = 0; tile < plan.tiles; ++tile) {
      entries.push_back(entry(tileName(plan.fileName, tile, "", ".tem"), writeTmp(temperateTile(set, tile))));
      const char* suffixes = variantSuffixes(set, tile);
      for (const char* s = suffixes; *s; ++s) {
        const char suffix[2] = {*s, 0};
        // Moves the fill on by one per variant: clear01 starts at entry 16, clear01a at 17 and
        // clear01b at 18.
        auto variant = temperateTile(set, tile + 1 + (s - suffixes));  // other fills, same shape
        entries.push_back(entry(tileName(plan.fileName, tile, suffix, ".tem"), writeTmp(variant)));
      }
    }
    ++set;
  }
  return entries;
}

std::vector<MixWriterEntry> temperatEntries() {
  return {entry("isotem.pal", writePal(theaterPalette6(0))), entry("temperat.pal", palette(60)),
          entry("libtem.pal", palette(64))};
}

std::vector<MixWriterEntry> temEntries() { return {text("temreadme.txt", "temperate art")}; }

std::vector<MixWriterEntry> isotemmdEntries() { return {text("temreadmemd.txt", "temperate tiles, expansion")}; }

std::vector<MixWriterEntry> isosnowEntries() {
  // The same set and tile numbers as the temperate clear tile, so the pixels use the same palette
  // entries; the snow look comes from the tint of 8 in isosno.pal.
  auto tile = flatTemplate(1, 1, 0, 0, kClear);
  return {entry("clear01.sno", writeTmp(tile))};
}

std::vector<MixWriterEntry> snowEntries() {
  return {entry("isosno.pal", writePal(theaterPalette6(8))), entry("snow.pal", palette(68)),
          entry("libsno.pal", palette(72)), entry("unitsno.pal", palette(76)), entry("snopalette.pal", palette(80))};
}

std::vector<MixWriterEntry> snoEntries() { return {text("snoreadme.txt", "snow art")}; }
std::vector<MixWriterEntry> isosnomdEntries() { return {text("snoreadmemd.txt", "snow art, expansion")}; }
std::vector<MixWriterEntry> snowmdEntries() { return {text("snowreadmemd.txt", "snow, expansion")}; }

// Builds every archive's full contents just to collect the names, so it costs as much as
// generating them. Names come out in call order without removing duplicates, and a new entry
// function must be added to this list by hand.
std::vector<std::string> theaterEntryNames() {
  std::vector<std::string> names;
  for (const auto& list : {isotempEntries(), temperatEntries(), temEntries(), isotemmdEntries(), isosnowEntries(),
                           snowEntries(), snoEntries(), isosnomdEntries(), snowmdEntries()})
    for (const auto& e : list) names.push_back(e.name);
  return names;
}

}  // namespace kestrum::gamegen
