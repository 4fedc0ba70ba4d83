/*
 * Keeps the connected regions of standable nodes current, so that reachability becomes a
 * comparison of two ids. A full flood fill gives each region an internal label; after that, small
 * batches of cell changes edit the labels in place, removals before additions, and a final ranking
 * turns labels into island ids. Label 0 stands for no node. The local path relies on valid islands
 * and computed link masks, and its searches borrow epoch marks from a scratch object that graphs
 * may share, so one search must end before the next begins.
 */
#include "sim/map/passability_graph.h"

#include <algorithm>
#include <cstdlib>

namespace kestrum::sim {
namespace {

// More changed cells than this in one update and a full flood fill is the
// cheaper way.
constexpr std::size_t kLocalUpdateLimit = 64;

}  // namespace

// Starts with no cell and no bridge anywhere and with empty link masks, so z has to be filled and
// computeLinks run before a walk finds neighbours.
CellLevels::CellLevels(std::int32_t w, std::int32_t h)
    : width(w),
      height(h),
      z(std::size_t(w) * std::size_t(h), kNoCell),
      deck(std::size_t(w) * std::size_t(h), kNoDeck),
      neighbours(std::size_t(w) * std::size_t(h), 0),
      groundLinks(std::size_t(w) * std::size_t(h), 0) {
  // With w = 100 the step (-1,-1) becomes -101. The sum alone would wrap across a row's edge, so
  // it holds only for directions whose bit computeLinks has set.
  for (std::size_t d = 0; d < 8; ++d) stepOffsets[d] = kNeighbourSteps[d][0] + kNeighbourSteps[d][1] * w;
}

void CellLevels::computeLinks() {
  for (std::int32_t ry = 0; ry < height; ++ry) {
    for (std::int32_t rx = 0; rx < width; ++rx) {
      const std::int32_t cell = rx + ry * width;
      std::uint8_t exist = 0, links = 0;
      if (exists(cell)) {
        for (unsigned d = 0; d < 8; ++d) {
          // cellAt rejects steps off the grid and onto missing cells, so a set bit lets
          // forEachLinked index the neighbour without a check of its own.
          const std::int32_t other = cellAt(rx + kNeighbourSteps[d][0], ry + kNeighbourSteps[d][1]);
          if (other < 0) continue;
          exist = std::uint8_t(exist | (1u << d));
          // Levels 3 and 4 set the bit; 3 and 5 leave it clear.
          if (std::abs(z[std::size_t(cell)] - z[std::size_t(other)]) <= 1) links = std::uint8_t(links | (1u << d));
        }
      }
      neighbours[std::size_t(cell)] = exist;
      groundLinks[std::size_t(cell)] = links;
    }
  }
}

std::int32_t CellLevels::cellAt(std::int32_t rx, std::int32_t ry) const {
  // Both coordinates are tested before they are combined, since rx = width would otherwise name
  // the first cell of the next row.
  if (rx < 0 || ry < 0 || rx >= width || ry >= height) return -1;
  const std::int32_t cell = rx + ry * width;
  return exists(cell) ? cell : -1;
}

// Raising the counter makes earlier marks stale at once, so a search need not clear the arrays.
std::uint32_t GraphScratch::next(std::size_t nodes) {
  if (epoch.size() < nodes) {
    epoch.resize(nodes, 0);
    owner.resize(nodes, 0);
  }
  // 0 marks slots never visited, so it cannot serve as an epoch. Once the counter wraps, old marks
  // could match again, hence the full clear.
  if (++current == 0) {
    std::fill(epoch.begin(), epoch.end(), 0);
    current = 1;
  }
  return current;
}

// Each cell takes two label slots, ground at cell * 2 and deck at cell * 2 + 1. canonical_ starts
// with the entry for label 0, so getIsland answers 0 before the first fill. The levels are held by
// pointer and must outlive the graph.
PassabilityGraph::PassabilityGraph(const CellLevels& levels, std::shared_ptr<GraphScratch> scratch)
    : levels_(&levels),
      nodes_(std::size_t(levels.size()), 0),
      labels_(std::size_t(levels.size()) * 2, 0),
      canonical_(1, 0),
      scratch_(scratch ? std::move(scratch) : std::make_shared<GraphScratch>()),
      dirtyMark_(std::size_t(levels.size()), false) {}

bool PassabilityGraph::setNodes(std::int32_t cell, bool ground, bool deck) {
  const std::uint8_t bits = std::uint8_t((ground ? 1 : 0) | (deck ? 2 : 0));
  std::uint8_t& slot = nodes_[std::size_t(cell)];
  if (slot == bits) return false;
  slot = bits;
  // The labels no longer match the nodes, so the next updateCells takes the full fill. A call that
  // changes nothing has returned by now and leaves the islands valid.
  islandsValid_ = false;
  return true;
}

std::size_t PassabilityGraph::nodeCount() const {
  std::size_t count = 0;
  for (std::uint8_t bits : nodes_) count += (bits & 1) + ((bits >> 1) & 1);
  return count;
}

bool PassabilityGraph::heightsAllow(GraphNode a, GraphNode b) const {
  const int difference = std::abs(levels_->heightOf(a) - levels_->heightOf(b));
  const bool deck = a.layer == NodeLayer::Deck || b.layer == NodeLayer::Deck;
  return difference <= (deck ? 0 : 1);
}

bool PassabilityGraph::isLinked(GraphNode a, GraphNode b) const {
  if (!hasNode(a) || !hasNode(b)) return false;
  const std::int32_t w = levels_->width;
  const int ddx = std::abs(a.cell % w - b.cell % w), ddy = std::abs(a.cell / w - b.cell / w);
  // The ground and deck nodes of one cell are not linked directly, whatever their heights.
  if (ddx > 1 || ddy > 1 || (ddx == 0 && ddy == 0)) return false;
  return heightsAllow(a, b);
}

// --- labels ----------------------------------------------------------------------------

std::int32_t PassabilityGraph::newLabel(std::size_t firstNode) {
  std::int32_t label;
  // A reused label keeps its old island id in canonical_ until rankLabels runs.
  if (!freeLabels_.empty()) {
    label = freeLabels_.back();
    freeLabels_.pop_back();
  } else {
    label = std::int32_t(labelSize_.size());
    labelSize_.push_back(0);
    labelFirst_.push_back(0);
    canonical_.push_back(0);
  }
  labelSize_[std::size_t(label)] = 0;
  labelFirst_[std::size_t(label)] = firstNode;
  return label;
}

void PassabilityGraph::freeLabel(std::int32_t label) {
  // Size 0 is what keeps a free label out of the ranking.
  labelSize_[std::size_t(label)] = 0;
  freeLabels_.push_back(label);
}

// Island ids: live labels ranked by their first node.
void PassabilityGraph::rankLabels() {
  std::vector<std::int32_t> live;
  for (std::size_t label = 1; label < labelSize_.size(); ++label)
    if (labelSize_[label] > 0) live.push_back(std::int32_t(label));
  // If label 5 starts at node 4 and label 2 at node 10, label 5 becomes island 1 and label 2
  // island 2.
  std::stable_sort(live.begin(), live.end(), [&](std::int32_t a, std::int32_t b) {
    return labelFirst_[std::size_t(a)] < labelFirst_[std::size_t(b)];
  });
  for (std::size_t rank = 0; rank < live.size(); ++rank) canonical_[std::size_t(live[rank])] = std::int32_t(rank + 1);
  islandCount_ = std::int32_t(live.size());
}

void PassabilityGraph::computeIslands() {
  std::fill(labels_.begin(), labels_.end(), 0);
  // The single entry reserves label 0, so newLabel hands out labels from 1.
  labelSize_.assign(1, 0);
  labelFirst_.assign(1, 0);
  canonical_.assign(1, 0);
  freeLabels_.clear();
  std::vector<std::size_t> stack;
  // Indices rise, so the node that opens a region is its lowest and can be recorded as its first.
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    if (!hasNode(nodeAt(i)) || labels_[i] != 0) continue;
    const std::int32_t label = newLabel(i);
    labels_[i] = label;
    std::int32_t size = 1;
    stack.assign(1, i);
    while (!stack.empty()) {
      const GraphNode node = nodeAt(stack.back());
      stack.pop_back();
      forEachLinked(node, [&](GraphNode other) {
        std::int32_t& slot = labels_[index(other)];
        if (slot == 0) {
          // Labelling on push rather than on pop keeps a node from being stacked or counted twice.
          slot = label;
          ++size;
          stack.push_back(index(other));
        }
      });
    }
    labelSize_[std::size_t(label)] = size;
  }
  rankLabels();
  islandsValid_ = true;
}

// Moves the region `from` (reached from `start`) to the label `to`.
void PassabilityGraph::relabel(std::size_t start, std::int32_t from, std::int32_t to) {
  std::vector<std::size_t> stack{start};
  // The new label doubles as the visited mark, so `from` and `to` must differ.
  labels_[start] = to;
  std::int32_t moved = 1;
  std::size_t first = start;
  while (!stack.empty()) {
    const GraphNode node = nodeAt(stack.back());
    stack.pop_back();
    forEachLinked(node, [&](GraphNode other) {
      const std::size_t i = index(other);
      if (labels_[i] != from) return;
      labels_[i] = to;
      ++moved;
      first = std::min(first, i);
      stack.push_back(i);
    });
  }
  labelSize_[std::size_t(to)] += moved;
  labelFirst_[std::size_t(to)] = std::min(labelFirst_[std::size_t(to)], first);
  freeLabel(from);
}

// After nodes of `label` were removed: `seeds` are the nodes of the region
// left next to them. Searches from every seed run side by side, one node at a
// time each, and merge when they meet; a group of searches that runs out
// while others are still apart has found a region of its own and takes a
// new label. It ends as soon as one group is left, so a region that stays
// whole costs only the steps around the gap.
void PassabilityGraph::splitAfterRemoval(std::int32_t label, const std::vector<std::size_t>& seeds) {
  const std::size_t n = seeds.size();
  // Each part of a broken region holds at least one seed, so a single seed means the region stayed
  // whole.
  if (n < 2) return;
  // Union-find over the searches; `active` counts, per group root, the
  // searches of the group that still have nodes to expand.
  std::vector<std::size_t> parent(n), active(n, 1);
  for (std::size_t i = 0; i < n; ++i) parent[i] = i;
  auto find = [&](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  std::size_t groups = n;
  auto unite = [&](std::size_t a, std::size_t b) {
    a = find(a), b = find(b);
    if (a == b) return;
    parent[b] = a;
    active[a] += active[b];
    --groups;
  };
  std::vector<std::vector<std::size_t>> queue(n);
  std::vector<std::size_t> head(n, 0);
  const std::uint32_t epoch = scratch_->next(labels_.size());
  auto& visitEpoch = scratch_->epoch;
  auto& visitOwner = scratch_->owner;
  for (std::size_t i = 0; i < n; ++i) {
    // Marking the seeds up front lets a search that reaches another's seed merge with it at once.
    visitEpoch[seeds[i]] = epoch;
    visitOwner[seeds[i]] = std::int32_t(i);
    queue[i].push_back(seeds[i]);
  }
  // A group whose searches all ran out while others are still apart is a
  // region of its own: it takes a new label.
  auto splitOff = [&](std::size_t root) {
    // labels_.size() lies above every node index, so the first min below replaces it.
    const std::int32_t part = newLabel(labels_.size());
    std::int32_t size = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (find(i) != root) continue;
      // A node enters a queue only on its first visit, so the group's queues list its nodes
      // without repeats.
      for (std::size_t node : queue[i]) {
        labels_[node] = part;
        ++size;
        labelFirst_[std::size_t(part)] = std::min(labelFirst_[std::size_t(part)], node);
      }
    }
    labelSize_[std::size_t(part)] = size;
    labelSize_[std::size_t(label)] -= size;
    --groups;
  };
  bool progressed = true;
  while (groups > 1 && progressed) {
    progressed = false;
    for (std::size_t i = 0; i < n && groups > 1; ++i) {
      if (head[i] >= queue[i].size()) continue;
      progressed = true;
      const GraphNode node = nodeAt(queue[i][head[i]++]);
      forEachLinked(node, [&](GraphNode other) {
        const std::size_t o = index(other);
        // Parts already split off carry another label and are passed over.
        if (labels_[o] != label) return;
        if (visitEpoch[o] == epoch) {
          unite(std::size_t(visitOwner[o]), i);
          return;
        }
        visitEpoch[o] = epoch;
        visitOwner[o] = std::int32_t(i);
        queue[i].push_back(o);
      });
      if (head[i] < queue[i].size()) continue;
      // The root is looked up after the expansion, which may have merged this search into another
      // group.
      const std::size_t root = find(i);
      // With two seeds, one cut off alone and one in a large region, the first search runs dry in
      // round one and gets a new label. One group is left, so the large region keeps its label
      // without being walked.
      if (--active[root] == 0 && groups > 1) splitOff(root);
    }
  }
}

void PassabilityGraph::updateCells(const std::vector<CellNodes>& changes, bool levelsChanged) {
  // 64 changes still go the local way, 65 take the fill. setNodes runs in list order, so a
  // repeated cell ends with its last entry here too.
  if (!islandsValid_ || levelsChanged || changes.size() > kLocalUpdateLimit) {
    for (const CellNodes& c : changes) setNodes(c.cell, c.ground, c.deck);
    computeIslands();
    return;
  }
  // A cell named twice takes its last entry.
  std::vector<CellNodes> cells;
  const std::uint32_t epoch = scratch_->next(labels_.size());
  // Walking backwards meets the last entry first. The cell's ground slot serves as its mark, and
  // each later split takes a fresh epoch, so the two uses do not clash.
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
    const std::size_t mark = std::size_t(it->cell) * 2;
    if (scratch_->epoch[mark] == epoch) continue;
    scratch_->epoch[mark] = epoch;
    cells.push_back(*it);
  }
  // Removals first: take the nodes out, then let the regions they leave
  // find out whether they still hang together.
  std::vector<std::pair<std::size_t, std::int32_t>> removed;  // node, its label
  std::vector<std::size_t> added;
  for (const CellNodes& c : cells) {
    const std::uint8_t before = nodes_[std::size_t(c.cell)];
    const std::uint8_t after = std::uint8_t((c.ground ? 1 : 0) | (c.deck ? 2 : 0));
    for (unsigned layer = 0; layer < 2; ++layer) {
      const std::size_t node = std::size_t(c.cell) * 2 + layer;
      const bool was = before & (1u << layer), is = after & (1u << layer);
      if (was && !is) {
        removed.emplace_back(node, labels_[node]);
        labels_[node] = 0;
        --labelSize_[std::size_t(removed.back().second)];
      } else if (!was && is) {
        added.push_back(node);
      }
    }
    // Only bits that stay are written now. A cell going from ground only to deck only holds 0
    // until the splits are settled, so the searches cross neither the old node nor the new one.
    nodes_[std::size_t(c.cell)] = before & after;
  }
  std::vector<std::int32_t> touched;
  for (const auto& [node, label] : removed)
    if (std::find(touched.begin(), touched.end(), label) == touched.end()) touched.push_back(label);
  for (std::int32_t label : touched) {
    if (labelSize_[std::size_t(label)] == 0) {
      freeLabel(label);
      continue;
    }
    std::vector<std::size_t> seeds;
    for (const auto& [node, l] : removed) {
      if (l != label) continue;
      const std::int32_t cell = std::int32_t(node / 2);
      const std::int32_t rx = cell % levels_->width, ry = cell / levels_->width;
      // Heights are ignored, so this may collect nodes that were not linked to the removed one.
      // They still belong to the region, and extra seeds only add searches that merge.
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const std::int32_t other = levels_->cellAt(rx + dx, ry + dy);
          if (other < 0) continue;
          for (std::size_t layer = 0; layer < 2; ++layer) {
            const std::size_t o = std::size_t(other) * 2 + layer;
            if (labels_[o] == label && std::find(seeds.begin(), seeds.end(), o) == seeds.end()) seeds.push_back(o);
          }
        }
      }
    }
    // The last group keeps `label`, so the scan below is sure to end, and it need only go forward
    // because losing nodes can only raise the lowest index.
    splitAfterRemoval(label, seeds);
    // The region keeping the label may have lost its first node.
    std::size_t& first = labelFirst_[std::size_t(label)];
    while (labels_[first] != label) ++first;
  }
  // Then additions: a new node joins the regions it links to, merging them.
  for (const CellNodes& c : cells) nodes_[std::size_t(c.cell)] = std::uint8_t((c.ground ? 1 : 0) | (c.deck ? 2 : 0));
  if (removed.empty() && added.empty()) return;
  for (std::size_t node : added) {
    std::vector<std::pair<std::int32_t, std::size_t>> around;  // label, a node of it
    forEachLinked(nodeAt(node), [&](GraphNode other) {
      const std::int32_t l = labels_[index(other)];
      // Label 0 means another added node still waiting its turn; that one will link back to this
      // node when it is handled.
      if (l == 0) return;
      for (const auto& entry : around)
        if (entry.first == l) return;
      around.emplace_back(l, index(other));
    });
    if (around.empty()) {
      const std::int32_t label = newLabel(node);
      labels_[node] = label;
      labelSize_[std::size_t(label)] = 1;
      continue;
    }
    std::size_t biggest = 0;
    // Keeping the biggest region's label moves the fewest nodes: where 500 and 3 meet, only the 3
    // are relabelled.
    for (std::size_t k = 1; k < around.size(); ++k)
      if (labelSize_[std::size_t(around[k].first)] > labelSize_[std::size_t(around[biggest].first)]) biggest = k;
    const std::int32_t target = around[biggest].first;
    // The new node still has label 0 here, so each walk stays inside its own region and the node
    // is counted once, below.
    for (std::size_t k = 0; k < around.size(); ++k)
      if (k != biggest) relabel(around[k].second, around[k].first, target);
    labels_[node] = target;
    ++labelSize_[std::size_t(target)];
    labelFirst_[std::size_t(target)] = std::min(labelFirst_[std::size_t(target)], node);
  }
  // One merge or split can shift the ids of untouched regions, so the ranking covers every live
  // label.
  rankLabels();
}

void PassabilityGraph::markDirty(std::int32_t cell) {
  // The flag keeps a cell from being listed twice without searching the list.
  if (dirtyMark_[std::size_t(cell)]) return;
  dirtyMark_[std::size_t(cell)] = true;
  dirty_.push_back(cell);
}

std::vector<std::int32_t> PassabilityGraph::takeDirty() {
  std::vector<std::int32_t> cells;
  cells.swap(dirty_);
  // With the flags cleared, a cell can be marked again for the next round.
  for (std::int32_t cell : cells) dirtyMark_[std::size_t(cell)] = false;
  return cells;
}

std::string graphNodeId(std::int32_t rx, std::int32_t ry, NodeLayer layer) {
  std::string id = std::to_string(rx) + "_" + std::to_string(ry);
  if (layer == NodeLayer::Deck) id += "_bridge";
  return id;
}

}  // namespace kestrum::sim
