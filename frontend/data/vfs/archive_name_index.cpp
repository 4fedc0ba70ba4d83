/*
 * Keeps sorted lists of archive ranks by hash, by name, and for archives that report no keys. add
 * and remove file and unfile a rank through the same two list helpers, and candidates merges up to
 * three lists into one ordered answer. Sorted, duplicate-free lists are what both the binary
 * searches and the merge rely on.
 */
#include "data/vfs/archive_name_index.h"

#include <algorithm>

#include "base/game_path.h"

namespace kestrum::data {

void ArchiveNameIndex::insertRank(RankList& list, ArchiveRank rank) {
  // With (5,1), (3,0), (3,2) listed as priority and mount order, (3,1) goes in before (3,2).
  auto at = std::lower_bound(list.begin(), list.end(), rank, precedes);
  if (at != list.end() && *at == rank) return;  // an archive listing one key twice
  list.insert(at, rank);
}

void ArchiveNameIndex::eraseRank(RankList& list, ArchiveRank rank) {
  auto at = std::lower_bound(list.begin(), list.end(), rank, precedes);
  if (at != list.end() && *at == rank) list.erase(at);
}

void ArchiveNameIndex::add(const Archive& archive, ArchiveRank rank) {
  const auto keys = archive.indexKeys();
  if (!keys) {
    insertRank(unindexed_, rank);
    return;
  }
  for (const auto hash : keys->hashes) insertRank(byHash_[hash], rank);
  for (const auto& name : keys->names) insertRank(byName_[name], rank);
}

// The archive must report the same keys as when it was added, or ranks stay behind under the old
// ones.
void ArchiveNameIndex::remove(const Archive& archive, ArchiveRank rank) {
  const auto keys = archive.indexKeys();
  if (!keys) {
    eraseRank(unindexed_, rank);
    return;
  }
  for (const auto hash : keys->hashes) {
    auto it = byHash_.find(hash);
    if (it == byHash_.end()) continue;
    eraseRank(it->second, rank);
    if (it->second.empty()) byHash_.erase(it);
  }
  for (const auto& name : keys->names) {
    auto it = byName_.find(name);
    if (it == byName_.end()) continue;
    eraseRank(it->second, rank);
    // Dropping emptied lists lets byName_ become empty again, which reopens the lookup path that
    // allocates nothing.
    if (it->second.empty()) byName_.erase(it);
  }
}

void ArchiveNameIndex::clear() {
  byHash_.clear();
  byName_.clear();
  unindexed_.clear();
}

void ArchiveNameIndex::candidates(std::string_view normalisedName, std::uint32_t hash,
                                  std::vector<ArchiveRank>& out) const {
  out.clear();
  if (auto it = byHash_.find(hash); it != byHash_.end()) out = it->second;
  const auto merge = [&](const RankList& more) {
    if (more.empty()) return;
    const auto middle = out.size();
    out.insert(out.end(), more.begin(), more.end());
    std::inplace_merge(out.begin(), out.begin() + std::ptrdiff_t(middle), out.end(), precedes);
    // Equal ranks are neighbours after the merge, so unique finds them all.
    out.erase(std::unique(out.begin(), out.end()), out.end());  // one archive filed by hash and by name
  };
  if (!byName_.empty()) {
    if (auto it = byName_.find(nameKey(normalisedName)); it != byName_.end()) merge(it->second);
  }
  merge(unindexed_);
}

}  // namespace kestrum::data
