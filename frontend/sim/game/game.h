#pragma once
// Game: the whole simulated world of one match. The world changes only inside
// update (one tick) and inside the processing of player actions, which a turn
// manager runs immediately before the tick they belong to.
//
// Life cycle: created by the game factory (game_factory.h: rules, map,
// players, world traits), then init (map objects, starting units,
// passability, start locations, credits, lobby teams), then start; status
// NotStarted -> Started -> Ended (once). Ticks run only once started; after
// the end the turn managers keep calling update (objects still animate) but
// take no more actions from players. dispose ends the match's objects, traits
// and map.
//
// Invariants a caller relies on:
// - Every random decision of the world draws from `prng` through
//   generateRandom / generateRandomInt. The map model had a generator of its
//   own while it was built and the lobby's random choices a third; neither is
//   part of the world hash.
// - Objects are created only through createObject / createUnitForPlayer and
//   stay owned by the Game until dispose, so a GameObject* stays valid for the
//   whole match; whether it is still in the world is its isSpawned /
//   isDestroyed / isDisposed.
// - Ids that come from outside the world (actions, replays, saves) are
//   resolved with world.findObjectById / hasObjectId: a miss is an invalid
//   action. getObjectById throws and is for ids the world itself handed out.
// - getHash is the world hash peers and replays compare (see game.cpp for the
//   exact list). The local player's unit selection differs between peers and
//   between a recording and its playback, so it is not part of it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/containers/ordered_map.h"
#include "data/rules/rules_enums.h"
#include "sim/game/after_tick.h"
#include "sim/game/attacker_info.h"
#include "sim/game/boxed_var.h"
#include "sim/game/countdown_timer.h"
#include "sim/game/event_bus.h"
#include "sim/game/game_clock.h"
#include "sim/game/game_options.h"
#include "sim/game/world.h"
#include "sim/game/world_services.h"
#include "sim/map/game_map.h"
#include "sim/players/alliances.h"
#include "sim/players/player_list.h"
#include "sim/random/prng.h"
#include "sim/traits/trait_list.h"

namespace kestrum::data {
class Rules;
class IniFile;
struct MatchContent;
struct TechnoRules;
enum class GameModeType;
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
class OrderFactory;
class OrderWorld;

enum class GameStatus : std::int8_t { NotStarted = 0, Started = 1, Ended = 2 };

// How a campaign mission ended (win, lose, force-end) and what follows it.
enum class CampaignOutcomeKind : std::int8_t { Win = 0, Lose = 1, ForceEnd = 2 };

struct CampaignResult {
  CampaignOutcomeKind outcome = CampaignOutcomeKind::Win;
  bool victory = false;
  bool scripted = false;
  Player* house = nullptr;
  std::string houseName;
  std::optional<std::string> nextScenario, altNextScenario;
  bool endOfGame = false;
  bool skipScore = false;
};

// A lobby entry's player and its team number (-1: no team).
struct LobbyTeamEntry {
  Player* player = nullptr;
  double teamId = -1;
};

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
  std::optional<double> lastGameEndCheck() const { return clock.lastGameEndCheck(); }
  BoxedVar<double> desiredSpeed;
  BoxedVar<double> speed;
  Prng prng;
  BoxedVar<double> nextObjectId{1};

  // Content
  const data::Rules& rules() const { return *rules_; }
  data::Rules& mutableRules() { return *rules_; }
  const data::IniFile& artIni() const { return *art_; }
  const data::IniFile& ai() const;
  const data::MatchContent& content() const { return *content_; }
  ObjectArtCollection& art() { return *artCollection_; }
  GameMap& map() { return *map_; }
  const GameMap& map() const { return *map_; }
  GameOptions gameOpts;
  data::GameModeType gameModeType{};

  // Registry, players, events, traits
  World world;
  PlayerList playerList;
  Alliances alliances;
  Player* localPlayer = nullptr;
  EventBus events;
  TraitList traits;  // the world traits (world_traits.h)
  OrderedMap<std::int32_t, GameObject*> updatableObjects;
  AfterTickQueue afterTickCallbacks;
  CountdownTimer countdownTimer;
  std::string debugText;  // the global debug text (DebugCommand); not part of the world hash
  UnitSelection& unitSelection() { return *unitSelection_; }
  OrderSelections& orderSelections() { return *orderSelections_; }
  bool hasUnitSelection() const { return unitSelection_ != nullptr; }
  // What orders ask of this world, and the factory that makes them.
  OrderWorld& orderWorld() { return *orderWorld_; }
  OrderFactory& orderFactory() { return *orderFactory_; }
  ObjectFactory& objectFactory() { return *objectFactory_; }
  EventDispatcher<> onEnd;

  // Services of parts still to be built (world_services.h).
  BotManager botManager;
  TriggerManager triggers;
  TeamRuntime teamRuntime;
  AresAnimationDamageRuntime animationDamage;
  AresParticleRuntime particles;
  AresParticleDamageRuntime particleDamage;
  AresLaserFenceRuntime laserFences;
  AresMakeInfantryRuntime makeInfantry;
  AresSecretLabService secretLabs;

  // Shortcuts to world traits; null while their slot is empty.
  Trait* sellTrait = nullptr;
  Trait* mapShroudTrait = nullptr;
  Trait* mapRadiationTrait = nullptr;
  Trait* mapLightingTrait = nullptr;
  Trait* crateGeneratorTrait = nullptr;
  Trait* stalemateDetectTrait = nullptr;

  // Campaign
  bool campaignMode = false;
  std::optional<CampaignResult> campaignResult;
  std::optional<CampaignResult> pendingCampaignOutcome;
  std::optional<std::string> nextScenario, altNextScenario;
  bool endOfGame = false, skipScore = false, oneTimeOnly = false, ignoreGlobalAITriggers = false;
  bool fixedAlliance = false;
  bool triggersInitialized = false;
  // Global variables of the campaign session, set in the triggers by start.
  OrderedMap<int, bool> campaignGlobals;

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
  // Aircraft, vehicles and infantry only (std::invalid_argument "Attempted to
  // create an invalid unit type "<type>"" otherwise), owned by `player`.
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
  // Every object created so far, spawned or not, in creation order.
  std::size_t createdObjectCount() const { return objects_.size(); }

  // Players
  Player& getPlayer(double index) const { return playerList.getPlayerAt(index); }
  Player& getPlayerByName(std::string_view name) const { return playerList.getPlayerByName(name); }
  int getPlayerNumber(std::string_view name) const { return playerList.getPlayerNumber(name); }
  std::vector<Player*> getCombatants() const { return playerList.getCombatants(); }
  Player* getCivilianPlayer() const { return playerList.getCivilian(); }
  std::vector<Player*> getAllPlayers() const { return playerList.getAll(); }
  std::vector<Player*> getNonNeutralPlayers() const { return playerList.getNonNeutral(); }
  // The player of a map owner name: a player of that name, else the neutral
  // player for a house whose country is not playable; nullptr when unknown.
  Player* resolveMapOwner(std::string_view owner) const;
  static std::string getAiPlayerName(int index);
  // The player of a campaign house (named as the house, compared ignoring
  // case); nullptr when there is none.
  Player* getPlayerByHouseName(std::string_view houseName) const;
  // An alliance concerning `player` was formed or broken: the world traits
  // hear of it, then AllianceChange is dispatched.
  void onAllianceChange(const Alliance& alliance, Player& player, bool formed);
  bool areFriendly(const Player& a, const Player& b) const;
  // Combatant pairs that are not allied, in list order.
  std::vector<std::pair<Player*, Player*>> getHostilePairs() const;

  // End
  void checkGameEndConditions();
  void end();
  void win(Player* house = nullptr);
  void lose(Player* house = nullptr);
  void forceEnd(Player* house = nullptr);
  const std::optional<CampaignResult>& getCampaignResult() const { return campaignResult; }

  // Determinism and state
  std::uint32_t getHash() const;
  std::string debugGetState() const;
  void dispose();

 private:
  friend struct GameInternals;
  void updateDefeatedPlayers();
  // A defeated player's objects: returnable buildings that need an engineer
  // go to the neutral player, walls stay, the rest is destroyed; of those in
  // limbo, passengers and walls go to the neutral player, the rest is
  // destroyed.
  void removeAllPlayerAssets(Player& player);
  void setCampaignOutcome(CampaignOutcomeKind kind, Player* house);
  void completeCampaignOutcome();
  void runObjectUpdates();
  void convertSiloStorage();
  void removeFromWorld(GameObject& object);
  void leaveOwner(GameObject& object);

  std::shared_ptr<const data::MatchContent> content_;
  std::unique_ptr<data::Rules> rules_;
  std::shared_ptr<const data::IniFile> art_;
  // Shared so that this header needs only their declarations; the Game is
  // their only holder.
  std::shared_ptr<ObjectArtCollection> artCollection_;
  std::unique_ptr<GameMap> map_;
  std::shared_ptr<ObjectFactory> objectFactory_;
  std::shared_ptr<UnitSelection> unitSelection_;
  std::shared_ptr<OrderSelections> orderSelections_;
  std::shared_ptr<OrderWorld> orderWorld_;
  std::shared_ptr<OrderFactory> orderFactory_;
  // Every object created, kept until dispose (game_object.h).
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> updatableSnapshot_;
  // Traits of objects destroyed since the last tick ended: disposed, but kept
  // alive until the tick is over, because the trait that caused the
  // destruction (or a walk over its object's traits) may still be running.
  std::vector<TraitList> retiredTraits_;
  bool disposed_ = false;
  double startingPlayerCount_ = 0;
  std::vector<LobbyTeamEntry> lobbyTeams_;
  std::vector<std::pair<Player*, double>> campaignCredits_;
};

}  // namespace kestrum::sim
