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
// - Still to come with game objects: owned objects, counters, the player's
//   traits (power, radar, superweapons, production) and its hash.
#include <string>
#include <string_view>

#include "data/rules/country_rules.h"

namespace kestrum::sim {

inline constexpr std::string_view kNeutralPlayerName = "@@NEUTRAL@@";

// "@@AI" + (index + 1) + "@@": the name of the AI player of AI entry `index`.
std::string aiPlayerName(int index);

struct PlayerSetup {
  std::string name;
  const data::CountryRules* country = nullptr;  // nullptr: an observer
  bool isAi = false;
  bool isNeutral = false;
  double color = -1;          // multiplayer colour index
  double startLocation = -1;  // map start position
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
  bool isObserver() const { return setup_.country == nullptr; }
  bool isNeutral() const { return setup_.isNeutral; }
  bool isCombatant() const { return !isNeutral() && !isObserver() && !defeated; }

  double credits() const { return credits_; }
  void setCredits(double credits);

  bool defeated = false;
  bool resigned = false;
  bool dropped = false;
  double score = 0;

 private:
  friend class PlayerList;
  PlayerSetup setup_;
  int playerListIndex_ = -1;
  double credits_ = 0;
};

}  // namespace kestrum::sim
