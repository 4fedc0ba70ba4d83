/*
 * Turns art INI sections into the footprint, height and occupancy records the simulation uses. The
 * collection's constructor walks the rules' objects of each art type, finds the section by image
 * name and passes it to ObjectArt::read, which parses the foundation first and then the remaining
 * keys. Lookups go by type and rules name; getObject falls back to a second map that it fills on
 * request. Malformed foundation sides become 1 and malformed cells are dropped instead of
 * throwing.
 */
#include "sim/objects/object_art.h"

#include <cmath>
#include <set>
#include <stdexcept>

#include "base/js_number.h"
#include "base/text/ascii_case.h"
#include "data/ini/ini_file.h"
#include "data/rules/rules.h"

namespace kestrum::sim {

using data::ObjectType;

namespace {

constexpr std::size_t kMaxFoundationCells = 4096;

// A side of "WxH": rounded down; anything but a positive number gives 1.
std::int32_t foundationSide(std::string_view text) {
  // "3.7" gives 3 and "0.5" gives 1. The cap at 1000000 keeps the cast to a 32-bit integer
  // defined.
  const double value = std::floor(stringToNumber(text));
  if (!std::isfinite(value) || value < 1) return 1;
  return value > 1e6 ? 1000000 : static_cast<std::int32_t>(value);
}

std::optional<ArtCell> parseCell(const std::string& text) {
  const auto comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const double x = stringToNumber(std::string_view(text).substr(0, comma));
  const double y = stringToNumber(std::string_view(text).substr(comma + 1));
  if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e6 || std::abs(y) > 1e6) return std::nullopt;
  // Truncation goes toward zero, so "-1.5,2" gives (-1, 2); the range check above keeps both casts
  // defined.
  return ArtCell{static_cast<std::int32_t>(std::trunc(x)), static_cast<std::int32_t>(std::trunc(y))};
}

std::vector<ArtCell> readCellList(const data::IniSection& section, std::string_view prefix) {
  std::vector<ArtCell> cells;
  for (int i = 1;; ++i) {
    const std::string value = section.getString(std::string(prefix) + std::to_string(i));
    // An empty value ends the list, while an unreadable one is only skipped: with entries 1 and 3
    // but no 2, entry 3 is never reached.
    if (value.empty()) break;
    if (auto cell = parseCell(value)) cells.push_back(*cell);
  }
  return cells;
}

void readFoundation(ObjectArt& art, const data::IniSection& section) {
  const std::string text = asciiLower(section.getString("Foundation", "1x1"));
  if (text == "custom") {
    art.customFoundation = true;
    art.foundation = {foundationSide(section.getString("Foundation.X", "1")),
                      foundationSide(section.getString("Foundation.Y", "1"))};
    // Two sides of 1000000 multiply to 10^12, which needs 64 bits; the smaller of area and cap
    // then bounds the key lookups.
    const std::int64_t area = static_cast<std::int64_t>(art.foundation.width) * art.foundation.height;
    const std::size_t limit = static_cast<std::size_t>(std::min<std::int64_t>(area, kMaxFoundationCells));
    std::set<std::pair<int, int>> seen;
    for (std::size_t i = 0; i < limit; ++i) {
      const auto value = section.get("Foundation." + std::to_string(i));
      // Unlike in the occupy lists, a missing index does not end the reading: in a rectangle of 3
      // or more cells, Foundation.2 still counts when Foundation.1 is absent.
      if (!value) continue;
      const auto cell = parseCell(section.getString("Foundation." + std::to_string(i)));
      if (!cell || cell->x < 0 || cell->y < 0 || cell->x >= art.foundation.width || cell->y >= art.foundation.height)
        continue;
      // The set only detects repeats; the cells keep the order of their indices.
      if (seen.insert({cell->y, cell->x}).second) art.foundationCells.push_back(*cell);
    }
    if (!art.foundationCells.empty()) return;
  } else {
    const auto x = text.find('x');
    art.foundation = x == std::string::npos ? FoundationSize{1, 1}
                                            : FoundationSize{foundationSide(std::string_view(text).substr(0, x)),
                                                             foundationSide(std::string_view(text).substr(x + 1))};
  }
  for (std::int32_t y = 0; y < art.foundation.height; ++y) {
    for (std::int32_t x = 0; x < art.foundation.width; ++x) art.foundationCells.push_back({x, y});
  }
}

double defaultHeight(ObjectType type) {
  switch (type) {
    case ObjectType::Building:
      return 2;
    case ObjectType::Infantry:
    case ObjectType::Vehicle:
    case ObjectType::Aircraft:
      return 1;
    default:
      return 0;
  }
}

constexpr ObjectType kArtTypes[] = {ObjectType::Building, ObjectType::Infantry, ObjectType::Vehicle,
                                    ObjectType::Aircraft, ObjectType::Terrain,  ObjectType::Overlay,
                                    ObjectType::Smudge,   ObjectType::VoxelAnim};

}  // namespace

ArtCell ObjectArt::foundationCenter() const {
  // A 3x2 foundation gives floor(1.0) = 1 and floor(0.5) = 0, the cell (1, 0).
  return {static_cast<std::int32_t>(std::floor(foundation.width / 2.0 - 0.5)),
          static_cast<std::int32_t>(std::floor(foundation.height / 2.0 - 0.5))};
}

ObjectArt ObjectArt::read(ObjectType type, const data::IniSection& section) {
  ObjectArt art;
  art.type = type;
  art.name = section.name();
  readFoundation(art, section);
  art.height = section.getNumber("Height", defaultHeight(type));
  // Height must be read first, because it is the default here.
  art.occupyHeight = section.getNumber("OccupyHeight", art.height);
  art.canHideThings = type == ObjectType::Building && section.getBool("CanHideThings", true);
  art.canBeHidden = section.getBool("CanBeHidden", true);
  art.addOccupy = readCellList(section, "AddOccupy");
  art.removeOccupy = readCellList(section, "RemoveOccupy");
  return art;
}

ObjectArtCollection::ObjectArtCollection(const data::Rules& rules, const data::IniFile& art) {
  for (ObjectType type : kArtTypes) {
    for (const auto& entry : rules.allObjectRules(type)) {
      const std::string& name = entry.key;
      const data::ObjectRules* record = entry.value;
      const data::IniSection* section = art.getSection(record->imageName);
      if (!section) continue;
      // The key holds the rules name, not the image name, so two objects sharing one art section
      // get separate records.
      records_.emplace(Key{static_cast<int>(type), name}, std::make_unique<ObjectArt>(ObjectArt::read(type, *section)));
    }
  }
}

bool ObjectArtCollection::hasObject(std::string_view name, ObjectType type) const {
  return records_.count(Key{static_cast<int>(type), std::string(name)}) > 0;
}

const ObjectArt& ObjectArtCollection::getObject(std::string_view name, ObjectType type) {
  if (name.empty()) {
    throw std::invalid_argument("Must specify an art name for type " + std::to_string(static_cast<int>(type)));
  }
  const Key key{static_cast<int>(type), std::string(name)};
  if (auto it = records_.find(key); it != records_.end()) return *it->second;
  // operator[] leaves a null entry on the first request, which the next line fills. These records
  // stay out of records_, so hasObject keeps answering false for them.
  auto& made = madeOnDemand_[key];
  if (!made) made = std::make_unique<ObjectArt>(ObjectArt::read(type, data::IniSection(std::string(name))));
  return *made;
}

}  // namespace kestrum::sim
