// The factory constructor that binds new objects to the map's cells. Apart
// from the rest of the factory so that a factory without a map needs nothing
// of the map model.
#include "sim/objects/game_object.h"
#include "sim/objects/object_factory.h"

namespace kestrum::sim {

ObjectFactory::ObjectFactory(const data::Rules& rules, ObjectArtCollection& art, BoxedVar<double>& nextObjectId,
                             const TileCollection& tiles)
    : ObjectFactory(rules, art, nextObjectId) {
  bindToMap_ = [&tiles](GameObject& obj) { obj.position.attach(tiles); };
}

}  // namespace kestrum::sim
