// Game::init: the map's own objects, the starting units, passability, start
// locations, credits and the lobby teams.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/game_path.h"
#include "base/log.h"
#include "data/ini/game_modes.h"
#include "data/ini/ini_file.h"
#include "data/maps/map_file.h"
#include "data/match/match_content.h"
#include "data/rules/rules.h"
#include "sim/game/game.h"
#include "sim/game/game_hooks.h"
#include "sim/game/game_internals.h"
#include "sim/game/starting_units.h"
#include "sim/game/whole_number.h"
#include "sim/map/bridge_overlay_ids.h"
#include "sim/map/bridges.h"
#include "sim/objects/object_art.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {

namespace {

// Falls back to 10 when the rules name no tech level, the same fallback that candidates in
// starting_units.cpp uses; the two must stay equal so that map ore and starting units follow one
// limit.
double gameTechLevel(const data::Rules& rules) { return rules.mpDialogSettings.techLevel.value_or(10); }

bool hasArtSection(Game& game, const data::ObjectRules& rules) { return game.art().hasObject(rules.name, rules.type); }

// A harvester the match can build: without one, ore would only be scenery.
bool harvesterAvailable(const data::Rules& rules) {
  // Names without a vehicle section are passed over, and a negative level never counts as
  // buildable. At tech level 10 a harvester of level 10 is enough, while one of level -1 or 11 is
  // not.
  const double techLevel = gameTechLevel(rules);
  for (const auto& name : rules.general.harvesterUnit) {
    if (!rules.hasObject(name, ObjectType::Vehicle)) continue;
    const double level = static_cast<const data::TechnoRules&>(rules.getObject(name, ObjectType::Vehicle)).techLevel;
    if (level >= 0 && level <= techLevel) return true;
  }
  return false;
}

// The map object of a section, or nothing with the warning of why not.
const data::ObjectRules* mapObjectRules(Game& game, std::string_view name, ObjectType type) {
  // Needs the mutable rules because a name without a section first gets a chance at defaults
  // through ensureMapObjectDefaults; only when that fails too is the object dropped. The returned
  // record belongs to the rules, not to the caller.
  auto& rules = game.mutableRules();
  if (!rules.hasObject(name, type) && !rules.ensureMapObjectDefaults(name, type)) {
    logWarning("Map object '" + std::string(name) + "' has no rules section. Skipping.");
    return nullptr;
  }
  const auto& record = rules.getObject(name, type);
  if (!hasArtSection(game, record)) {
    logWarning("Map object '" + std::string(name) + "' has no art section. Skipping.");
    return nullptr;
  }
  return &record;
}

// Declared ahead because createOverlays ends by calling it.
void createBridgeSpecs(Game& game);

// Returns null after warning about a cell the map lacks; the callers then skip that entry and
// carry on with the rest.
Tile* mapObjectTile(Game& game, int rx, int ry) {
  Tile* tile = game.map().tiles().getByMapCoords(rx, ry);
  if (!tile) logWarning("Invalid map object location (" + std::to_string(rx) + "," + std::to_string(ry) + ")");
  return tile;
}

// Map directions run 0..256 the opposite way round to the degrees used here: 64 becomes -90 + 360
// = 270, and 192 becomes 90. Adding 360 before the remainder keeps values up to 256 from turning
// negative, and both 0 and 256 end at 0.
double facingOf(double direction) { return std::fmod(-direction / 256 * 360 + 360, 360); }

// The thresholds are inclusive and tested from the top down, so 100 and 150 give Veteran and 200
// gives Elite.
VeteranLevel veterancyOf(double value) {
  if (value >= 200) return VeteranLevel::Elite;
  if (value >= 100) return VeteranLevel::Veteran;
  return VeteranLevel::None;
}

// Serves terrain and smudges, which have neither owner nor health. The withTiberium flag only
// matters for terrain.
void createNamedObjects(Game& game, const std::vector<data::MapNamedObject>& entries, ObjectType type,
                        bool withTiberium) {
  for (const auto& entry : entries) {
    const auto* rules = mapObjectRules(game, entry.name, type);
    if (!rules) continue;
    // The type test must come before the cast, since only terrain records are TerrainRules.
    if (!withTiberium && type == ObjectType::Terrain && static_cast<const data::TerrainRules*>(rules)->spawnsTiberium)
      continue;
    Tile* tile = mapObjectTile(game, entry.rx, entry.ry);
    if (!tile) continue;
    // The object is made only after every check has passed: createObject enters it in the game's
    // object list at once, so a later skip would leave an object there that never stands on the
    // map.
    game.spawnObject(game.createObject(type, entry.name), *tile);
  }
}

void createOverlays(Game& game, const data::MapFile& map, bool withTiberium) {
  const auto& rules = game.rules();
  // Low-bridge segments are checked and high-bridge pieces placed before the
  // overlays exist (Bridges::prepareMapOverlays).
  for (const auto& entry : Bridges::prepareMapOverlays(map.overlays)) {
    // An id the rules don't know is dropped without a warning, before its name is asked for.
    if (!rules.hasOverlayId(entry.id)) continue;
    const std::string& name = rules.getOverlayName(entry.id);
    const auto* record = mapObjectRules(game, name, ObjectType::Overlay);
    if (!record) continue;
    // Without a harvester to collect it, ore is left off the map altogether.
    if (!withTiberium && static_cast<const data::OverlayRules*>(record)->tiberium) continue;
    Tile* tile = mapObjectTile(game, entry.rx, entry.ry);
    if (!tile) continue;
    GameObject& object = game.createObject(ObjectType::Overlay, name);
    // Value and elevation are set before spawnObject, so the overlay enters the map in its final
    // state.
    if (object.isOverlay()) static_cast<Overlay&>(object).value = entry.value;
    if (isHighBridgeOverlay(entry.id)) object.position.setTileElevation(Bridges::kHighBridgeElevation);
    game.spawnObject(object, *tile);
  }
  // Runs after the loop, when all overlays of the map have been spawned, because the bridge search
  // needs them in place.
  createBridgeSpecs(game);
}

// Every bridge gets its spec; the cells under and beside its middle pieces
// get placeholders where the rules have the placeholder overlays.
void createBridgeSpecs(Game& game) {
  Bridges& bridges = game.map().bridges();
  // Specs are assigned before the placeholders are looked for.
  bridges.findAndAssignSpecs();
  const auto& rules = game.rules();
  for (const auto& placeholder : bridges.findPlaceholders()) {
    if (!rules.hasOverlayId(placeholder.overlayId)) continue;
    const std::string& name = rules.getOverlayName(placeholder.overlayId);
    // Asks the rules directly instead of going through mapObjectRules, so a missing placeholder
    // section is no cause for a warning and gets no defaults.
    if (!rules.hasObject(name, ObjectType::Overlay)) continue;
    game.spawnObject(game.createObject(ObjectType::Overlay, name), *placeholder.tile);
  }
}

// One body for structures, infantry, vehicles and aircraft. Rules, tile, owner and health are all
// checked before the object is created, so a rejected entry leaves nothing in the object list or
// with the player.
template <class Entry>
void createTechnos(Game& game, const std::vector<Entry>& entries, ObjectType type) {
  for (const auto& entry : entries) {
    const auto* rules = mapObjectRules(game, entry.name, type);
    if (!rules) continue;
    Tile* tile = mapObjectTile(game, entry.rx, entry.ry);
    if (!tile) continue;
    Player* owner = game.resolveMapOwner(entry.owner);
    if (!owner) {
      logWarning("Invalid owner \"" + entry.owner + "\" for map object");
      continue;
    }
    // Map health is in 256ths: 256 is 100 percent, 128 is 50.
    const double healthPercent = entry.health / 256 * 100;
    const auto& technoRules = static_cast<const data::TechnoRules&>(*rules);
    const bool rubble = type == ObjectType::Building && technoRules.leaveRubble;
    // Written as a negation so that a health that is not a number is treated like zero. Dead
    // entries are dropped, except buildings that leave rubble, which go on to be created and then
    // destroyed below.
    if (!(healthPercent > 0) && !rubble) continue;

    auto& techno = static_cast<Techno&>(game.createObject(type, entry.name));
    // Created owned: no owner change to announce.
    techno.owner = owner;
    owner->addOwnedObject(techno);
    // Clamped because a rubble building may arrive here with a negative health.
    hooks::setHealthPercent(techno, std::max(0.0, healthPercent));
    // Decided at compile time, so entry types not derived from MapVehicle need not have direction,
    // onBridge or veterancy fields at all.
    if constexpr (std::is_base_of_v<data::MapVehicle, Entry>) {
      if (techno.isUnit()) {
        auto& unit = static_cast<Unit&>(techno);
        unit.direction = facingOf(entry.direction);
        unit.onBridge = entry.onBridge;
      }
      techno.veteranLevel = veterancyOf(entry.veterancy);
    } else {
      if (techno.isBuilding()) static_cast<Building&>(techno).direction = 0;
    }
    if constexpr (std::is_same_v<Entry, data::MapInfantry>) {
      // Sub-cells are 0..4; anything else in the map stands in the middle.
      const int subCell = wholeInt(entry.subCell).value_or(0);
      techno.position.desiredSubCell = subCell >= 0 && subCell <= 4 ? subCell : 0;
    }
    game.spawnObject(techno, *tile);
    // The building has to stand on its tile before it is destroyed, so that its rubble is left in
    // the right place.
    if (!(healthPercent > 0)) game.destroyObject(techno);
  }
}

}  // namespace

// The steps build on each other: starting units look for cells among the map objects already
// placed, and passability is computed once both are there. The match content and its map must be
// set before the call.
void Game::init(Player* local) {
  localPlayer = local;
  const data::MapFile& mapFile = *content_->map;

  // 1. The map's objects.
  const bool withTiberium = harvesterAvailable(*rules_);
  createNamedObjects(*this, mapFile.terrains, ObjectType::Terrain, withTiberium);
  createOverlays(*this, mapFile, withTiberium);
  createNamedObjects(*this, mapFile.smudges, ObjectType::Smudge, true);
  createTechnos(*this, mapFile.structures, ObjectType::Building);
  createTechnos(*this, mapFile.infantries, ObjectType::Infantry);
  createTechnos(*this, mapFile.vehicles, ObjectType::Vehicle);
  createTechnos(*this, mapFile.aircrafts, ObjectType::Aircraft);

  // 2. Starting units.
  if (!campaignMode) {
    // All plans are made before the first unit is placed. Planning throws when a player has no
    // base unit or start location, and then no player's starting units have been created yet.
    const auto plans = planStartingUnits(*this);
    for (const auto& plan : plans) placeStartingUnits(*this, plan);
  }

  // 3. Passability, shroud, crates, start locations and credits.
  hooks::computeAllPassabilityGraphs(*this);
  for (Player* player : playerList.getNonNeutral()) {
    if (player->isObserver()) continue;
    bool ownCredits = false;
    // No break after a match: if a player has several entries, the last one counts. A campaign
    // entry replaces the lobby credits rather than adding to them, and negative amounts become 0.
    for (const auto& [housePlayer, credits] : campaignCredits_) {
      if (housePlayer != player) continue;
      player->setCredits(std::max(0.0, credits));
      ownCredits = true;
    }
    if (!ownCredits) player->setCredits(std::max(0.0, gameOpts.credits));
  }

  // 4. Lobby teams.
  if (!campaignMode && rules_->mpDialogSettings.alliesAllowed.value_or(true)) {
    // Team ids run from 0 to maxSlots - 1, so an entry with team -1 is in no team and gets no
    // forced alliance.
    for (double team = 0; team < gameOpts.maxSlots; ++team) {
      std::vector<Player*> members;
      for (const auto& entry : lobbyTeams_) {
        if (entry.teamId == team && !entry.player->isObserver()) members.push_back(entry.player);
      }
      // Visits each pair once: members 0, 1 and 2 give 0-1, 0-2 and 1-2. A team of one forms no
      // alliance.
      for (std::size_t i = 0; i < members.size(); ++i)
        for (std::size_t j = i + 1; j < members.size(); ++j) alliances.forceAlliance(*members[i], *members[j]);
    }
  }
}

// Campaigns count the players in the game, other matches the lobby options. Two humans of whom one
// observes, two AIs and an empty AI slot make 1 + 2 = 3.
void GameInternals::setStartingPlayerCount(Game& game, bool campaign) {
  double count = 0;
  if (campaign) {
    for (Player* player : game.getNonNeutralPlayers()) count += player->isObserver() ? 0 : 1;
  } else {
    // Observers watch: one AI under an observer's eyes plays alone.
    for (const auto& human : game.gameOpts.humanPlayers) count += human.countryId == kObserverCountry ? 0 : 1;
    for (const auto& ai : game.gameOpts.aiPlayers) count += ai && ai->countryId != kObserverCountry ? 1 : 0;
  }
  game.startingPlayerCount_ = count;
}

}  // namespace kestrum::sim
