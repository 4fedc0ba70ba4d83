#pragma once
// The registry of spawned objects: id -> object in spawn order.
#include <cstdint>
#include <vector>

#include "base/containers/ordered_map.h"
#include "sim/game/event_dispatcher.h"

namespace kestrum::sim {

class GameObject;

class World {
 public:
  // Throws "Trying to add an already existing object".
  void spawnObject(GameObject& object);
  // Throws "Trying to remove non-existent object".
  void removeObject(GameObject& object);
  // Throws "Object with id ${id} doesn't exist". Ids from outside the world
  // (actions, replays, saves) go through hasObjectId first.
  GameObject& getObjectById(double id) const;
  bool hasObjectId(double id) const;
  GameObject* findObjectById(double id) const;
  // Spawn order.
  std::vector<GameObject*> getAllObjects() const;
  std::size_t size() const { return objects_.size(); }

  EventDispatcher<GameObject&> onObjectSpawned;
  EventDispatcher<GameObject&> onObjectRemoved;

 private:
  OrderedMap<std::int32_t, GameObject*> objects_;
};

}  // namespace kestrum::sim
