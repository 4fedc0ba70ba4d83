/*
 * Works out which units each player starts with and puts them on the map. planStartingUnits turns
 * the average cost of the eligible types into a budget and splits it into counts for each
 * combatant; placeStartingUnits then carries out one plan, spreading the units outwards from the
 * start cell. Plans point at rules records and tiles owned elsewhere, so those must outlive them.
 */
#include "sim/game/starting_units.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "base/game_path.h"
#include "base/log.h"
#include "data/ini/game_modes.h"
#include "data/rules/rules.h"
#include "sim/game/game.h"
#include "sim/game/game_hooks.h"
#include "sim/game/whole_number.h"
#include "sim/map/coords.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {

namespace {

// Radius 4 covers the 9 by 9 cells around the start, radius 2 the 5 by 5 cells around a cell
// already taken.
constexpr int kStartSpiralRadius = 4;
constexpr int kOverflowSpiralRadius = 2;
constexpr int kInfantryPerCell = static_cast<int>(kInfantrySubCells.size());
// More units of one type than any map has cells for: placement runs out of
// room long before, so a huge unit count costs a warning, not the match.
constexpr double kMaxUnitsPerType = 1e6;

// The cap is applied before the cast, because converting a double too large for an int is
// undefined.
int unitCount(double n) { return static_cast<int>(std::min(n, kMaxUnitsPerType)); }

bool ownedBy(const data::TechnoRules& rules, const data::CountryRules& country) {
  for (const auto& owner : rules.owner)
    if (equalsIgnoreCase(owner, country.name)) return true;
  return false;
}

bool isBaseUnit(const data::Rules& rules, std::string_view name) {
  for (const auto& base : rules.general.baseUnit)
    if (equalsIgnoreCase(base, name)) return true;
  return false;
}

// The first match in the order of the rules' base unit list wins. Null means the country owns none
// of them, which planStartingUnits treats as an error.
const data::TechnoRules* baseUnitFor(const data::Rules& rules, const data::CountryRules& country) {
  for (const auto& name : rules.general.baseUnit) {
    const auto* found = rules.vehicleRules.find(name);
    if (found && ownedBy(**found, country)) return found->get();
  }
  return nullptr;
}

// One pool serves the whole match: a type is in it once if at least one combatant's country owns
// it. Base units stay out, since plans add them separately and their cost would raise the average.
std::vector<const data::TechnoRules*> candidates(const Game& game) {
  const auto& rules = game.rules();
  const double techLevel = rules.mpDialogSettings.techLevel.value_or(10);
  const auto combatants = game.getCombatants();
  std::vector<const data::TechnoRules*> out;
  auto consider = [&](const data::TechnoRules& type) {
    if (!type.allowedToStartInMultiplayer || type.naval) return;
    if (!(type.techLevel >= 0 && type.techLevel <= techLevel)) return;
    if (isBaseUnit(rules, type.name)) return;
    for (const Player* player : combatants)
      if (player->country() && ownedBy(type, *player->country())) return out.push_back(&type);
  };
  for (const auto& entry : rules.infantryRules) consider(*entry.value);
  for (const auto& entry : rules.vehicleRules) consider(*entry.value);
  return out;
}

// Vehicles share two thirds of the budget evenly and infantry share what is left. With 3000, one
// vehicle type at 600 gets ceil(2000 / 600) = 4 and leaves 600; infantry at 200 and 100 then have
// 300 each, giving 2 and 3.
std::vector<std::pair<const data::TechnoRules*, int>> unitCounts(const std::vector<const data::TechnoRules*>& pool,
                                                                 const data::CountryRules& country, double budget) {
  std::vector<const data::TechnoRules*> vehicles, infantry;
  for (const auto* type : pool) {
    if (!ownedBy(*type, country)) continue;
    (type->type == ObjectType::Vehicle ? vehicles : infantry).push_back(type);
  }
  std::vector<std::pair<const data::TechnoRules*, int>> counts;
  double remaining = budget;
  for (const auto* type : vehicles) {
    if (remaining <= 0) break;
    // Guards the division below. A type without a cost still counts in vehicles.size(), so its
    // part of the budget is left for the infantry.
    if (!(type->cost > 0)) continue;
    const double n = std::ceil(2.0 / 3.0 / static_cast<double>(vehicles.size()) * budget / type->cost);
    counts.emplace_back(type, unitCount(n));
    // Rounding up can overspend, which is why the loops stop once nothing remains: types late in
    // the list may get no units.
    remaining -= n * type->cost;
  }
  // Fixed before the loop, so what one infantry type overspends does not shrink the share of the
  // next.
  const double share = infantry.empty() ? 0 : remaining / static_cast<double>(infantry.size());
  for (const auto* type : infantry) {
    if (remaining <= 0) break;
    if (!(type->cost > 0)) continue;
    const double n = std::ceil(share / type->cost);
    counts.emplace_back(type, unitCount(n));
    remaining -= n * type->cost;
  }
  return counts;
}

// The cells at ring distance d around `centre`: bottom edge right to left,
// right edge bottom to top, top edge left to right, left edge top to bottom
// (ring 0 is the cell itself).
std::vector<Tile*> ring(const Game& game, const Tile& centre, int d) {
  const auto& tiles = const_cast<Game&>(game).map().tiles();
  std::vector<Tile*> out;
  auto add = [&](int rx, int ry) {
    // Cells off the map are left out, so a ring near the edge is shorter.
    if (Tile* t = tiles.getByMapCoords(rx, ry)) out.push_back(t);
  };
  const int x0 = centre.rx - d, x1 = centre.rx + d, y0 = centre.ry - d, y1 = centre.ry + d;
  if (d == 0) {
    add(centre.rx, centre.ry);
    return out;
  }
  // The runs are trimmed so that no corner is visited twice: ring 1 has 3 + 2 + 2 + 1 = 8 cells.
  // Placement follows this order, so changing it moves the starting units.
  for (int x = x1; x >= x0; --x) add(x, y1);
  for (int y = y1 - 1; y >= y0; --y) add(x1, y);
  for (int x = x1 - 1; x >= x0; --x) add(x, y0);
  for (int y = y0 + 1; y <= y1 - 1; ++y) add(x0, y);
  return out;
}

// The game-wide rule comes first and makes every starting unit Elite; the country lists can only
// give Veteran.
VeteranLevel startingVeterancy(const Game& game, const Player& player, const data::TechnoRules& type) {
  if (game.rules().initialVeteran()) return VeteranLevel::Elite;
  const auto* country = player.country();
  if (!country) return VeteranLevel::None;
  const auto& list = type.type == ObjectType::Infantry   ? country->veteranInfantry
                     : type.type == ObjectType::Aircraft ? country->veteranAircraft
                                                         : country->veteranUnits;
  for (const auto& name : list)
    if (equalsIgnoreCase(name, type.name)) return VeteranLevel::Veteran;
  return VeteranLevel::None;
}

}  // namespace

std::vector<StartingUnitPlan> planStartingUnits(Game& game) {
  const auto& rules = game.rules();
  const auto pool = candidates(game);
  double costSum = 0;
  for (const auto* type : pool) costSum += type->cost;
  // Pool costs of 200 and 600 average 400, so a unit count of 10 gives 4000. Each combatant gets
  // the same budget, even if its country owns only part of the pool.
  const double budget = pool.empty() ? 0 : costSum / static_cast<double>(pool.size()) * game.gameOpts.unitCount;

  std::vector<StartingUnitPlan> plans;
  for (Player* player : game.getCombatants()) {
    StartingUnitPlan plan;
    plan.player = player;
    plan.baseUnit = baseUnitFor(rules, *player->country());
    if (!plan.baseUnit) throw std::runtime_error("No suitable MCV found for player country " + player->country()->name);
    // A start location that is not a whole number is looked up as -1. Both an empty result and a
    // null tile count as missing.
    const auto start = game.map().getStartingLocation(wholeInt(player->startLocation()).value_or(-1));
    if (!start || !*start) throw std::runtime_error("No starting location found for player " + player->name());
    plan.start = *start;
    // In this mode a player also gets one of each other base unit, whichever country owns it. They
    // are added first and so are placed closest to the start.
    if (game.gameModeType == data::GameModeType::Unholy) {
      for (const auto& name : rules.general.baseUnit) {
        const auto* other = rules.vehicleRules.find(name);
        if (other && other->get() != plan.baseUnit) plan.units.emplace_back(other->get(), 1);
      }
    }
    for (const auto& count : unitCounts(pool, *player->country(), budget)) plan.units.push_back(count);
    plans.push_back(std::move(plan));
  }
  return plans;
}

void placeStartingUnits(Game& game, const StartingUnitPlan& plan) {
  Player& player = *plan.player;
  auto create = [&](const data::TechnoRules& type) -> Techno& {
    Techno& unit = game.createUnitForPlayer(type, player);
    unit.veteranLevel = startingVeterancy(game, player, type);
    return unit;
  };
  // The base unit goes on the start cell without asking canPlaceStartingUnit.
  game.spawnObject(create(*plan.baseUnit), *plan.start);

  // Cells taken by this placement (a cell holds one vehicle or up to three infantry).
  std::vector<Tile*> used{plan.start};
  auto isUsed = [&](Tile* t) { return std::find(used.begin(), used.end(), t) != used.end(); };
  auto usable = [&](Tile* t, const data::TechnoRules& type) {
    return !isUsed(t) && hooks::canPlaceStartingUnit(game, *t, type);
  };

  // The big spiral, ring by ring, then round-robin small spirals.
  int ringDistance = 0;
  std::vector<Tile*> ringCells;
  std::size_t ringAt = 0;
  std::size_t overflowAt = 0;
  // The search position lives outside the lambda and carries over between calls and types. A cell
  // the big spiral passed over for one type is not offered by it to the next, though a small
  // spiral can still reach it.
  auto nextCell = [&](const data::TechnoRules& type) -> Tile* {
    while (ringDistance <= kStartSpiralRadius) {
      if (ringAt >= ringCells.size()) {
        ringCells = ring(game, *plan.start, ringDistance++);
        ringAt = 0;
        continue;
      }
      Tile* t = ringCells[ringAt++];
      if (usable(t, type)) return t;
    }
    // Each later call starts from the next centre, which spreads the overflow around. Cells taken
    // here become centres themselves, so the occupied area can keep growing outwards; null comes
    // back only after every current centre has been tried.
    const std::size_t around = used.size();
    for (std::size_t tried = 0; tried < around; ++tried) {
      Tile* centre = used[overflowAt++ % around];
      for (int d = 1; d <= kOverflowSpiralRadius; ++d)
        for (Tile* t : ring(game, *centre, d))
          if (usable(t, type)) return t;
    }
    return nullptr;
  };

  for (const auto& [type, count] : plan.units) {
    int left = count;
    while (left > 0) {
      Tile* cell = nextCell(*type);
      if (!cell) {
        logWarning("[Game] No room for " + std::to_string(left) + " starting " + type->name + " of player " +
                   player.name());
        // Ends this type only; the next may still find room, because the placement check depends
        // on the type.
        break;
      }
      used.push_back(cell);
      // With three infantry to a cell, seven of them take three cells as 3, 3 and 1.
      const int here = type->type == ObjectType::Infantry ? std::min(left, kInfantryPerCell) : 1;
      for (int i = 0; i < here; ++i) {
        Techno& unit = create(*type);
        if (type->type == ObjectType::Infantry)
          unit.position.desiredSubCell = kInfantrySubCells[static_cast<std::size_t>(i)];
        // The sub-cell is set before spawning, so that infantry sharing the cell enter it on
        // different spots.
        game.spawnObject(unit, *cell);
      }
      left -= here;
    }
  }
}

}  // namespace kestrum::sim
