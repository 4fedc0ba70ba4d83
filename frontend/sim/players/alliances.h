#pragma once
// Alliances: the alliance table of a match.
//
// Model
// - Entries { first, second, status } in the order they were made; a pair of
//   players has at most one entry, whichever of the two asked first.
//   `Requested` entries are offers, `Formed` ones alliances; a broken
//   alliance or a cancelled offer removes the entry.
// - areAllied(a, b) is true only for a Formed entry of two different players.
// - The fixed-alliance flag (a map's special flag) forbids changes by players;
//   the game's own set-up (lobby teams) forms alliances regardless.
// - getHash: fnv32a over (first player's number, second player's number,
//   status) of every entry in order.
// - The requests and acceptance rules of player diplomacy join with the
//   players' Part; what exists is what set-up and the end of the game need.
#include <cstdint>
#include <vector>

namespace kestrum::sim {

class Player;

enum class AllianceStatus : std::int8_t { Requested = 0, Formed = 1 };

class Alliance {
 public:
  Player* first = nullptr;
  Player* second = nullptr;
  AllianceStatus status = AllianceStatus::Requested;
  bool concerns(const Player& p) const { return first == &p || second == &p; }
};

class Alliances {
 public:
  // Forms the alliance (or turns an offer into one); returns the entry.
  Alliance& forceAlliance(Player& a, Player& b);
  void breakAlliance(Player& a, Player& b);
  Alliance* findByPlayers(const Player& a, const Player& b);
  const Alliance* findByPlayers(const Player& a, const Player& b) const;
  bool areAllied(const Player& a, const Player& b) const;
  std::vector<Player*> getAllies(const Player& player) const;

  void setFixedAlliance(bool fixed) { fixed_ = fixed; }
  bool isFixedAlliance() const { return fixed_; }

  const std::vector<Alliance>& entries() const { return entries_; }
  std::uint32_t getHash() const;

 private:
  std::vector<Alliance> entries_;
  bool fixed_ = false;
};

}  // namespace kestrum::sim
