#pragma once
// Player: one participant of a match, as far as it is known without game
// objects: who it is, what it plays and how it stands.
//
// Model
// - `name` is what lookups use: AI players are "@@AI<n>@@" (aiPlayerName), the
//   neutral player "@@NEUTRAL@@". `playerListIndex` is the player's position
//   in its PlayerList, set when the list adds it and never changed.
// - `country` is the player's country record from the match's Rules (it
//   outlives the player); an observer has none. isNeutral is decided by the
//   game factory when it creates the player (civilians and special houses).
// - isCombatant() = not neutral, not an observer, not defeated.
// - credits are never negative: setCredits of a negative (or NaN) value
//   throws std::out_of_range "Can't set credits to a negative value" and
//   changes nothing.
// - Owned objects are kept by id in the order they joined the player, so
//   every walk over them is the same on every peer. getOwnedObjects and
//   getOwnedObjectsByType leave technos in limbo out unless asked;
//   removeOwnedObject of an object the player does not own throws
//   std::runtime_error "GameObject <name> does not belong to player <player>".
// - Counters (built, killed and lost by object type, buildings captured,
//   crates) are kept for the score screen; the world hash does not read them.
// - getHash covers what the world hash needs of a player: its index, credits,
//   country and side, defeat, score, the firestorm flags and the silo ore.
//   The player traits (power, radar, superweapons, production) join it as
//   they are built.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/containers/ordered_map.h"
#include "data/rules/country_rules.h"
#include "data/rules/rules_enums.h"

namespace kestrum::sim {

inline constexpr std::string_view kNeutralPlayerName = "@@NEUTRAL@@";

// "@@AI" + (index + 1) + "@@": the name of the AI player of AI entry `index`.
std::string aiPlayerName(int index);

class GameObject;

// Per object type counts (indexed by data::ObjectType).
using ObjectTypeCounts = std::array<double, 16>;

struct PlayerCounters {
  ObjectTypeCounts built{}, killed{}, lost{};
  double buildingsCaptured = 0;
  double cratesPickedUp = 0;
};

struct PlayerSetup {
  std::string name;
  const data::CountryRules* country = nullptr;  // nullptr: an observer
  bool isAi = false;
  bool isNeutral = false;
  double color = -1;          // multiplayer colour index
  double startLocation = -1;  // map start position
  double aiDifficulty = -1;   // AI players only
};

class Player {
 public:
  explicit Player(PlayerSetup setup);

  const std::string& name() const { return setup_.name; }
  int playerListIndex() const { return playerListIndex_; }
  const data::CountryRules* country() const { return setup_.country; }
  double color() const { return setup_.color; }
  double startLocation() const { return setup_.startLocation; }
  bool isAi() const { return setup_.isAi; }
  // An observer slot, or a player who chose to observe the rest of the match.
  bool isObserver() const { return setup_.country == nullptr || observing; }
  bool isNeutral() const { return setup_.isNeutral; }
  bool isCombatant() const { return !isNeutral() && !isObserver() && !defeated; }

  double credits() const { return credits_; }
  void setCredits(double credits);

  // The map start position the player was given (init); -1 before.
  void setStartLocation(double position) { setup_.startLocation = position; }
  double aiDifficulty() const { return setup_.aiDifficulty; }

  bool defeated = false;
  bool resigned = false;
  bool dropped = false;
  bool observing = false;
  double score = 0;
  PlayerCounters counters;
  double cheerCooldownTicks = 0;
  double tiberiumStorage = 0;
  bool firestormActive = false, firestormSuperWeaponActive = false, firestormTriggerActive = false;

  // Owned objects.
  void addOwnedObject(GameObject& object);
  void removeOwnedObject(GameObject& object);
  bool ownsObject(const GameObject& object) const;
  std::vector<GameObject*> getOwnedObjects(bool includeLimbo = false) const;
  std::vector<GameObject*> getOwnedObjectsByType(data::ObjectType type, bool includeLimbo = false) const;
  std::size_t ownedObjectCount() const { return owned_.size(); }

  std::uint32_t getHash() const;

 private:
  friend class PlayerList;
  PlayerSetup setup_;
  int playerListIndex_ = -1;
  double credits_ = 0;
  OrderedMap<std::int32_t, GameObject*> owned_;
};

}  // namespace kestrum::sim
