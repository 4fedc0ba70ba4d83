/*
 * Owns a match's players and finds them by position, name or role. Each player sits behind its own
 * unique_ptr, so references and raw pointers handed out stay valid while the vector grows. Name
 * lookups and role filters are linear scans in list order.
 */
#include "sim/players/player_list.h"

#include <cmath>

#include "base/js_number.h"

namespace kestrum::sim {

Player& PlayerList::add(std::unique_ptr<Player> player) {
  if (!player) throw std::invalid_argument("Cannot add an empty player");
  // Read before the push, so the first player gets 0 and the index equals the vector position.
  player->playerListIndex_ = static_cast<int>(players_.size());
  players_.push_back(std::move(player));
  return *players_.back();
}

Player& PlayerList::getPlayerAt(double index) const {
  // The negated range test also rejects NaN, and floor rejects fractions: with two players, 0 and
  // 1 pass while 2, -1 and 0.5 throw.
  if (!(index >= 0 && index < static_cast<double>(players_.size())) || std::floor(index) != index) {
    throw std::out_of_range("Player #" + kestrum::numberToString(index) + " out of bounds");
  }
  return *players_[static_cast<std::size_t>(index)];
}

Player& PlayerList::getPlayerByName(std::string_view name) const {
  Player* found = nullptr;
  for (const auto& player : players_) {
    // The scan goes on after a match, since only a full pass can show that the name is unique.
    if (player->name() != name) continue;
    if (found) {
      throw std::invalid_argument("Player name \"" + std::string(name) + "\" is ambiguous; use PlayerList index");
    }
    found = player.get();
  }
  if (!found) throw PlayerNotFoundError("Player with name \"" + std::string(name) + "\" not found");
  return *found;
}

int PlayerList::getPlayerNumber(std::string_view name) const {
  for (const auto& player : players_) {
    if (player->name() == name) return player->playerListIndex();
  }
  throw PlayerNotFoundError("Player " + std::string(name) + " not found");
}

std::vector<Player*> PlayerList::getAll() const {
  std::vector<Player*> all;
  for (const auto& player : players_) all.push_back(player.get());
  return all;
}

std::vector<Player*> PlayerList::getCombatants() const {
  std::vector<Player*> out;
  for (const auto& player : players_) {
    if (player->isCombatant()) out.push_back(player.get());
  }
  return out;
}

std::vector<Player*> PlayerList::getNonNeutral() const {
  std::vector<Player*> out;
  for (const auto& player : players_) {
    if (!player->isNeutral()) out.push_back(player.get());
  }
  return out;
}

Player* PlayerList::getCivilian() const {
  for (const auto& player : players_) {
    if (player->isNeutral()) return player.get();
  }
  return nullptr;
}

}  // namespace kestrum::sim
