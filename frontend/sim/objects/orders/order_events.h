#pragma once
// The events that orders, entering, capturing, transports, deploying and
// selection dispatch through the game's event bus. Each carries the objects
// it concerns; listeners read them during the dispatch only.
#include "sim/game/event_bus.h"

namespace kestrum::sim {

class GameObject;
class Player;
class Tile;

// One object and, where the kind names them, a second object and a player.
class ObjectPairEvent : public GameEvent {
 public:
  ObjectPairEvent(GameEventType type, GameObject& first, GameObject* second = nullptr, Player* player = nullptr)
      : GameEvent(type), first(first), second(second), player(player) {}
  GameObject& first;
  GameObject* second;
  Player* player;
};

// RallyPointChange: a factory's rally point moved to `tile`.
class RallyPointChangeEvent : public GameEvent {
 public:
  RallyPointChangeEvent(GameObject& building, Tile* tile)
      : GameEvent(GameEventType::RallyPointChange), building(building), tile(tile) {}
  GameObject& building;
  Tile* tile;
};

// PrimaryFactoryChange: `building` became its owner's primary factory.
inline ObjectPairEvent PrimaryFactoryChangeEvent(GameObject& building) {
  return ObjectPairEvent(GameEventType::PrimaryFactoryChange, building);
}
// EnterObject (target, unit), EnterTransport (transport, unit).
inline ObjectPairEvent EnterObjectEvent(GameObject& target, GameObject& unit) {
  return ObjectPairEvent(GameEventType::EnterObject, target, &unit);
}
inline ObjectPairEvent EnterTransportEvent(GameObject& transport, GameObject& unit) {
  return ObjectPairEvent(GameEventType::EnterTransport, transport, &unit);
}
// BuildingCapture (building, previous owner).
inline ObjectPairEvent BuildingCaptureEvent(GameObject& building, Player* previousOwner) {
  return ObjectPairEvent(GameEventType::BuildingCapture, building, nullptr, previousOwner);
}
// BuildingInfiltration (building, spy).
inline ObjectPairEvent BuildingInfiltrationEvent(GameObject& building, GameObject& spy) {
  return ObjectPairEvent(GameEventType::BuildingInfiltration, building, &spy);
}
// BuildingGarrison (building, unit).
inline ObjectPairEvent BuildingGarrisonEvent(GameObject& building, GameObject& unit) {
  return ObjectPairEvent(GameEventType::BuildingGarrison, building, &unit);
}
// ObjectMorph (from, to).
inline ObjectPairEvent ObjectMorphEvent(GameObject& from, GameObject& to) {
  return ObjectPairEvent(GameEventType::ObjectMorph, from, &to);
}
// UnitRecycle (unit, building).
inline ObjectPairEvent UnitRecycleEvent(GameObject& unit, GameObject& building) {
  return ObjectPairEvent(GameEventType::UnitRecycle, unit, &building);
}
// DeployNotAllowed (unit).
inline ObjectPairEvent DeployNotAllowedEvent(GameObject& unit) {
  return ObjectPairEvent(GameEventType::DeployNotAllowed, unit);
}
// ObjectSelected (unit): the local player newly selected one of its units.
inline ObjectPairEvent ObjectSelectedEvent(GameObject& unit) {
  return ObjectPairEvent(GameEventType::ObjectSelected, unit);
}

}  // namespace kestrum::sim
