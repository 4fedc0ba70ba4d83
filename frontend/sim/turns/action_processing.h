#pragma once
// Processing of actions against the Game: what each action does to the world
// when a turn manager hands it over at the start of its tick.
//
// Model
// - Actions come from peers and files, so nothing in them is trusted: the
//   player number must name a player of the list, every object id must pass
//   World::hasObjectId and every cell must be a cell of the map. When one of
//   them does not, the action is invalid and does nothing (no exception, no
//   change), exactly like an action whose payload did not fit its type.
// - The action's `player` is the one who gave it; the turn manager sets it.
// - Processing is built today for NoAction, SelectUnits, OrderUnits (see
//   order_processing.h), DebugCommand, PingLocation, ObserveGame, ResignGame
//   and DropPlayer. The production, selling, repair, alliance, superweapon
//   and Ivan bomb actions are decoded and checked against the world the same
//   way and then do nothing until the parts of the world they act on are
//   built.
// - ResignGame and DropPlayer are not processed for the local player's own
//   name (the local screen handles its own leaving); during playback no name
//   is local, so the single-player manager leaves those out of the replay.
#include <string>

#include "sim/game/event_bus.h"
#include "sim/game/game_events.h"
#include "sim/turns/actions.h"

namespace kestrum::sim {
class Game;
class OrderFactory;
class OrderSelections;
class Player;
class Tile;
}  // namespace kestrum::sim

namespace kestrum::sim::turns {

// PingLocation: a player pinged a cell for its allies.
class PingLocationEvent : public GameEvent {
 public:
  PingLocationEvent(Player& player, Tile& tile) : GameEvent(GameEventType::PingLocation), player(player), tile(tile) {}
  Player& player;
  Tile& tile;
};

// PlayerResigned, and whether the player's assets went to its allies.
class PlayerResignedEvent : public PlayerEvent {
 public:
  PlayerResignedEvent(Player& player, bool assetsRedistributed)
      : PlayerEvent(GameEventType::PlayerResigned, player), assetsRedistributed(assetsRedistributed) {}
  bool assetsRedistributed;
};

enum class RadarEventKind { Combat, NonCombat };

// RadarEvent: a mark on `player`'s radar at `tile`.
class RadarEvent : public GameEvent {
 public:
  RadarEvent(Player& player, RadarEventKind kind, Tile& tile)
      : GameEvent(GameEventType::RadarEvent), player(player), kind(kind), tile(tile) {}
  Player& player;
  RadarEventKind kind;
  Tile& tile;
};

// True when every id, cell and player the action names exists in `game`.
bool actionFitsWorld(const Game& game, const Action& action);

// What SelectUnits and OrderUnits act on besides the Game: the players'
// order selections and the order factory over the game's order world. An
// OrderUnits without a factory does nothing.
struct ActionContext {
  OrderSelections* selections = nullptr;
  const OrderFactory* orders = nullptr;
};

// Processes `action` for its player; an invalid action does nothing. Throws
// only on faults of the world itself, which the turn manager logs and drops.
void processAction(Game& game, Action& action, const ActionContext& context = {});

// Names for the action log, from the game's players and objects.
class GameActionNames : public ActionNames {
 public:
  explicit GameActionNames(const Game& game) : game_(game) {}
  std::string objectName(std::uint32_t objectId) const override;
  std::string playerName(std::uint8_t playerNumber) const override;
  std::string superWeaponName(std::uint32_t typeIndex) const override;

 private:
  const Game& game_;
};

}  // namespace kestrum::sim::turns
