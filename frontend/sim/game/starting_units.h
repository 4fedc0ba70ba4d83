#pragma once
// Starting units of a skirmish: what each combatant gets and where it stands.
//
// - The base unit: the first of the rules' BaseUnit list that the player's
//   country owns (std::runtime_error "No suitable MCV found for player country
//   <country>"), at the player's start location ("No starting location found
//   for player <name>").
// - The candidates: infantry then vehicle types allowed to start in
//   multiplayer, not naval, with a tech level from 0 to the game's, not a base
//   unit, owned by some combatant's country. Budget = the candidates' average
//   cost x the unit count.
// - Of the candidates the player's country owns, each vehicle type gets
//   ceil((2/3) / number of vehicle types x budget / cost) units, taken from the
//   remaining budget; the infantry types then split what remains equally, each
//   ceil(share / cost) units. Each loop stops once the budget is spent. A type
//   that costs nothing gets no units (it would never spend the budget).
// - In the "Unholy" game mode the player also gets one of each other base unit.
// - Placement: the cells of rings 0..4 around the start location that are
//   in bounds, passable and free, ring by ring; infantry fill the sub-cells of
//   a cell; when the rings run out, further units go round-robin into the
//   rings 1..2 around the cells already used. A unit with no cell left is not
//   created (a warning says so).
// - Veterancy: every starting unit is elite when the rules' InitialVeteran is
//   on; otherwise a type the country makes veteran starts veteran.
#include <utility>
#include <vector>

namespace kestrum::data {
struct TechnoRules;
}

namespace kestrum::sim {

class Game;
class Player;
class Tile;

struct StartingUnitPlan {
  Player* player = nullptr;
  Tile* start = nullptr;
  const data::TechnoRules* baseUnit = nullptr;
  // Types and counts, in the order they are placed (other base units first).
  std::vector<std::pair<const data::TechnoRules*, int>> units;
};

// One plan per combatant, in player order.
std::vector<StartingUnitPlan> planStartingUnits(Game& game);
void placeStartingUnits(Game& game, const StartingUnitPlan& plan);

}  // namespace kestrum::sim
