#pragma once
// The saved state of one game object: what a save carries to bring the
// object back in a fresh world, next to the rules and art its type gives it.
//
// captureObjectState gives { version 1, id, type, name, position, the
// life-cycle flags, deathType, techno (owner, the copied rules flags, guard
// mode and area, purchase value, sight, veteran level, limbo data, debug
// label, warped out), kind (the kind's own fields), traits: [{ name, state }]
// (every StatefulTrait, in trait order) }. Cells are [rx, ry]; the owner is
// its player-list index (-1 for none).
//
// restoreObjectState is strict: the target must be an object of the same id,
// type and name, made by the factory (so it has the same traits). Every
// member is checked; a record that does not fit throws std::invalid_argument
// ("Invalid game object state: position.tile", "Unsupported game object state
// version: 2", "Invalid game object state: traits[1] (expected HealthTrait)"),
// and the object is left as it was, traits included. Cells and players are
// resolved through the world being restored ("Cannot restore game object
// state: cell 3,4 does not exist", "... player 5 does not exist").
#include <functional>

#include "data/rules/state_value.h"

namespace kestrum::sim {

class GameObject;
class Player;
class Tile;

struct ObjectStateWorld {
  std::function<Tile*(int rx, int ry)> tileAt;
  std::function<Player*(int index)> playerAt;
};

data::StateValue captureObjectState(const GameObject& obj);
void restoreObjectState(GameObject& obj, const data::StateValue& state, const ObjectStateWorld& world);

}  // namespace kestrum::sim
