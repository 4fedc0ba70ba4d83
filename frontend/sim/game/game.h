#pragma once
// Game: the whole simulated world of one match. The world changes only inside
// update (one tick) and inside the processing of player actions, which a turn
// manager runs immediately before the tick they belong to.
//
// Created by the game factory (game_factory.h), then init, then start.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/containers/ordered_map.h"
#include "data/rules/rules_enums.h"
#include "sim/game/after_tick.h"
#include "sim/game/boxed_var.h"
#include "sim/game/countdown_timer.h"
#include "sim/game/event_bus.h"
#include "sim/game/game_clock.h"
#include "sim/game/game_options.h"
#include "sim/game/world.h"
#include "sim/map/game_map.h"
#include "sim/players/player_list.h"
#include "sim/random/prng.h"
#include "sim/traits/trait_list.h"

namespace kestrum::data {
class Rules;
class IniFile;
struct MatchContent;
struct TechnoRules;
}  // namespace kestrum::data

namespace kestrum::sim {

using data::ObjectType;
class GameObject;
class Techno;
struct LimboData;
class ObjectFactory;
class ObjectArtCollection;
class UnitSelection;
class OrderSelections;
struct AttackerInfo;

enum class GameStatus : std::int8_t { NotStarted = 0, Started = 1, Ended = 2 };

class Game {
 public:
  // The game factory builds the parts; see game_factory.h.
  Game(std::string id, double startTimestamp, GameOptions options, std::shared_ptr<const data::MatchContent> content,
       std::unique_ptr<data::Rules> rules, std::shared_ptr<const data::IniFile> art, std::unique_ptr<GameMap> map);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Identity and time
  const std::string id;
  const double startTimestamp;
  GameStatus status = GameStatus::NotStarted;
  GameClock clock;  // currentTick, currentTime, the end-check schedule
  double currentTick() const { return clock.currentTick(); }
  double currentTime() const { return clock.currentTime(); }
  BoxedVar<double> desiredSpeed;
  BoxedVar<double> speed;
  Prng prng;
  BoxedVar<double> nextObjectId{1};

  // Content
  const data::Rules& rules() const { return *rules_; }
  const data::IniFile& artIni() const { return *art_; }
  const data::IniFile& ai() const;
  const data::MatchContent& content() const { return *content_; }
  ObjectArtCollection& art() { return *artCollection_; }
  GameMap& map() { return *map_; }
  const GameMap& map() const { return *map_; }
  GameOptions gameOpts;

  // Registry, players, events, traits
  World world;
  PlayerList playerList;
  Player* localPlayer = nullptr;
  EventBus events;
  TraitList traits;
  OrderedMap<std::int32_t, GameObject*> updatableObjects;
  AfterTickQueue afterTickCallbacks;
  CountdownTimer countdownTimer;
  UnitSelection& unitSelection() { return *unitSelection_; }
  OrderSelections& orderSelections() { return *orderSelections_; }
  ObjectFactory& objectFactory() { return *objectFactory_; }
  EventDispatcher<> onEnd;

  // Random numbers: every random decision of the simulation.
  double generateRandom() { return prng.generateRandom(); }
  double generateRandomInt(double min, double max) { return prng.generateRandomInt(min, max); }

  // Set-up
  Player& addPlayer(std::unique_ptr<Player> player);
  void init(Player* localPlayer);
  void start();

  // The tick
  void update();
  void afterTick(std::function<void()> callback) { afterTickCallbacks.add(std::move(callback)); }

  // Objects
  GameObject& createObject(ObjectType type, std::string_view name);
  Techno& createUnitForPlayer(const data::TechnoRules& rules, Player& player);
  void spawnObject(GameObject& object, Tile& tile);
  void unspawnObject(GameObject& object);
  void limboObject(GameObject& object, const LimboData& limboData);
  void unlimboObject(GameObject& object, Tile& tile, bool noSelect = false);
  void destroyObject(GameObject& object, const AttackerInfo* attacker = nullptr, bool incidental = false);
  void changeObjectOwner(GameObject& object, Player& player);
  void addObjectTrait(GameObject& object, std::unique_ptr<Trait> trait);
  GameObject& getObjectById(double id) const { return world.getObjectById(id); }
  World& getWorld() { return world; }

  // Players
  Player& getPlayer(double index) const { return playerList.getPlayerAt(index); }
  std::vector<Player*> getCombatants() const { return playerList.getCombatants(); }
  Player* getCivilianPlayer() const { return playerList.getCivilian(); }
  bool areFriendly(const Player& a, const Player& b) const;

  // End
  void checkGameEndConditions();
  void end();

  // Determinism and state
  std::uint32_t getHash() const;
  std::string debugGetState() const;
  void dispose();

 private:
  std::shared_ptr<const data::MatchContent> content_;
  std::unique_ptr<data::Rules> rules_;
  std::shared_ptr<const data::IniFile> art_;
  std::unique_ptr<ObjectArtCollection> artCollection_;
  std::unique_ptr<GameMap> map_;
  std::unique_ptr<ObjectFactory> objectFactory_;
  std::unique_ptr<UnitSelection> unitSelection_;
  std::unique_ptr<OrderSelections> orderSelections_;
  // Every object created, kept until dispose (game_object.h).
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> updatableSnapshot_;
};

}  // namespace kestrum::sim
