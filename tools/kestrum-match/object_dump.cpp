/*
 * Prints the state of a finished world as text lines that can be compared between runs. The
 * objects are copied into a list and sorted by id, which makes the output independent of the order
 * in which the world keeps them.
 */
#include "object_dump.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include "sim/game/game.h"
#include "sim/map/tile.h"
#include "sim/objects/game_object.h"
#include "sim/objects/tasks/task.h"
#include "sim/objects/techno.h"
#include "sim/objects/unit_order_trait.h"
#include "sim/players/player.h"

namespace kestrum::tools {
namespace {

// An object that is not a Techno, or a Techno without an owner, gives -1.
int ownerIndex(const sim::GameObject& object) {
  const auto* techno = dynamic_cast<const sim::Techno*>(&object);
  if (!techno || !techno->owner) return -1;
  return static_cast<int>(techno->owner->playerListIndex());
}

// "-" keeps the column filled when there is no order trait or no task.
std::string taskNames(const sim::GameObject& object) {
  const auto* orders = object.traits.find<sim::UnitOrderTrait>();
  if (!orders || orders->getTasks().empty()) return "-";
  std::string names;
  for (const auto& task : orders->getTasks()) {
    if (!names.empty()) names += ',';
    names += task->typeName();
  }
  return names;
}

}  // namespace

void writeObjectDump(const sim::Game& game, std::ostream& out) {
  auto objects = game.world.getAllObjects();
  std::stable_sort(objects.begin(), objects.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
  for (const auto* object : objects) {
    // Without a tile both coordinates print as -1.
    const auto* tile = object->position.tile;
    out << object->id << ' ' << data::objectTypeName(object->type) << ' ' << object->name << ' ' << ownerIndex(*object)
        << ' ' << (tile ? tile->rx : -1) << ' ' << (tile ? tile->ry : -1) << ' ' << taskNames(*object) << '\n';
  }
}

}  // namespace kestrum::tools
