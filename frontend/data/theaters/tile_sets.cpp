/*
 * Turns a theater INI into a catalogue whose tiles are numbered through all sets, and answers
 * questions about those numbers. The constructor reads the TileSet sections, then the [General]
 * values, then the animations, which are attached to sets already read; loadTileData adds the TMP
 * files in a later step. firstTiles_ holds where each set starts and so links a tile number with
 * its set and index. The general_ values tell which set numbers play which part in blending,
 * cliffs and bridges.
 */
#include "data/theaters/tile_sets.h"

#include <algorithm>
#include <cstdio>

#include "base/game_path.h"
#include "base/js_number.h"
#include "base/log.h"
#include "data/ini/ini_file.h"

namespace kestrum::data::theaters {
namespace {

// [General] keys in slot order; the slots below index this table.
struct GeneralKey {
  std::string_view key;
  std::int32_t defaultValue;
};

// A key the INI lacks takes the number beside it. Because 0 is also a real set number, an absent
// set key stands for TileSet0000.
constexpr GeneralKey kGeneralKeys[] = {
    {"BridgeSet", 0},         {"WoodBridgeSet", 0},   {"CliffSet", 0},           {"WaterCliffs", 0},
    {"DestroyableCliffs", 0}, {"RoughTile", 0},       {"SandTile", 0},           {"GreenTile", 0},
    {"PaveTile", 0},          {"ClearToRoughLat", 0}, {"ClearToSandLat", 0},     {"ClearToGreenLat", 0},
    {"ClearToPaveLat", 0},    {"MiscPaveTile", 0},    {"ShorePieces", 0},        {"WaterBridge", 0},
    {"PavedRoads", 0},        {"Medians", 71},        {"RampBase", 0},           {"RampSmooth", 0},
    {"BridgeTopLeft1", 0},    {"BridgeTopLeft2", 0},  {"BridgeBottomRight1", 0}, {"BridgeBottomRight2", 0},
    {"BridgeTopRight1", 0},   {"BridgeTopRight2", 0}, {"BridgeBottomLeft1", 0},  {"BridgeBottomLeft2", 0},
    {"BridgeMiddle1", 0},     {"BridgeMiddle2", 0},
};

// Each value is an index into general_, which is filled in the order of kGeneralKeys, so both
// lists must change together. The keys after BridgeTopLeft1 need no names here, as they are
// reached by adding an offset to kBridgeTopLeft1.
enum Slot : std::size_t {
  kBridgeSet,
  kWoodBridgeSet,
  kCliffSet,
  kWaterCliffs,
  kDestroyableCliffs,
  kRoughTile,
  kSandTile,
  kGreenTile,
  kPaveTile,
  kClearToRoughLat,
  kClearToSandLat,
  kClearToGreenLat,
  kClearToPaveLat,
  kMiscPaveTile,
  kShorePieces,
  kWaterBridge,
  kPavedRoads,
  kMedians,
  kRampBase,
  kRampSmooth,
  kBridgeTopLeft1,
};

// LAT sets and their CLAT sets, pairwise.
constexpr std::pair<Slot, Slot> kLatPairs[] = {
    {kRoughTile, kClearToRoughLat},
    {kSandTile, kClearToSandLat},
    {kGreenTile, kClearToGreenLat},
    {kPaveTile, kClearToPaveLat},
};

// Set pairs that never blend, in either order.
constexpr std::pair<Slot, Slot> kUnconnected[] = {
    {kGreenTile, kShorePieces}, {kGreenTile, kWaterBridge}, {kPaveTile, kPavedRoads},
    {kPaveTile, kMiscPaveTile}, {kPaveTile, kMedians},
};

// Head types in the order of the key pairs from BridgeTopLeft1: TopLeft1/2,
// BottomRight1/2, TopRight1/2, BottomLeft1/2, then Middle1 and Middle2 alone.
constexpr HighBridgeHeadType kHeadOfKey[] = {
    HighBridgeHeadType::TopLeft,     HighBridgeHeadType::TopLeft,    HighBridgeHeadType::BottomRight,
    HighBridgeHeadType::BottomRight, HighBridgeHeadType::TopRight,   HighBridgeHeadType::TopRight,
    HighBridgeHeadType::BottomLeft,  HighBridgeHeadType::BottomLeft, HighBridgeHeadType::MiddleTlBr,
    HighBridgeHeadType::MiddleTrBl,
};

// Pads to four digits: set 7 is looked up as "TileSet0007".
std::string setSectionName(std::int32_t n) {
  char name[24];
  std::snprintf(name, sizeof name, "TileSet%04d", static_cast<int>(n));
  return name;
}

// The width pads but does not cut, so 5 gives "05" and 100 gives "100".
std::string twoDigits(std::int32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", static_cast<int>(n));
  return text;
}

std::int32_t intValue(const IniSection& section, std::string_view key, std::int32_t defaultValue) {
  return toInt32(section.getNumber(key, defaultValue));
}

// Both the constructor and readMaxTileNum count through here, which keeps their totals equal. A
// negative count becomes 0, so the resize of the entries does not get a huge size.
std::int32_t tilesInSet(const IniSection& section) {
  const std::int32_t count = intValue(section, "TilesInSet", 0);
  if (count > TileSets::kMaxTilesInSet) {
    logWarning("[TileSets] " + section.name() + ": TilesInSet " + std::to_string(count) + " cut to " +
               std::to_string(TileSets::kMaxTilesInSet));
    return TileSets::kMaxTilesInSet;
  }
  return std::max(count, 0);
}

}  // namespace

const TmpFile* TileSetEntry::getTmpFile(const RandomSource& random) const {
  if (files.empty()) return nullptr;
  std::int32_t pick = random(0, static_cast<std::int32_t>(files.size()) - 1);
  // The number comes from the caller's source, and one outside the two bounds would index past the
  // files.
  pick = std::clamp(pick, 0, static_cast<std::int32_t>(files.size()) - 1);
  return files[static_cast<std::size_t>(pick)].get();
}

TileSets::TileSets(const IniFile& ini) {
  if (!ini.getSection("General")) throw TileSetsError("Missing [General] section in theater ini");
  // The first missing number ends the list: with TileSet0000, TileSet0001 and TileSet0003 only two
  // sets are read.
  for (std::int32_t n = 0;; ++n) {
    const IniSection* section = ini.getSection(setSectionName(n));
    if (!section) break;
    TileSet set;
    set.fileName = section->getString("FileName");
    set.setName = section->getString("SetName");
    set.tilesInSet = tilesInSet(*section);
    set.entries.resize(static_cast<std::size_t>(set.tilesInSet));
    for (std::int32_t i = 0; i < set.tilesInSet; ++i) set.entries[static_cast<std::size_t>(i)] = {n, i, {}, {}};
    // Stored before the total grows, so it is the number of the set's first tile. Sets of 10, 0
    // and 5 tiles start at 0, 10 and 10, and the total becomes 15.
    firstTiles_.push_back(totalTiles_);
    totalTiles_ += set.tilesInSet;
    sets_.push_back(std::move(set));
  }
  maxTileNum_ = totalTiles_;
  readGeneral(ini);
  readAnimations(ini);
}

// Adds up the counts without building a catalogue. It stops at the same gap as the constructor and
// so arrives at the same total, but does not ask for a [General] section.
std::int32_t TileSets::readMaxTileNum(const IniFile& ini) {
  std::int32_t total = 0;
  for (std::int32_t n = 0;; ++n) {
    const IniSection* section = ini.getSection(setSectionName(n));
    if (!section) return total;
    total += tilesInSet(*section);
  }
}

void TileSets::readGeneral(const IniFile& ini) {
  // Dereferenced without a test, because the constructor has thrown before this call if the
  // section is missing.
  const IniSection& section = *ini.getSection("General");
  general_.reserve(std::size(kGeneralKeys));
  for (const auto& key : kGeneralKeys)
    general_.push_back({std::string(key.key), intValue(section, key.key, key.defaultValue)});
}

void TileSets::readAnimations(const IniFile& ini) {
  // Animation sections come after the tile sets and carry a set's SetName.
  const auto sections = ini.getOrderedSections();
  if (sets_.empty()) return;
  std::vector<const IniSection*> setSections;
  for (std::int32_t n = 0; n < static_cast<std::int32_t>(sets_.size()); ++n)
    setSections.push_back(ini.getSection(setSectionName(n)));
  // Sorted by address only to allow the binary search below; set numbers no longer match positions
  // afterwards.
  std::sort(setSections.begin(), setSections.end());
  std::size_t lastSetSection = 0;
  // Ends at the highest position that a set section has in the file, even if the sets stand there
  // out of order. Sections up to that point are not read as animations.
  for (std::size_t i = 0; i < sections.size(); ++i)
    if (std::binary_search(setSections.begin(), setSections.end(), sections[i])) lastSetSection = i;
  for (std::size_t i = lastSetSection + 1; i < sections.size(); ++i) {
    const IniSection& section = *sections[i];
    // The loop does not stop at a match: sets may share a SetName, and each of them then receives
    // the animations of this section.
    for (auto& set : sets_) {
      if (set.setName.empty() || !equalsIgnoreCase(set.setName, section.name())) continue;
      for (auto& entry : set.entries) {
        // Keys count from 1, so the entry with index 0 reads Tile01Anim, Tile01AttachesTo,
        // Tile01XOffset and Tile01YOffset. Without the Anim key the entry is skipped, and its
        // offsets are not read either.
        const std::string prefix = "Tile" + twoDigits(entry.index + 1);
        const std::string animKey = prefix + "Anim";
        if (!section.has(animKey)) {
          logWarning("Missing anim \"" + animKey + "\" for tileset " + set.setName);
          continue;
        }
        entry.animation =
            TileSetAnim{section.getString(animKey), intValue(section, prefix + "AttachesTo", 0),
                        intValue(section, prefix + "XOffset", 0), intValue(section, prefix + "YOffset", 0)};
      }
    }
  }
}

void TileSets::loadTileData(LazyResourceCollection<TmpFile>& tmpFiles, std::string_view extension) {
  for (auto& set : sets_) {
    // The try block covers one set at a time, so a bad FileName costs only that set its files and
    // the following sets still load.
    try {
      loadSetFiles(set, tmpFiles, extension);
    } catch (const InvalidGamePathError& error) {
      // A FileName that cannot name a game file: the set keeps its entries, without files.
      for (auto& entry : set.entries) entry.files.clear();
      logWarning("[TileSets] " + set.setName + ": " + error.what());
    }
  }
}

void TileSets::loadSetFiles(TileSet& set, LazyResourceCollection<TmpFile>& tmpFiles, std::string_view extension) {
  // The game's low bridge set, by its exact name: its numbered files are
  // the bridge's pieces, and letter files beside them are not variants.
  const bool variants = set.setName != "Bridges";
  for (auto& entry : set.entries) {
    // Emptied first, so that loading again replaces the files instead of adding to them.
    entry.files.clear();
    // For FileName "clear", index 0 and ".tem" the main file is "clear01.tem" and its variants are
    // "clear01a.tem", "clear01b.tem" and so on.
    const std::string base = set.fileName + twoDigits(entry.index + 1);
    const std::string mainFile = base + std::string(extension);
    // Without the main file the variants are not looked for, and the entry stays empty.
    if (!tmpFiles.has(mainFile)) continue;
    if (auto tmp = tmpFiles.get(mainFile)) entry.files.push_back(std::move(tmp));
    if (!variants) continue;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
      const std::string name = base + letter + std::string(extension);
      // Letters must follow each other without a gap: if a, b and d exist, only a and b are added.
      if (!tmpFiles.has(name)) break;
      auto tmp = tmpFiles.get(name);
      if (!tmp) break;
      entry.files.push_back(std::move(tmp));
    }
  }
}

// Walks sets and entries in the order in which the constructor numbered them, so the pointer at
// position n is tile n. The entries remain owned by the catalogue.
std::vector<const TileSetEntry*> TileSets::orderedEntries() const {
  std::vector<const TileSetEntry*> entries;
  entries.reserve(static_cast<std::size_t>(totalTiles_));
  for (const auto& set : sets_)
    for (const auto& entry : set.entries) entries.push_back(&entry);
  return entries;
}

const TileSetEntry* TileSets::getTile(std::int32_t tileNum) const {
  // Tested here because getSetNum throws for such a number, while callers of getTile rely on
  // nullptr to recognise an unknown tile.
  if (tileNum < 0 || tileNum >= totalTiles_) return nullptr;
  const std::int32_t setNum = getSetNum(tileNum);
  return &sets_[static_cast<std::size_t>(setNum)]
              .entries[static_cast<std::size_t>(tileNum - firstTiles_[static_cast<std::size_t>(setNum)])];
}

// A file is picked anew on each call, so two calls for the same tile may return images of
// different variants, depending on `random`. An entry without files is reported with the same
// error as a subTile out of range.
const TmpImage& TileSets::getTileImage(std::int32_t tileNum, std::int32_t subTile, const RandomSource& random) const {
  const TileSetEntry* entry = getTile(tileNum);
  if (!entry) throw TileSetsError("TileNum " + std::to_string(tileNum) + " not found");
  const TmpFile* tmp = entry->getTmpFile(random);
  if (!tmp || subTile < 0 || static_cast<std::size_t>(subTile) >= tmp->images().size())
    throw TileSetsError("SubTile " + std::to_string(subTile) + " not found");
  return tmp->images()[static_cast<std::size_t>(subTile)];
}

std::int32_t TileSets::getSetNum(std::int32_t tileNum) const {
  if (tileNum < 0 || tileNum >= totalTiles_) throw TileSetsError("Invalid tileNum " + std::to_string(tileNum));
  // The last set that starts at or before the tile (sets of 0 tiles share a start).
  const auto it = std::upper_bound(firstTiles_.begin(), firstTiles_.end(), tileNum);
  // With starts 0, 10 and 10, tile 10 finds the end at position 3 and gives set 2: the empty set 1
  // owns no tile. The result is at least 0, since the first set starts at 0.
  return static_cast<std::int32_t>(it - firstTiles_.begin()) - 1;
}

// Only the set number is checked. The index is added as it is, so callers must keep it below the
// set's tile count; a set that starts at 10 gives 13 for index 3.
std::int32_t TileSets::getTileNumFromSet(std::int32_t setNum, std::int32_t index) const {
  if (setNum < 0 || setNum >= static_cast<std::int32_t>(sets_.size())) return -1;
  return firstTiles_[static_cast<std::size_t>(setNum)] + index;
}

// A key that is not in kGeneralKeys gives 0, even if the INI has it.
std::int32_t TileSets::getGeneralValue(std::string_view key) const {
  for (const auto& value : general_)
    if (equalsIgnoreCase(value.key, key)) return value.value;
  return 0;
}

bool TileSets::isLAT(std::int32_t setNum) const {
  return std::any_of(std::begin(kLatPairs), std::end(kLatPairs),
                     [&](const auto& pair) { return general(pair.first) == setNum; });
}

bool TileSets::isCLAT(std::int32_t setNum) const {
  return std::any_of(std::begin(kLatPairs), std::end(kLatPairs),
                     [&](const auto& pair) { return general(pair.second) == setNum; });
}

// If several pairs name the same CLAT set, the first pair in the table decides.
std::int32_t TileSets::getLAT(std::int32_t clatSetNum) const {
  for (const auto& [lat, clat] : kLatPairs)
    if (general(clat) == clatSetNum) return general(lat);
  return -1;
}

std::int32_t TileSets::getCLATSet(std::int32_t latSetNum) const {
  for (const auto& [lat, clat] : kLatPairs)
    if (general(lat) == latSetNum) return general(clat);
  return -1;
}

// A set does not connect with itself, as there is no transition to draw between equal ground. Any
// two different sets connect unless the table lists them, whether or not they are LAT sets.
bool TileSets::canConnectTiles(std::int32_t a, std::int32_t b) const {
  if (a == b) return false;
  for (const auto& [x, y] : kUnconnected) {
    if ((general(x) == a && general(y) == b) || (general(x) == b && general(y) == a)) return false;
  }
  return true;
}

std::optional<HighBridgeHeadType> TileSets::getHighBridgeHeadType(std::int32_t tileNum) const {
  const TileSetEntry* entry = getTile(tileNum);
  if (!entry) return std::nullopt;
  // The bridge values count tiles from 1 within a set, so BridgeTopLeft1 = 3 means the entry with
  // index 2, and the default 0 matches no tile. The set itself is not tested here; the boundary
  // and middle checks below do that first.
  for (std::size_t k = 0; k < std::size(kHeadOfKey); ++k)
    if (general(kBridgeTopLeft1 + k) == entry->index + 1) return kHeadOfKey[k];
  return std::nullopt;
}

// Corner heads pair up diagonally and the mapping works both ways. Callers must sort out middle
// heads beforehand, as these end in the throw.
HighBridgeHeadType TileSets::getOppositeHighBridgeHeadType(HighBridgeHeadType type) {
  switch (type) {
    case HighBridgeHeadType::TopLeft:
      return HighBridgeHeadType::BottomRight;
    case HighBridgeHeadType::BottomRight:
      return HighBridgeHeadType::TopLeft;
    case HighBridgeHeadType::TopRight:
      return HighBridgeHeadType::BottomLeft;
    case HighBridgeHeadType::BottomLeft:
      return HighBridgeHeadType::TopRight;
    default:
      throw TileSetsError("Middle bridge heads can't have opposites");
  }
}

bool TileSets::isHighBridgeSet(std::int32_t setNum) const {
  return setNum == general(kBridgeSet) || setNum == general(kWoodBridgeSet);
}

bool TileSets::isCliffTile(std::int32_t tileNum) const {
  // Must come before getSetNum, so that an unknown tile gives false instead of an exception.
  if (!getTile(tileNum)) return false;
  const std::int32_t set = getSetNum(tileNum);
  return set == general(kCliffSet) || set == general(kWaterCliffs) || set == general(kDestroyableCliffs);
}

bool TileSets::isHighBridgeBoundaryTile(std::int32_t tileNum) const {
  if (!getTile(tileNum) || !isHighBridgeSet(getSetNum(tileNum))) return false;
  const auto head = getHighBridgeHeadType(tileNum);
  // Relies on the numeric order of HighBridgeHeadType: the corner heads must lie at or below
  // BottomLeft. A bridge tile that no key names has no head and gives false.
  return head && static_cast<int>(*head) <= static_cast<int>(HighBridgeHeadType::BottomLeft);
}

bool TileSets::isHighBridgeMiddleTile(std::int32_t tileNum) const {
  if (!getTile(tileNum) || !isHighBridgeSet(getSetNum(tileNum))) return false;
  const auto head = getHighBridgeHeadType(tileNum);
  // The counterpart of the boundary check: the middle heads must be numbered from MiddleTlBr
  // upwards, so a new head type has to respect both limits.
  return head && static_cast<int>(*head) >= static_cast<int>(HighBridgeHeadType::MiddleTlBr);
}

}  // namespace kestrum::data::theaters
