#pragma once
// PlayerList: the players of a match in creation order.
//
// Model
// - add(player) appends and sets the player's playerListIndex to its
//   position; players are never removed during a match, so an index names the
//   same player for the whole match (actions and hashes rely on it).
// - getPlayerAt(i) throws std::out_of_range "Player #<i> out of bounds".
// - getPlayerByName(name) compares names exactly. It throws
//   PlayerNotFoundError `Player with name "<name>" not found`, or
//   std::invalid_argument `Player name "<name>" is ambiguous; use PlayerList
//   index` when several players share the name.
// - getPlayerNumber(name) is the index of the first player of that name, or
//   PlayerNotFoundError "Player <name> not found".
// - getAll, getCombatants, getNonNeutral keep list order; getCivilian is the
//   first neutral player (nullptr when there is none).
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/players/player.h"

namespace kestrum::sim {

class PlayerNotFoundError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PlayerList {
 public:
  Player& add(std::unique_ptr<Player> player);

  std::size_t size() const { return players_.size(); }
  Player& getPlayerAt(double index) const;
  Player& getPlayerByName(std::string_view name) const;
  int getPlayerNumber(std::string_view name) const;

  std::vector<Player*> getAll() const;
  std::vector<Player*> getCombatants() const;
  std::vector<Player*> getNonNeutral() const;
  Player* getCivilian() const;

 private:
  std::vector<std::unique_ptr<Player>> players_;
};

}  // namespace kestrum::sim
