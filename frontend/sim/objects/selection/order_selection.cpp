/*
 * Holds selected objects by id, one selection per player, and filters out destroyed or crashing
 * ones on reading instead of removing them.
 */
#include "sim/objects/selection/order_selection.h"

#include "sim/objects/game_object.h"

namespace kestrum::sim {

void OrderSelection::set(const std::vector<GameObject*>& objects) {
  objects_.clear();
  for (GameObject* object : objects) {
    if (object) objects_.insert(object->id, object);
  }
}

std::vector<GameObject*> OrderSelection::getSelection() const {
  std::vector<GameObject*> live;
  live.reserve(objects_.size());
  for (const auto& entry : objects_) {
    // Stored pointers are dereferenced here, so an object must outlive its entry.
    if (!entry.value->isDestroyed && !entry.value->isCrashing) live.push_back(entry.value);
  }
  return live;
}

bool OrderSelection::contains(const GameObject& object) const {
  const auto* found = objects_.find(object.id);
  // The pointer is compared too, so another object with the same id does not match.
  return found && *found == &object && !object.isDestroyed && !object.isCrashing;
}

OrderSelection& OrderSelections::forPlayer(const Player& player) {
  return selections_.insert(&player, OrderSelection{}).first;
}

const OrderSelection* OrderSelections::find(const Player& player) const { return selections_.find(&player); }

}  // namespace kestrum::sim
