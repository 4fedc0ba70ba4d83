/*
 * Works out whether a map fits the engine and rules at hand, stopping at the first misfit.
 * MapSupport::check starts with tests on values the map already holds and only then pays for
 * cloning and merging the rule text. From the merged text it builds a Rules model, and checkRules
 * uses both: the model for the registered type names, the text for the keys in each type's
 * section. humanHouseCount serves the campaign branch alone.
 */
#include "data/maps/map_support.h"

#include <algorithm>

#include "base/js_number.h"
#include "data/ini/ini_text.h"
#include "data/rules/rules.h"
#include "data/vfs/content_profile.h"

namespace kestrum::data {
namespace {

bool same(std::string_view a, std::string_view b) { return mapNamesEqual(a, b); }

bool listed(const TypeRegistry& registry, std::string_view name) {
  return std::any_of(registry.names().begin(), registry.names().end(),
                     [&](const std::string& n) { return same(n, name); });
}

// An empty value and "none" both mean no reference. A weapon without a projectile or warhead is
// then a problem, while an unset link or list item is passed over.
bool skipped(std::string_view name) { return name.empty() || same(name, "none"); }

std::optional<MapProblem> problem(std::string key, std::optional<std::string> argument = std::nullopt) {
  return MapProblem{std::move(key), std::move(argument)};
}

// Stops at the first source that applies: houses flagged playerControl, then the map's own player
// entry, then the launch's player house. A player entry that matches no house gives 0 without
// falling through to the launch. check accepts exactly 1, so two matching houses fail just as none
// does.
int humanHouseCount(const MapFile& map, const MapLaunchOptions& launch) {
  const auto controlled =
      std::count_if(map.houses.begin(), map.houses.end(), [](const MapHouse& h) { return h.playerControl; });
  if (controlled > 0) return int(controlled);
  auto matches = [&](const MapHouse& h, std::string_view name, bool country) {
    return same(h.name, name) || same(h.sectionName, name) || (country && same(h.country, name));
  };
  if (map.basic.player) {
    const std::string& player = *map.basic.player;
    // The entry may be a house's key instead of its name: "2" matches the house whose key is 2. A
    // house matching both ways counts once.
    const auto index = ini_text::parseNumber(player, IniTextEncoding::Latin1);
    return int(std::count_if(map.houses.begin(), map.houses.end(), [&](const MapHouse& h) {
      return matches(h, player, false) || (index && *index == h.key);
    }));
  }
  if (!launch.playerHouse.empty())
    return int(std::count_if(map.houses.begin(), map.houses.end(),
                             [&](const MapHouse& h) { return matches(h, launch.playerHouse, true); }));
  return 0;
}

std::optional<MapProblem> checkRules(const IniFile& merged, const Rules& rules) {
  auto section = [&](std::string_view name) { return merged.getSection(name); };
  auto value = [&](std::string_view sectionName, std::string_view key) {
    const IniSection* s = section(sectionName);
    return s ? s->getString(key) : std::string();
  };
  // Weapons and warheads.
  for (const auto& weapon : rules.weaponTypes.names()) {
    const IniSection* s = section(weapon);
    if (!s || skipped(s->getString("Projectile")) || skipped(s->getString("Warhead")))
      return problem("TS:MapUnsupportedWeapon", weapon);
    const std::string warhead = s->getString("Warhead");
    // A warhead passes if it is registered or merely has a section of its own, so a map can bring
    // one without listing it.
    if (!listed(rules.warheadTypes, warhead) && !section(warhead)) return problem("TS:MapUnsupportedWarhead", warhead);
  }
  // The general type references.
  struct Reference {
    std::string_view key;
    const TypeRegistry Rules::*registry;
    std::string_view problemKey;
  };
  const Reference references[] = {
      {"BaseUnit", &Rules::vehicleTypes, "TS:MapUnsupportedTechno"},
      {"HarvesterUnit", &Rules::vehicleTypes, "TS:MapUnsupportedTechno"},
      {"DefaultMirageDisguises", &Rules::terrainTypes, "TS:MapUnsupportedTerrain"},
      {"Engineer", &Rules::infantryTypes, "TS:MapUnsupportedTechno"},
      {"AlliedCrew", &Rules::infantryTypes, "TS:MapUnsupportedTechno"},
      {"SovietCrew", &Rules::infantryTypes, "TS:MapUnsupportedTechno"},
      {"AlliedDisguise", &Rules::infantryTypes, "TS:MapUnsupportedTechno"},
      {"SovietDisguise", &Rules::infantryTypes, "TS:MapUnsupportedTechno"},
      {"CrateImg", &Rules::overlayTypes, "TS:MapUnsupportedOverlay"},
      {"WaterCrateImg", &Rules::overlayTypes, "TS:MapUnsupportedOverlay"},
  };
  if (const IniSection* general = section("General")) {
    for (const auto& ref : references) {
      for (const auto& name : general->getArray(ref.key)) {
        if (skipped(name)) continue;
        if (!listed(rules.*ref.registry, name)) return problem(std::string(ref.problemKey), name);
      }
    }
  }
  // Deploy and spawn links.
  for (const auto& building : rules.buildingTypes.names()) {
    // value gives an empty string when the section is missing, and skipped lets that through, so a
    // type without a section is no problem here.
    const std::string target = value(building, "UndeploysInto");
    if (!skipped(target) && !listed(rules.vehicleTypes, target)) return problem("TS:MapUnsupportedTechno", target);
  }
  for (const TypeRegistry* units : {&rules.vehicleTypes, &rules.infantryTypes, &rules.aircraftTypes}) {
    for (const auto& unit : units->names()) {
      const std::string spawns = value(unit, "Spawns");
      if (!skipped(spawns) && !listed(rules.aircraftTypes, spawns)) return problem("TS:MapUnsupportedTechno", spawns);
      const std::string deploys = value(unit, "DeploysInto");
      if (!skipped(deploys) && !listed(rules.buildingTypes, deploys))
        return problem("TS:MapUnsupportedTechno", deploys);
    }
  }
  return std::nullopt;
}

}  // namespace

bool engineSupportsTheater(EngineType engine, TheaterType theater) {
  return theaters::findTheaterSettings(engine, theater) != nullptr;
}

std::optional<MapProblem> MapSupport::check(const MapFile& map, const IniFile& rules, EngineType engine,
                                            const MapTheaterInfo& theaters, const MapLaunchOptions& launch) {
  if (map.basic.player || map.isCampaign || launch.campaign) {
    if (humanHouseCount(map, launch) != 1) return problem("TS:MapCampaignRequiresOneHuman");
    if (!map.getHomeLocation() && !map.getHomeLocation(true)) return problem("TXT_SCENARIO_TOO_SMALL", "0");
  }
  if (map.basic.iniFormat < 4) return problem("TS:MapUnsupportedGame");
  const bool campaign = map.basic.player || map.isCampaign || launch.campaign;
  if (!campaign && map.startingLocations.size() < 2)
    return problem("TXT_SCENARIO_TOO_SMALL", std::to_string(map.startingLocations.size()));
  const std::string theaterName(mapTheaterName(map.theaterType));
  if (!engineSupportsTheater(engine, map.theaterType)) return problem("TS:MapUnsupportedTheater", theaterName);
  // A theater the engine knows may still be unavailable; that reports the same key as an unknown
  // one.
  const auto tiles = theaters.tileCount(map.theaterType);
  if (!tiles) return problem("TS:MapUnsupportedTheater", theaterName);
  if (map.maxTileNum > *tiles) return problem("TS:MapUnsupportedTileSet");

  // Merging into a clone leaves the caller's rules unchanged for the next map.
  IniFile merged = rules.clone();
  merged.mergeWith(static_cast<const IniFile&>(map));
  // The model gets its own copy because checkRules still reads merged afterwards.
  const Rules model{IniFile(merged)};
  // A negative id skips the test, and checking the sign first keeps the cast from turning it into
  // a huge number. With 250 overlay types, ids 0 to 249 pass and 250 is reported.
  if (map.maxOverlayId >= 0 && std::size_t(map.maxOverlayId) >= model.overlayTypes.size())
    return problem("TS:MapUnsupportedOverlay", std::to_string(map.maxOverlayId));
  return checkRules(merged, model);
}

}  // namespace kestrum::data
