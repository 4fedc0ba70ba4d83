/*
 * Keeps raw pointers to the spawned objects in an ordered map keyed by id, and announces each
 * change through an event. An event goes out after the map has changed, so a spawn listener can
 * already find the object by id and a removal listener no longer can. Lookups take the id as a
 * double and share one path that turns an unusable id into a miss.
 */
#include "sim/game/world.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "base/js_number.h"
#include "sim/objects/game_object.h"

namespace kestrum::sim {

namespace {
// Only whole ids in the id range name an object; anything else is a miss.
bool toObjectKey(double id, std::int32_t& key) {
  // The range test is negated so that NaN fails it too, which keeps the cast below defined.
  if (!(id >= 1 && id <= 2147483647.0) || std::floor(id) != id) return false;
  key = static_cast<std::int32_t>(id);
  return true;
}
}  // namespace

void World::spawnObject(GameObject& object) {
  if (objects_.contains(object.id)) throw std::runtime_error("Trying to add an already existing object");
  objects_.set(object.id, &object);
  onObjectSpawned.dispatch(object);
}

void World::removeObject(GameObject& object) {
  if (!objects_.erase(object.id)) throw std::runtime_error("Trying to remove non-existent object");
  onObjectRemoved.dispatch(object);
}

GameObject* World::findObjectById(double id) const {
  std::int32_t key = 0;
  if (!toObjectKey(id, key)) return nullptr;
  auto* found = objects_.find(key);
  return found ? *found : nullptr;
}

bool World::hasObjectId(double id) const { return findObjectById(id) != nullptr; }

GameObject& World::getObjectById(double id) const {
  if (auto* object = findObjectById(id)) return *object;
  throw std::runtime_error("Object with id " + numberToString(id) + " doesn't exist");
}

std::vector<GameObject*> World::getAllObjects() const {
  std::vector<GameObject*> all;
  all.reserve(objects_.size());
  for (const auto& entry : objects_) all.push_back(entry.value);
  return all;
}

}  // namespace kestrum::sim
