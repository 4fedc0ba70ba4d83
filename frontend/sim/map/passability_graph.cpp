#include "sim/map/passability_graph.h"

#include <algorithm>
#include <cstdlib>

namespace kestrum::sim {

CellLevels::CellLevels(std::int32_t w, std::int32_t h)
    : width(w),
      height(h),
      z(std::size_t(w) * std::size_t(h), kNoCell),
      deck(std::size_t(w) * std::size_t(h), kNoDeck) {}

std::int32_t CellLevels::cellAt(std::int32_t rx, std::int32_t ry) const {
  if (rx < 0 || ry < 0 || rx >= width || ry >= height) return -1;
  const std::int32_t cell = rx + ry * width;
  return exists(cell) ? cell : -1;
}

PassabilityGraph::PassabilityGraph(const CellLevels& levels)
    : levels_(&levels),
      nodes_(std::size_t(levels.size()), 0),
      islands_(std::size_t(levels.size()) * 2, 0),
      dirtyMark_(std::size_t(levels.size()), false) {}

bool PassabilityGraph::setNodes(std::int32_t cell, bool ground, bool deck) {
  const std::uint8_t bits = std::uint8_t((ground ? 1 : 0) | (deck ? 2 : 0));
  std::uint8_t& slot = nodes_[std::size_t(cell)];
  if (slot == bits) return false;
  slot = bits;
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
  if (ddx > 1 || ddy > 1 || (ddx == 0 && ddy == 0)) return false;
  return heightsAllow(a, b);
}

void PassabilityGraph::computeIslands() {
  std::fill(islands_.begin(), islands_.end(), 0);
  std::int32_t next = 0;
  const std::int32_t cells = levels_->size();
  for (std::int32_t cell = 0; cell < cells; ++cell) {
    const std::uint8_t bits = nodes_[std::size_t(cell)];
    if (!bits) continue;
    for (NodeLayer layer : {NodeLayer::Ground, NodeLayer::Deck}) {
      const GraphNode start{cell, layer};
      if (!(bits & (1u << unsigned(layer))) || islands_[index(start)] != 0) continue;
      const std::int32_t id = ++next;
      islands_[index(start)] = id;
      stack_.clear();
      stack_.push_back(start);
      while (!stack_.empty()) {
        const GraphNode node = stack_.back();
        stack_.pop_back();
        forEachLinked(node, [&](GraphNode other) {
          std::int32_t& slot = islands_[index(other)];
          if (slot == 0) {
            slot = id;
            stack_.push_back(other);
          }
        });
      }
    }
  }
  islandCount_ = next;
}

void PassabilityGraph::markDirty(std::int32_t cell) {
  if (dirtyMark_[std::size_t(cell)]) return;
  dirtyMark_[std::size_t(cell)] = true;
  dirty_.push_back(cell);
}

std::vector<std::int32_t> PassabilityGraph::takeDirty() {
  std::vector<std::int32_t> cells;
  cells.swap(dirty_);
  for (std::int32_t cell : cells) dirtyMark_[std::size_t(cell)] = false;
  return cells;
}

std::string graphNodeId(std::int32_t rx, std::int32_t ry, NodeLayer layer) {
  std::string id = std::to_string(rx) + "_" + std::to_string(ry);
  if (layer == NodeLayer::Deck) id += "_bridge";
  return id;
}

}  // namespace kestrum::sim
