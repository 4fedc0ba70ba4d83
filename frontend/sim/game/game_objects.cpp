// Game object creation: the object factory and art collection of a match, and
// the two ways objects are made.
#include <stdexcept>
#include <string>

#include "data/rules/rules.h"
#include "sim/game/game.h"
#include "sim/game/game_internals.h"
#include "sim/objects/object_art.h"
#include "sim/objects/object_factory.h"
#include "sim/objects/orders/game_order_world.h"
#include "sim/objects/orders/order_factory.h"
#include "sim/objects/orders/order_trait_attachers.h"
#include "sim/objects/selection/order_selection.h"
#include "sim/objects/selection/unit_selection.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {

void GameInternals::createParts(Game& game) {
  game.artCollection_ = std::make_shared<ObjectArtCollection>(game.rules(), game.artIni());
  game.objectFactory_ =
      std::make_shared<ObjectFactory>(game.rules(), *game.artCollection_, game.nextObjectId, game.map().tiles());
  registerOrderTraitAttachers(*game.objectFactory_);
  Game* self = &game;
  game.unitSelection_ = std::make_shared<UnitSelection>(game.events, [self] { return self->localPlayer; });
  game.orderSelections_ = std::make_shared<OrderSelections>();
  auto orderWorld = std::make_shared<GameOrderWorld>(game);
  game.orderFactory_ = std::make_shared<OrderFactory>(*orderWorld);
  game.orderWorld_ = std::move(orderWorld);
}

GameObject& Game::createObject(ObjectType type, std::string_view name) {
  objects_.push_back(objectFactory_->create(type, name));
  return *objects_.back();
}

Techno& Game::createUnitForPlayer(const data::TechnoRules& rules, Player& player) {
  const ObjectType type = rules.type;
  if (type != ObjectType::Aircraft && type != ObjectType::Vehicle && type != ObjectType::Infantry) {
    throw std::invalid_argument("Attempted to create an invalid unit type \"" +
                                std::string(data::objectTypeName(type)) + "\"");
  }
  auto& unit = static_cast<Techno&>(createObject(type, rules.name));
  unit.owner = &player;
  player.addOwnedObject(unit);
  // What selling it gives back is worked out from this (the sell trait,
  // when built, sets it the same way).
  unit.purchaseValue = rules.effectiveCost;
  return unit;
}

}  // namespace kestrum::sim
