/*
 * Builds the object records from INI sections and writes them as JSON. Construction runs in two
 * passes: the ObjectRules constructor reads the common keys, then the derived constructor reads
 * its own table and fixes up values that depend on other keys. Output mirrors this, with writeJson
 * emitting the common part and calling the virtual writeOwnKeys for the rest.
 */
#include "data/rules/object_rules.h"

#include <cmath>

#include "base/game_path.h"
#include "data/rules/registries.h"

namespace kestrum::data {

KESTRUM_DEFINE_KEY_TABLE_ONLY(ObjectRules, KESTRUM_OBJECT_KEYS)
KESTRUM_DEFINE_KEY_TABLE_ONLY(OverlayRules, KESTRUM_OVERLAY_KEYS)
KESTRUM_DEFINE_KEY_TABLE_ONLY(TerrainRules, KESTRUM_TERRAIN_KEYS)
KESTRUM_DEFINE_KEY_TABLE_ONLY(SmudgeRules, KESTRUM_SMUDGE_KEYS)
KESTRUM_DEFINE_KEY_TABLE_ONLY(VoxelAnimRules, KESTRUM_VOXEL_ANIM_KEYS)

bool isNoneName(std::string_view text) {
  // Blank text counts as none too, so a NAME key holding only spaces is cleared.
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return true;
  return equalsIgnoreCase(text.substr(first, text.find_last_not_of(" \t") - first + 1), "none");
}

std::string_view keyKindName(KeyKind kind) {
  // Indexed by the enum value, so the order must follow KeyKind exactly.
  static constexpr std::string_view names[] = {"number",      "integer",      "fixed",       "flag",       "text",
                                               "name",        "fallbackText", "list",        "numberList", "enum",
                                               "enumNumeric", "enumList",     "invertedFlag"};
  return names[static_cast<int>(kind)];
}

ObjectRules::ObjectRules(ObjectType t, const IniSection& section, int i, const RecordContext& context)
    : type(t), name(section.name()), ini(&section), index(i), general(context.general), armors(context.armors) {
  data::readKeys(*this, KeyContext{section, t}, keyTable());
  // Has to follow readKeys, which fills image.
  imageName = image.empty() || equalsIgnoreCase(image, "null") ? name : image;
}

void ObjectRules::writeJson(JsonWriter& w) const {
  w.beginObject();
  w.member("name", name);
  w.member("type", static_cast<int>(type));
  w.member("index", index);
  data::writeKeys(*this, w, keyTable());
  w.member("imageName", imageName);
  writeOwnKeys(w);
  w.endObject();
}

OverlayRules::OverlayRules(const IniSection& section, int i, const RecordContext& context)
    : ObjectRules(ObjectType::Overlay, section, i, context) {
  data::readKeys(*this, KeyContext{section, type}, keyTable());
  // Needs wall and isARock already read. With the key absent, a wall or a rock gets no and other
  // overlays get yes; a key that is present keeps what the table loop read.
  if (!section.has("RadarInvisible")) radarInvisible = !(wall || isARock);
  noUseTileLandType = !section.getString("NoUseTileLandType").empty();
  // Without an armour registry the id is 0, which is the built-in "none".
  armorType = armors ? armors->resolve(armor) : 0;
}

void OverlayRules::writeOwnKeys(JsonWriter& w) const {
  data::writeKeys(*this, w, keyTable());
  w.member("noUseTileLandType", noUseTileLandType);
  w.member("armorType", armorType);
}

int reduceOccupationBits(double bits) {
  // Numbers come from the INI as JS numbers: reduce them without converting
  // values past the integer range; a non-finite value keeps the default (7).
  if (!std::isfinite(bits)) return 7;
  // fmod keeps the sign of its first operand, hence the step below: -1 stays -1 and becomes 7,
  // while 9.5 floors to 9 and gives 1.
  double r = std::fmod(std::floor(bits), 8);
  if (r < 0) r += 8;
  return static_cast<int>(r);
}

TerrainRules::TerrainRules(const IniSection& section, int i, const RecordContext& context)
    : ObjectRules(ObjectType::Terrain, section, i, context) {
  data::readKeys(*this, KeyContext{section, type}, keyTable());
  // The field stays a double but now holds a whole number from 0 to 7, so the int cast in
  // getOccupiedSubCells is exact.
  snowOccupationBits = reduceOccupationBits(snowOccupationBits);
  temperateOccupationBits = reduceOccupationBits(temperateOccupationBits);
}

// Sub-cells 0 and 1 are in every result; bits 1, 2 and 4 add 2, 3 and 4. Bits 5 gives {0, 1, 2, 4}
// and bits 0 gives {0, 1}. Each theater other than Snow uses the temperate bits.
std::vector<int> TerrainRules::getOccupiedSubCells(TheaterKind theater) const {
  const int bits = static_cast<int>(theater == TheaterKind::Snow ? snowOccupationBits : temperateOccupationBits);
  if (bits == 7) return {0, 1, 2, 3, 4};
  std::vector<int> cells = {0, 1};
  if (bits & 1) cells.push_back(2);
  if (bits & 2) cells.push_back(3);
  if (bits & 4) cells.push_back(4);
  return cells;
}

void TerrainRules::writeOwnKeys(JsonWriter& w) const { data::writeKeys(*this, w, keyTable()); }

SmudgeRules::SmudgeRules(const IniSection& section, int i, const RecordContext& context)
    : ObjectRules(ObjectType::Smudge, section, i, context) {
  data::readKeys(*this, KeyContext{section, type}, keyTable());
}

void SmudgeRules::writeOwnKeys(JsonWriter& w) const { data::writeKeys(*this, w, keyTable()); }

VoxelAnimRules::VoxelAnimRules(const IniSection& section, int i, const RecordContext& context)
    : ObjectRules(ObjectType::VoxelAnim, section, i, context) {
  data::readKeys(*this, KeyContext{section, type}, keyTable());
}

void VoxelAnimRules::writeOwnKeys(JsonWriter& w) const { data::writeKeys(*this, w, keyTable()); }

}  // namespace kestrum::data
