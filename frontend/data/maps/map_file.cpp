/*
 * Turns a map's INI sections into typed lists. Both factories build the INI data and then call
 * parse, whose readers run in a fixed order because later ones use earlier results: the map size
 * shapes tiles and overlays, the flags go into the houses, the INI format decides how cell tags
 * are split, and the waypoints give the starting locations. Values are split into columns and read
 * by position through small helpers, which differ in what they return for text that is not a
 * number. Broken entries are mostly skipped, while a missing key section or a bad size throws
 * MapFormatError.
 */
#include "data/maps/map_file.h"

#include <algorithm>
#include <cmath>

#include "base/js_number.h"
#include "base/log.h"
#include "data/ini/ini_text.h"
#include "data/maps/packed_section.h"

namespace kestrum::data {
namespace {

struct TheaterName {
  std::string_view name;
  TheaterType type;
};

constexpr TheaterName kTheaterNames[] = {
    {"TEMPERATE", TheaterType::Temperate}, {"URBAN", TheaterType::Urban},   {"SNOW", TheaterType::Snow},
    {"LUNAR", TheaterType::Lunar},         {"DESERT", TheaterType::Desert}, {"NEWURBAN", TheaterType::NewUrban},
};

// Offsets in a record: rx at 0, ry at 2 and the tile number at 4, two bytes each, then single
// bytes at 8 and 9. Bytes 6, 7 and 10 are not used by readTiles.
constexpr std::size_t kTileRecordSize = 11;
// The overlay buffers cover 512 x 512 cells, indexed rx + 512 ry.
constexpr int kOverlayGrid = 512;
// Cell numbers are rx + 1000 ry, so no map is wider or higher than this.
constexpr int kMaxMapDimension = 1000;

std::optional<double> number(std::string_view text) { return ini_text::parseNumber(text, IniTextEncoding::Latin1); }

// Keeps "not a number" visible to the caller. NaN compares unequal to everything, itself included,
// so such fields have to be tested with std::isnan.
double numberOrNaN(std::string_view text) { return number(text).value_or(std::nan("")); }
// Never fails: text that is no number gives 0, and a fraction is cut off, so "12.7" becomes 12.
int cellCoordinate(std::string_view text) { return toInt32(number(text).value_or(0)); }
// A word such as "yes" is no number and counts as false, just like "0"; "-1" counts as true.
bool nonZero(std::string_view text) {
  const auto n = number(text);
  return n && *n != 0;
}

// The strict form, for keys and cell numbers: "12.0" gives 12, but "12.5" gives nothing. The bound
// is tested before the cast, since converting a double outside the range of int is undefined.
std::optional<int> integer(std::string_view text) {
  const auto n = number(text);
  if (!n || !isInteger(*n) || std::fabs(*n) > 2147483647.0) return std::nullopt;
  return int(*n);
}

// Lets callers read past the end of a short line as empty text. The empty string is static so that
// the returned reference stays valid; otherwise the reference lives only as long as items.
const std::string& column(const std::vector<std::string>& items, std::size_t i) {
  static const std::string kEmpty;
  return i < items.size() ? items[i] : kEmpty;
}

// Only "none" means no tag. An empty column gives a present but empty tag, which is also what a
// short aircraft line ends up with.
std::optional<std::string> tagColumn(const std::string& text) {
  if (mapNamesEqual(text, "none")) return std::nullopt;
  return text;
}

// A missing key or a short list leaves the remaining fields at their MapRect defaults; columns
// after the fourth are ignored.
MapRect readRect(const IniSection& section, std::string_view key) {
  MapRect rect;
  const IniValue* value = section.get(key);
  if (!value) return rect;
  const auto items = splitMapValue(*value);
  int* fields[] = {&rect.x, &rect.y, &rect.width, &rect.height};
  for (std::size_t i = 0; i < 4 && i < items.size(); ++i) *fields[i] = cellCoordinate(items[i]);
  return rect;
}

// Reads the five columns the techno lists share. It goes through column because aircraft lines
// arrive here without a length check.
void fillTechno(MapTechnoEntry& entry, const std::vector<std::string>& items) {
  entry.rawValues = items;
  entry.owner = column(items, 0);
  entry.name = column(items, 1);
  entry.health = numberOrNaN(column(items, 2));
  entry.rx = cellCoordinate(column(items, 3));
  entry.ry = cellCoordinate(column(items, 4));
}

// Little-endian, put together from bytes so that p needs no alignment: E8 03 gives 1000.
std::uint16_t u16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// "Infinity" parses as a number, so it is refused separately; callers cannot tell a missing key
// from an unusable value.
std::optional<double> finiteNumber(const IniSection& section, std::string_view key) {
  const IniValue* value = section.get(key);
  if (!value) return std::nullopt;
  const auto n = number(joinMapValue(*value));
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return n;
}

// Accepts a null section, and treats an empty value like a missing key, so the campaign test in
// readBasic can rely on presence alone.
std::optional<std::string> nonEmptyString(const IniSection* section, std::string_view key) {
  if (!section || !section->has(key)) return std::nullopt;
  std::string text = section->getString(key);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::string_view mapTheaterName(TheaterType type) {
  for (const auto& t : kTheaterNames)
    if (t.type == type) return t.name;
  return "NONE";
}

MapFile MapFile::fromString(std::string_view text) {
  MapFile map(IniFile::fromText(text));
  map.parse();
  return map;
}

// Takes the first member named exactly "ART" out of the copy before the INI file is built, so the
// art overrides do not become sections of the map. The loop has to stop after the erase, which
// invalidates its iterator.
MapFile MapFile::fromJson(const IniData& data) {
  IniData mapData = data;
  std::optional<IniData> art;
  for (auto it = mapData.members.begin(); it != mapData.members.end(); ++it) {
    if (it->name == "ART") {
      art = std::move(*it);
      mapData.members.erase(it);
      break;
    }
  }
  MapFile map(IniFile::fromJson(mapData));
  if (art) map.artOverrides = IniFile::fromJson(IniData::object("", std::move(art->members)));
  map.parse();
  return map;
}

// The order matters: readHouses copies fixedAlliance from the flags, readTiles and readOverlays
// need the size from readMapSection, readCellTags needs the INI format from readBasic, and
// readStartingLocations needs the waypoints.
void MapFile::parse() {
  readSpecialFlags();
  readBasic();
  readHouses();
  readMapSection();
  readTiles();
  readWaypoints();
  readObjects();
  readOverlays();
  readSmudgesAndLighting();
  auto set = readMapTriggers(*this);
  tags = std::move(set.tags);
  triggers = std::move(set.triggers);
  unknownEventTypes = std::move(set.unknownEventTypes);
  unknownActionTypes = std::move(set.unknownActionTypes);
  incompleteEventTriggerIds = std::move(set.incompleteEventTriggerIds);
  incompleteActionTriggerIds = std::move(set.incompleteActionTriggerIds);
  readCellTags();
  readVariables();
  readStartingLocations();
  // Both readers reset their fields first, so running them again is harmless. The second readBasic
  // is needed: the houses were still empty in the first one, and isCampaign also depends on
  // whether a house is under player control.
  readSpecialFlags();
  readBasic();
}

void MapFile::readMapSection() {
  const IniSection* section = getSection("Map");
  if (!section) throw MapFormatError("[Map] section not found");
  // The size is not checked here; readTiles refuses a width or height outside 1 to 1000 before
  // anything is computed from it.
  fullSize = readRect(*section, "Size");
  localSize = readRect(*section, "LocalSize");
  const std::string theater = section->getString("Theater");
  const auto type = theaters::theaterTypeFromName(theater);
  if (!type) throw MapFormatError("Unsupported theater type \"" + theater + "\"");
  theaterType = *type;
}

// Stores the diamond-shaped map as h rows of 2w - 1 tiles, each row holding two screen lines (dy =
// 2r and 2r + 1). After it every slot is filled, so tileAt can index without looking for gaps.
void MapFile::readTiles() {
  const IniSection* section = getSection("IsoMapPack5");
  if (!section) throw MapFormatError("[IsoMapPack5] section not found");
  const int w = fullSize.width, h = fullSize.height;
  if (w < 1 || h < 1 || w > kMaxMapDimension || h > kMaxMapDimension)
    throw MapFormatError("Map size " + std::to_string(w) + "x" + std::to_string(h) + " is out of range");
  const std::size_t rowLength = std::size_t(2 * w - 1);
  const std::size_t count = rowLength * std::size_t(h);
  // The loop below indexes straight into this buffer, so the size asked for has to cover all the
  // records. A 4 x 3 map has 7 tiles a row, 21 in all, and asks for 11 * 21 + 4 = 235 bytes.
  const auto bytes = decodePackedSection(*section, PackCodec::Lzo, kTileRecordSize * count + 4);

  tiles.assign(count, MapTile{});
  // Needed because a default MapTile cannot be told from a stored one by its contents.
  std::vector<bool> filled(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* record = bytes.data() + i * kTileRecordSize;
    const int rx = u16(record), ry = u16(record + 2);
    // Turns the cell into screen axes. With w = 4, cell (2, 4) gives dx = 2 - 4 + 3 = 1 and dy = 2
    // + 4 - 5 = 1.
    const int dx = rx - ry + w - 1, dy = rx + ry - w - 1;
    // dx = 2W - 1 would land in the next row (or past the last one).
    if (dx < 0 || dx > 2 * w - 2 || dy < 0 || dy >= 2 * h) continue;
    // dx and dy are both even or both odd, since they differ by 2(w - ry). Two values of dy can
    // therefore share a row: even columns belong to the even line, odd columns to the odd one.
    const std::size_t index = std::size_t(dy / 2) * rowLength + std::size_t(dx);
    // Read as signed so that FFFF becomes -1, which the max below turns into tile 0.
    const int tileNum = std::int16_t(u16(record + 4));
    // A cell that occurs twice keeps its last record.
    tiles[index] = MapTile{dx, dy, rx, ry, record[9], std::max(tileNum, 0), record[8]};
    filled[index] = true;
  }
  // Gives each slot without a record a tile 0 at its proper cell, by running the conversion
  // backwards. With w = 4, r = 0, c = 1 this gives dy = 1, rx = 2, ry = 4. c + dy is even, so the
  // halving is exact.
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < 2 * w - 1; ++c) {
      const std::size_t index = std::size_t(r) * rowLength + std::size_t(c);
      if (filled[index]) continue;
      const int dy = 2 * r + (c % 2);
      const int rx = (c + dy) / 2 + 1;
      const int ry = dy - rx + w + 1;
      tiles[index] = MapTile{c, dy, rx, ry, 0, 0, 0};
    }
  }
  maxTileNum = 0;
  for (const auto& t : tiles) maxTileNum = std::max(maxTileNum, t.tileNum);
}

void MapFile::readWaypoints() {
  waypoints.clear();
  const IniSection& section = getOrCreateSection("Waypoints");
  for (const auto& entry : section.entries()) {
    const auto key = integer(entry.key);
    const auto cell = integer(joinMapValue(entry.value));
    if (!key || !cell) continue;
    // Rounds down instead of towards zero, which keeps rx within 0 to 999: 45012 gives (12, 45),
    // and -1 gives (999, -1).
    const int ry = int(std::floor(*cell / 1000.0));
    waypoints.push_back({*key, *cell - 1000 * ry, ry});
  }
}

// Line lengths are treated differently per list: short structures are dropped silently, short
// vehicles and infantry are dropped with a warning, and aircraft are kept whatever their length.
void MapFile::readObjects() {
  structures.clear();
  vehicles.clear();
  infantries.clear();
  aircrafts.clear();
  terrains.clear();
  if (const IniSection* section = getSection("Structures")) {
    for (const auto& entry : section->entries()) {
      const auto items = splitMapValue(entry.value);
      if (items.size() < 16) continue;
      MapStructure s;
      fillTechno(s, items);
      s.tag = tagColumn(items[6]);
      s.poweredOn = nonZero(items[9]);
      s.mission = items[10];
      s.group = numberOrNaN(items[11]);
      s.autocreate = nonZero(items[12]);
      structures.push_back(std::move(s));
    }
  }
  if (const IniSection* section = getSection("Units")) {
    for (const auto& entry : section->entries()) {
      const auto items = splitMapValue(entry.value);
      if (items.size() < 12) {
        logWarning("Invalid Vehicle entry: \"" + joinMapValue(entry.value) + "\"");
        continue;
      }
      MapVehicle v;
      fillTechno(v, items);
      v.direction = numberOrNaN(items[5]);
      v.tag = tagColumn(items[7]);
      v.veterancy = numberOrNaN(items[8]);
      // Compares the text itself, so "01" is not on a bridge, while autocreate accepts any number
      // other than zero.
      v.onBridge = items[10] == "1";
      v.mission = items[11];
      // Columns 12 and 13 lie beyond the length checked above, so they have to go through column.
      v.group = numberOrNaN(column(items, 12));
      v.autocreate = nonZero(column(items, 13));
      vehicles.push_back(std::move(v));
    }
  }
  if (const IniSection* section = getSection("Infantry")) {
    for (const auto& entry : section->entries()) {
      const auto items = splitMapValue(entry.value);
      if (items.size() < 9) {
        logWarning("Invalid Infantry entry: \"" + joinMapValue(entry.value) + "\"");
        continue;
      }
      MapInfantry i;
      fillTechno(i, items);
      i.subCell = numberOrNaN(items[5]);
      i.direction = numberOrNaN(items[7]);
      i.tag = tagColumn(items[8]);
      i.veterancy = numberOrNaN(column(items, 9));
      i.onBridge = column(items, 11) == "1";
      i.mission = column(items, 12);
      i.group = numberOrNaN(column(items, 13));
      i.autocreate = nonZero(column(items, 14));
      infantries.push_back(std::move(i));
    }
  }
  if (const IniSection* section = getSection("Aircraft")) {
    for (const auto& entry : section->entries()) {
      const auto items = splitMapValue(entry.value);
      MapAircraft a;
      fillTechno(a, items);
      a.direction = numberOrNaN(column(items, 5));
      a.tag = tagColumn(column(items, 7));
      a.veterancy = numberOrNaN(column(items, 8));
      // The last four columns, wherever the line ends.
      const std::size_t last = items.size() >= 4 ? items.size() - 4 : 0;
      // With 14 columns these are 10 to 13. Lines with fewer than four columns start at 0, and the
      // missing ones read as empty.
      a.onBridge = column(items, last) == "1";
      a.mission = column(items, last + 1);
      a.group = numberOrNaN(column(items, last + 2));
      a.autocreate = nonZero(column(items, last + 3));
      aircrafts.push_back(std::move(a));
    }
  }
  if (const IniSection* section = getSection("Terrain")) {
    for (const auto& entry : section->entries()) {
      // Here the key is the cell and the value the object's name: key 45012 is rx 12, ry 45.
      // Negative keys are skipped because % would give a negative rx.
      const auto cell = integer(entry.key);
      if (!cell || *cell < 0) continue;
      const std::string name = joinMapValue(entry.value);
      terrains.push_back({{name}, name, *cell % 1000, *cell / 1000});
    }
  }
}

void MapFile::readOverlays() {
  overlays.clear();
  // Stays -1 when there are no overlays, since 0 is a valid id.
  maxOverlayId = -1;
  const IniSection* pack = getSection("OverlayPack");
  if (!pack) {
    logWarning("[Overlay] section not found. Skipping.");
    return;
  }
  const IniSection* dataPack = getSection("OverlayDataPack");
  if (!dataPack) {
    logWarning("[OverlayDataPack] section not found. Skipping.");
    return;
  }
  constexpr std::size_t kSize = std::size_t(kOverlayGrid) * kOverlayGrid;
  const auto ids = decodePackedSection(*pack, PackCodec::Lcw, kSize);
  const auto values = decodePackedSection(*dataPack, PackCodec::Lcw, kSize);
  const int w = fullSize.width, h = fullSize.height;
  for (int r = 0; r < h; ++r) {
    // Walks each row from right to left, unlike the tiles. The list keeps this order, and
    // mapOverlaysText prints it, so changing the direction changes the dump.
    for (int c = 2 * w - 2; c >= 0; --c) {
      const int dy = 2 * r + (c % 2);
      const int rx = (c + dy) / 2 + 1;
      const int ry = dy - rx + w + 1;
      // Cells outside the 512 x 512 grid have no slot of their own.
      if (rx < 0 || ry < 0 || rx >= kOverlayGrid || ry >= kOverlayGrid) continue;
      // For cell (12, 45) this is 12 + 512 * 45 = 23052, the same slot in both buffers.
      const std::size_t index = std::size_t(rx) + std::size_t(kOverlayGrid) * std::size_t(ry);
      // 255 marks a cell without an overlay; its byte in the data buffer is ignored.
      if (ids[index] == 255) continue;
      overlays.push_back({ids[index], values[index], rx, ry});
      maxOverlayId = std::max(maxOverlayId, int(ids[index]));
    }
  }
}

void MapFile::readSmudgesAndLighting() {
  smudges.clear();
  if (const IniSection* section = getSection("Smudge")) {
    for (const auto& entry : section->entries()) {
      const auto items = splitMapValue(entry.value);
      if (items.size() < 3) {
        logWarning("Invalid Smudge entry: \"" + joinMapValue(entry.value) + "\"");
        continue;
      }
      smudges.push_back({items, items[0], cellCoordinate(items[1]), cellCoordinate(items[2])});
    }
  }
  lighting = MapLighting{};
  ionLighting = MapLighting{};
  ionLighting.forceTint = true;
  if (const IniSection* section = getSection("Lighting")) {
    struct Key {
      std::string_view name;
      double MapLighting::*field;
    };
    static constexpr Key kKeys[] = {{"Level", &MapLighting::level}, {"Ambient", &MapLighting::ambient},
                                    {"Red", &MapLighting::red},     {"Green", &MapLighting::green},
                                    {"Blue", &MapLighting::blue},   {"Ground", &MapLighting::ground}};
    for (const auto& key : kKeys) {
      // Passes the field's present value as the default, so a missing key keeps what MapLighting
      // starts with. The ion set uses the same names with a prefix, such as "IonAmbient".
      lighting.*key.field = section->getNumber(key.name, lighting.*key.field);
      ionLighting.*key.field = section->getNumber("Ion" + std::string(key.name), ionLighting.*key.field);
    }
  }
}

void MapFile::readCellTags() {
  cellTags.clear();
  const IniSection* section = getSection("CellTags");
  if (!section) return;
  // Older formats number cells 128 to a row. Cell 5130 is (10, 40) with base 128 but (130, 5) with
  // base 1000, so readBasic has to run first.
  const int base = basic.iniFormat < 4 ? 128 : 1000;
  for (const auto& entry : section->entries()) {
    const auto cell = integer(entry.key);
    if (!cell || *cell < 0) continue;
    cellTags.push_back({*cell % base, *cell / base, joinMapValue(entry.value)});
  }
}

void MapFile::readVariables() {
  variables.clear();
  const IniSection* section = getSection("VariableNames");
  if (!section) return;
  for (const auto& entry : section->entries()) {
    const auto index = integer(entry.key);
    if (!index) {
      logWarning("Map [VariableNames] contains non-numeric index \"" + entry.key + "\". Skipping.");
      continue;
    }
    const auto items = splitMapValue(entry.value);
    // items[0] is read without a length check, so splitMapValue has to return at least one item.
    variables.push_back({*index, items[0], false, nonZero(column(items, 1))});
  }
}

// Looks at waypoints 0 to 7. startingLocations closes the gaps while the second list keeps the
// numbers: with only waypoints 0 and 2 set, startingLocations[1] is waypoint 2.
void MapFile::readStartingLocations() {
  startingLocations.clear();
  startingLocationsByWaypoint.clear();
  for (int n = 0; n < 8; ++n) {
    if (const auto cell = getWaypointLocation(n)) {
      startingLocations.push_back(*cell);
      startingLocationsByWaypoint.emplace_back(n, *cell);
    }
  }
}

void MapFile::readSpecialFlags() {
  specialFlags = MapSpecialFlags{};
  if (const IniSection* section = getSection("SpecialFlags")) {
    specialFlags.initialVeteran = section->getBool("InitialVeteran");
    specialFlags.fixedAlliance = section->getBool("FixedAlliance");
  }
}

void MapFile::readBasic() {
  basic = MapBasic{};
  const IniSection* section = getSection("Basic");
  if (section) {
    basic.iniFormat = toInt32(section->getNumber("NewINIFormat", 0));
    basic.player = nonEmptyString(section, "Player");
    if (const auto n = finiteNumber(*section, "HomeCell")) basic.homeCell = toInt32(*n);
    if (const auto n = finiteNumber(*section, "AltHomeCell")) basic.altHomeCell = toInt32(*n);
    basic.theme = nonEmptyString(section, "Theme");
    basic.nextScenario = nonEmptyString(section, "NextScenario");
    basic.altNextScenario = nonEmptyString(section, "AltNextScenario");
    basic.endOfGame = section->getBool("EndOfGame");
    basic.skipScore = section->getBool("SkipScore");
    basic.oneTimeOnly = section->getBool("OneTimeOnly");
    basic.ignoreGlobalAITriggers = section->getBool("IgnoreGlobalAITriggers");
  }
  // One of these signs is enough to make the map a campaign map. The house test sees results only
  // once readHouses has run.
  isCampaign = basic.player || basic.nextScenario || basic.altNextScenario || basic.endOfGame || basic.oneTimeOnly ||
               std::any_of(houses.begin(), houses.end(), [](const MapHouse& h) { return h.playerControl; });
}

void MapFile::readHouses() {
  houses.clear();
  const IniSection* list = getSection("Houses");
  if (!list) return;
  for (const auto& entry : list->entries()) {
    const auto key = integer(entry.key);
    if (!key) continue;
    const auto items = splitMapValue(entry.value);
    // A house without a name is dropped, but one without a section of its own is kept with just
    // its name, key and alliance flag.
    if (items[0].empty()) continue;
    MapHouse house;
    house.key = *key;
    house.name = items[0];
    house.sectionName = items[0];
    house.fixedAlliance = specialFlags.fixedAlliance;
    if (const IniSection* section = getSection(house.name)) {
      // Takes the spelling of the section header, which may differ from the one in the list;
      // getHouse accepts both.
      house.sectionName = section->name();
      house.country = section->getString("Country");
      house.actsLike = section->getString("ActsLike");
      house.credits = finiteNumber(*section, "Credits");
      house.techLevel = finiteNumber(*section, "TechLevel");
      house.iq = finiteNumber(*section, "IQ");
      house.edge = section->getString("Edge");
      house.playerControl = section->getBool("PlayerControl");
      house.color = section->getString("Color");
      for (auto& ally : section->getArray("Allies"))
        if (!mapNamesEqual(ally, "none")) house.allies.push_back(std::move(ally));
      house.percentBuilt = finiteNumber(*section, "PercentBuilt");
      house.nodeCount = finiteNumber(*section, "NodeCount");
      house.homeCell = finiteNumber(*section, "HomeCell");
      house.altHomeCell = finiteNumber(*section, "AltHomeCell");
      house.startCell = finiteNumber(*section, "StartCell");
      house.startPos = finiteNumber(*section, "StartPos");
    }
    houses.push_back(std::move(house));
  }
  // Stable, so houses with equal keys stay in file order.
  std::stable_sort(houses.begin(), houses.end(), [](const MapHouse& a, const MapHouse& b) { return a.key < b.key; });
}

// Returns nothing when a section is missing or the size is unusable. The side limit is tested
// before the product, which bounds the picture at 2048 * 2048 * 3 bytes.
std::optional<MapFile::PreviewImage> MapFile::decodePreviewImage() const {
  const IniSection* preview = getSection("Preview");
  const IniSection* pack = getSection("PreviewPack");
  if (!preview || !pack) return std::nullopt;
  const MapRect size = readRect(*preview, "Size");
  // A preview is a small picture; sizes beyond this are not a preview.
  constexpr int kMaxPreviewSide = 2048;
  if (size.width <= 0 || size.height <= 0 || size.width > kMaxPreviewSide || size.height > kMaxPreviewSide)
    return std::nullopt;
  PreviewImage image;
  image.width = size.width;
  image.height = size.height;
  image.rgb = decodePackedSection(*pack, PackCodec::Lzo, std::size_t(size.width) * std::size_t(size.height) * 3);
  return image;
}

// The first entry wins when a waypoint number occurs twice.
std::optional<MapCell> MapFile::getWaypointLocation(int number) const {
  for (const auto& w : waypoints)
    if (w.number == number) return MapCell{w.rx, w.ry};
  return std::nullopt;
}

// The home cell is a waypoint number, not a cell number, so the result is also empty when that
// waypoint does not exist.
std::optional<MapCell> MapFile::getHomeLocation(bool alternative) const {
  const auto& cell = alternative ? basic.altHomeCell : basic.homeCell;
  if (!cell) return std::nullopt;
  return getWaypointLocation(*cell);
}

// The pointer refers into houses and is valid only while that list is unchanged.
const MapHouse* MapFile::getHouse(std::string_view name) const {
  for (const auto& h : houses)
    if (mapNamesEqual(h.name, name) || mapNamesEqual(h.sectionName, name)) return &h;
  return nullptr;
}

const MapTile* MapFile::tileAt(int rx, int ry) const {
  const int w = fullSize.width;
  const int dx = rx - ry + w - 1, dy = rx + ry - w - 1;
  // Tests dy before halving it, because -1 / 2 is 0 and would pick a tile of the first row. These
  // bounds match those in readTiles and have to change together with them.
  if (dx < 0 || dx > 2 * w - 2 || dy < 0 || dy >= 2 * fullSize.height) return nullptr;
  return &tiles[std::size_t(dy / 2) * std::size_t(2 * w - 1) + std::size_t(dx)];
}

}  // namespace kestrum::data
