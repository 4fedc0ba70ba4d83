/*
 * Turns a finished Rules model into text: numbered name lists and single JSON records. A caller
 * takes a kind from ruleListKinds and passes it to listKind, or passes a type or country name to
 * recordJson. Both only read the model and answer an unknown kind or name with nullopt, so an
 * empty list still means a known kind without entries. The kind strings stand both in the table
 * and in the comparisons, so a new kind needs an entry in each.
 */
#include "data/rules/rules_dump.h"

#include "base/game_path.h"
#include "data/rules/rules.h"

namespace kestrum::data {
namespace {

// The id is the position in the vector: names A and B give "0 A" and "1 B".
std::vector<std::string> lines(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (std::size_t id = 0; id < names.size(); ++id) out.push_back(std::to_string(id) + " " + names[id]);
  return out;
}

}  // namespace

const std::vector<std::string_view>& ruleListKinds() {
  static const std::vector<std::string_view> kinds = {
      "buildings", "infantry", "vehicles",  "aircraft",     "terrain",   "smudges", "animations", "voxelanims",
      "overlays",  "warheads", "tiberiums", "superweapons", "countries", "weapons", "sides",      "armors"};
  return kinds;
}

std::optional<std::vector<std::string>> listKind(const Rules& r, std::string_view kind) {
  if (kind == "buildings") return lines(r.buildingTypes.names());
  if (kind == "infantry") return lines(r.infantryTypes.names());
  if (kind == "vehicles") return lines(r.vehicleTypes.names());
  if (kind == "aircraft") return lines(r.aircraftTypes.names());
  if (kind == "terrain") return lines(r.terrainTypes.names());
  if (kind == "smudges") return lines(r.smudgeTypes.names());
  if (kind == "animations") return lines(r.animationTypes.names());
  if (kind == "voxelanims") return lines(r.voxelAnimTypes.names());
  if (kind == "overlays") return lines(r.overlayTypes.names());
  if (kind == "warheads") return lines(r.warheadTypes.names());
  if (kind == "tiberiums") return lines(r.tiberiumTypes.names());
  if (kind == "superweapons") return lines(r.superWeaponTypes.names());
  if (kind == "weapons") return lines(r.weaponTypes.names());
  std::vector<std::string> out;
  // From here on the entries carry their own id, which is printed as stored instead of being
  // counted.
  if (kind == "countries") {
    for (const auto& c : r.countries.countries()) out.push_back(std::to_string(c.id) + " " + c.name);
    return out;
  }
  if (kind == "sides") {
    for (const auto& s : r.sides.sides()) out.push_back(std::to_string(s.id) + " " + s.name);
    return out;
  }
  if (kind == "armors") {
    for (const auto& a : r.armors.types()) out.push_back(std::to_string(a.id) + " " + a.name);
    return out;
  }
  return std::nullopt;
}

std::optional<std::string> recordJson(const Rules& r, std::string_view name) {
  static constexpr ObjectType kOrder[] = {ObjectType::Building, ObjectType::Infantry, ObjectType::Vehicle,
                                          ObjectType::Aircraft, ObjectType::Terrain,  ObjectType::Overlay,
                                          ObjectType::Smudge,   ObjectType::VoxelAnim};
  JsonWriter w;
  for (const ObjectType type : kOrder) {
    // The first type in kOrder with a record of this name wins, and later types are not looked at.
    if (const auto* record = r.allObjectRules(type).find(std::string(name))) {
      (*record)->writeJson(w);
      return w.take();
    }
  }
  // Reached only when no object type has the name; the country map is keyed by nameKey, so the
  // name is converted first.
  if (const auto* country = r.countryRules.find(nameKey(name))) {
    (*country)->writeJson(w);
    return w.take();
  }
  return std::nullopt;
}

}  // namespace kestrum::data
