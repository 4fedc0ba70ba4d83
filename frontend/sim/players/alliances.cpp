/*
 * Keeps pairs of players with their status in one list and answers who is allied with whom.
 * Lookups compare player addresses, not names or numbers, and accept a pair in either order.
 * forceAlliance searches before it appends, which keeps a pair down to one entry. None of these
 * functions reads the fixed-alliance flag.
 */
#include "sim/players/alliances.h"

#include "base/hash/fnv.h"
#include "sim/players/player.h"

namespace kestrum::sim {

Alliance* Alliances::findByPlayers(const Player& a, const Player& b) {
  for (auto& entry : entries_) {
    if ((entry.first == &a && entry.second == &b) || (entry.first == &b && entry.second == &a)) return &entry;
  }
  return nullptr;
}

const Alliance* Alliances::findByPlayers(const Player& a, const Player& b) const {
  return const_cast<Alliances*>(this)->findByPlayers(a, b);
}

Alliance& Alliances::forceAlliance(Player& a, Player& b) {
  if (Alliance* existing = findByPlayers(a, b)) {
    existing->status = AllianceStatus::Formed;
    return *existing;
  }
  // The returned reference points into the vector: a later append or erase can invalidate it, so
  // don't keep it.
  entries_.push_back(Alliance{&a, &b, AllianceStatus::Formed});
  return entries_.back();
}

void Alliances::breakAlliance(Player& a, Player& b) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if ((it->first == &a && it->second == &b) || (it->first == &b && it->second == &a)) {
      entries_.erase(it);
      return;
    }
  }
}

bool Alliances::areAllied(const Player& a, const Player& b) const {
  if (&a == &b) return false;
  const Alliance* entry = findByPlayers(a, b);
  return entry && entry->status == AllianceStatus::Formed;
}

std::vector<Player*> Alliances::getAllies(const Player& player) const {
  std::vector<Player*> allies;
  for (const auto& entry : entries_) {
    if (entry.status != AllianceStatus::Formed || !entry.concerns(player)) continue;
    allies.push_back(entry.first == &player ? entry.second : entry.first);
  }
  return allies;
}

std::uint32_t Alliances::getHash() const {
  std::vector<double> values;
  values.reserve(entries_.size() * 3);
  for (const auto& entry : entries_) {
    // Entry order and which player is first both feed the hash, so peers must form alliances in
    // the same order.
    values.push_back(entry.first->playerListIndex());
    values.push_back(entry.second->playerListIndex());
    values.push_back(static_cast<double>(entry.status));
  }
  return fnv32a(std::span<const double>(values));
}

}  // namespace kestrum::sim
