#pragma once
// The payloads of the events the Game itself dispatches (event_bus.h). Each
// names the objects and players it concerns by reference: a handler runs
// inside the dispatch, while they are all still alive, and copies what it
// wants to keep (the page's event buffer keeps ids and values, never
// pointers).
#include "sim/game/event_bus.h"

namespace kestrum::sim {

class GameObject;
class Player;
struct AttackerInfo;

// ObjectSpawn, ObjectUnspawn and every other event about one object.
class ObjectEvent : public GameEvent {
 public:
  ObjectEvent(GameEventType type, GameObject& target) : GameEvent(type), target(target) {}
  GameObject& target;
};

class ObjectDestroyEvent : public GameEvent {
 public:
  ObjectDestroyEvent(GameObject& target, const AttackerInfo* attacker, bool incidental)
      : GameEvent(GameEventType::ObjectDestroy), target(target), attacker(attacker), incidental(incidental) {}
  GameObject& target;
  const AttackerInfo* attacker;  // nullptr: nobody is to blame
  bool incidental;
};

class ObjectOwnerChangeEvent : public GameEvent {
 public:
  ObjectOwnerChangeEvent(GameObject& target, Player* previousOwner)
      : GameEvent(GameEventType::ObjectOwnerChange), target(target), previousOwner(previousOwner) {}
  GameObject& target;
  Player* previousOwner;
};

// ObjectDiscovered: `player` saw `target` for the first time.
class ObjectDiscoveredEvent : public GameEvent {
 public:
  ObjectDiscoveredEvent(GameObject& target, Player& player)
      : GameEvent(GameEventType::ObjectDiscovered), target(target), player(player) {}
  GameObject& target;
  Player& player;
};

// PlayerDefeated, PlayerResigned, PlayerDropped.
class PlayerEvent : public GameEvent {
 public:
  PlayerEvent(GameEventType type, Player& player) : GameEvent(type), player(player) {}
  Player& player;
};

class Alliance;

// AllianceChange: an alliance concerning `player` was formed or broken.
class AllianceChangeEvent : public GameEvent {
 public:
  AllianceChangeEvent(const Alliance& alliance, Player& player, bool formed)
      : GameEvent(GameEventType::AllianceChange), alliance(alliance), player(player), formed(formed) {}
  const Alliance& alliance;
  Player& player;
  bool formed;
};

}  // namespace kestrum::sim
