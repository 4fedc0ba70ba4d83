#pragma once
// ArchiveNameIndex: for every name, the mounted archives that hold it, in
// archive order, so that a lookup costs the same whatever the number of
// archives.
//
// Model
// - An archive is known by its rank: (priority, mount order). Archive order is
//   descending priority, then ascending mount order, and mount orders are
//   unique, so ranks order the archives exactly as the mounted list does.
// - Every archive that can tell its keys (Archive::indexKeys) is filed under
//   each MIX hash or lookup key (gamePathKey) it answers to. An archive that
//   cannot tell is filed as unindexed and is a candidate for every name.
// - Each list holds an archive at most once and stays sorted by rank, so the
//   first candidate that holds a name wins and the rest are shadowed: the
//   same answer as asking every archive in archive order.
// - Adding or removing one archive touches only that archive's keys.
//
// Only lookups are made in the hash tables; nothing iterates them, so their
// order never reaches a result.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/mix/archive.h"

namespace kestrum::data {

struct ArchiveRank {
  int priority = 0;
  std::uint64_t mountOrder = 0;

  friend bool operator==(const ArchiveRank&, const ArchiveRank&) = default;
};

// True when `a` comes before `b` in archive order.
inline bool precedes(const ArchiveRank& a, const ArchiveRank& b) {
  if (a.priority != b.priority) return a.priority > b.priority;
  return a.mountOrder < b.mountOrder;
}

class ArchiveNameIndex {
 public:
  void add(const Archive& archive, ArchiveRank rank);
  // `archive` must be the one added with `rank` (its keys are asked again).
  void remove(const Archive& archive, ArchiveRank rank);
  void clear();

  // The archives that may hold `normalisedName` (whose MIX hash is `hash`), in
  // archive order. Every archive that holds it is among them; an unindexed one
  // may not, so callers confirm with Archive::containsFileHashed.
  void candidates(std::string_view normalisedName, std::uint32_t hash, std::vector<ArchiveRank>& out) const;

  // Calls `visit(rank)` for each candidate in archive order until it returns
  // true. Names that only MIX archives hold (the usual case) allocate nothing.
  template <typename Visit>
  void forEachCandidate(std::string_view normalisedName, std::uint32_t hash, Visit&& visit) const {
    if (byName_.empty() && unindexed_.empty()) {
      if (auto it = byHash_.find(hash); it != byHash_.end())
        for (const auto& rank : it->second)
          if (visit(rank)) return;
      return;
    }
    std::vector<ArchiveRank> list;
    candidates(normalisedName, hash, list);
    for (const auto& rank : list)
      if (visit(rank)) return;
  }

 private:
  using RankList = std::vector<ArchiveRank>;
  static void insertRank(RankList& list, ArchiveRank rank);
  static void eraseRank(RankList& list, ArchiveRank rank);

  std::unordered_map<std::uint32_t, RankList> byHash_;
  std::unordered_map<std::string, RankList> byName_;
  RankList unindexed_;
};

}  // namespace kestrum::data
