#pragma once
// Order selections: the units each player's next orders go to (simulation
// side, one per player). A SelectUnits action replaces a player's selection;
// OrderUnits builds its orders from it.
//
// Model
// - A selection keeps its objects in the order they were selected; `set`
//   replaces them all.
// - `getSelection` leaves out destroyed and crashing objects, so a unit that
//   died since it was selected never receives an order. Objects are held by
//   pointer: the game keeps every object it created until the match ends.
// - Which ids of an action become the selection (own units, the last foreign
//   one, selectable rules) is decided by the action's processing.
#include <cstdint>
#include <vector>

#include "base/containers/ordered_map.h"

namespace kestrum::sim {

class GameObject;
class Player;

class OrderSelection {
 public:
  void set(const std::vector<GameObject*>& objects);
  void clear() { objects_.clear(); }
  std::vector<GameObject*> getSelection() const;
  bool contains(const GameObject& object) const;
  std::size_t size() const { return objects_.size(); }

 private:
  OrderedMap<std::int32_t, GameObject*> objects_;
};

class OrderSelections {
 public:
  // The player's selection, created empty on first use.
  OrderSelection& forPlayer(const Player& player);
  const OrderSelection* find(const Player& player) const;

 private:
  OrderedMap<const Player*, OrderSelection> selections_;
};

}  // namespace kestrum::sim
