#pragma once
// One passability graph: the cells a mover of one speed type (and infantry
// flag) can stand on, how they connect, and the connected regions
// ("islands") that reachability questions compare instead of searching.
//
// Model
// - The grid is the map-coordinate rectangle (cell = rx + ry * width). A cell
//   has up to two nodes: its ground node and, where a bridge stands, the
//   deck node above it. A node exists exactly when the mover can stand there
//   (the owner, Terrain, decides that and sets the nodes).
// - Links are not stored: they follow from the nodes and the heights in
//   CellLevels. Two nodes of neighbouring cells (all eight directions) are
//   linked when both exist and their heights (cell height, or deck height
//   for a deck node) differ by at most 1, or by 0 when either is a deck
//   node. The ground below and beside a high bridge therefore connects by its
//   own heights, so movers pass under the deck while the deck connects only
//   to cells at its own height (the bridge heads).
// - Island ids: every node carries the id of its connected component;
//   components are numbered from 1 in node order (cells in storage order,
//   the ground node before the deck node). The numbering is a function of the
//   nodes and levels alone, so a graph updated cell by cell carries the same
//   ids as one built from scratch. 0 means "no node".
// - Changes are lazy: markDirty records cells whose nodes may have changed;
//   the owner recomputes those cells' nodes and then calls computeIslands
//   (only needed when a node or a level actually changed).
#include <cstdint>
#include <string>
#include <vector>

namespace kestrum::sim {

enum class NodeLayer : std::uint8_t { Ground = 0, Deck = 1 };

struct GraphNode {
  std::int32_t cell = -1;
  NodeLayer layer = NodeLayer::Ground;
  bool operator==(const GraphNode&) const = default;
};

// Heights that links depend on; shared by every graph of one map.
struct CellLevels {
  static constexpr std::int16_t kNoCell = INT16_MIN;
  static constexpr std::int16_t kNoDeck = INT16_MIN;

  CellLevels() = default;
  CellLevels(std::int32_t width, std::int32_t height);

  std::int32_t width = 0, height = 0;
  std::vector<std::int16_t> z;     // height level; kNoCell where the map has no cell
  std::vector<std::int16_t> deck;  // deck height (z + elevation); kNoDeck without a bridge

  std::int32_t size() const { return width * height; }
  bool exists(std::int32_t cell) const { return z[std::size_t(cell)] != kNoCell; }
  // The cell at (rx, ry), or -1 outside the rectangle or where there is no cell.
  std::int32_t cellAt(std::int32_t rx, std::int32_t ry) const;
  std::int32_t heightOf(GraphNode node) const {
    return node.layer == NodeLayer::Deck ? deck[std::size_t(node.cell)] : z[std::size_t(node.cell)];
  }
};

// The neighbour steps in the order searches visit them:
// (+1,+1), (-1,-1), (-1,+1), (+1,-1), (0,+1), (+1,0), (-1,0), (0,-1).
inline constexpr int kNeighbourSteps[8][2] = {{1, 1}, {-1, -1}, {-1, 1}, {1, -1}, {0, 1}, {1, 0}, {-1, 0}, {0, -1}};

class PassabilityGraph {
 public:
  explicit PassabilityGraph(const CellLevels& levels);

  const CellLevels& levels() const { return *levels_; }

  bool hasNode(GraphNode node) const {
    return node.cell >= 0 && node.cell < levels_->size() &&
           (nodes_[std::size_t(node.cell)] & (1u << unsigned(node.layer))) != 0;
  }
  // Sets both nodes of a cell; true when anything changed.
  bool setNodes(std::int32_t cell, bool ground, bool deck);
  std::size_t nodeCount() const;

  // Whether the two nodes are linked (both exist, neighbours, heights allow).
  bool isLinked(GraphNode a, GraphNode b) const;
  // Calls f(GraphNode) for each node linked to `node`, in kNeighbourSteps
  // order, the ground node of a cell before its deck node.
  template <class F>
  void forEachLinked(GraphNode node, F&& f) const;

  // Flood fill in node order; ids from 1.
  void computeIslands();
  std::int32_t getIsland(GraphNode node) const { return hasNode(node) ? islands_[index(node)] : 0; }
  std::int32_t islandCount() const { return islandCount_; }

  // Lazy invalidation: cells whose nodes must be recomputed before the next use.
  void markDirty(std::int32_t cell);
  void markLevelsChanged() { levelsChanged_ = true; }
  bool isDirty() const { return !dirty_.empty() || levelsChanged_; }
  // The dirty cells in the order they were marked; clears the marks.
  std::vector<std::int32_t> takeDirty();
  bool takeLevelsChanged() {
    const bool changed = levelsChanged_;
    levelsChanged_ = false;
    return changed;
  }

 private:
  static std::size_t index(GraphNode node) { return std::size_t(node.cell) * 2 + std::size_t(node.layer); }
  bool heightsAllow(GraphNode a, GraphNode b) const;

  const CellLevels* levels_;
  std::vector<std::uint8_t> nodes_;    // bit 0 ground, bit 1 deck
  std::vector<std::int32_t> islands_;  // by node index
  std::int32_t islandCount_ = 0;
  std::vector<std::int32_t> dirty_;
  std::vector<bool> dirtyMark_;
  bool levelsChanged_ = false;
  std::vector<GraphNode> stack_;  // flood-fill scratch
};

template <class F>
void PassabilityGraph::forEachLinked(GraphNode node, F&& f) const {
  if (!hasNode(node)) return;
  const std::int32_t rx = node.cell % levels_->width, ry = node.cell / levels_->width;
  for (const auto& step : kNeighbourSteps) {
    const std::int32_t other = levels_->cellAt(rx + step[0], ry + step[1]);
    if (other < 0) continue;
    const std::uint8_t bits = nodes_[std::size_t(other)];
    for (NodeLayer layer : {NodeLayer::Ground, NodeLayer::Deck}) {
      if (!(bits & (1u << unsigned(layer)))) continue;
      const GraphNode candidate{other, layer};
      if (heightsAllow(node, candidate)) f(candidate);
    }
  }
}

// "rx_ry", with "_bridge" for a deck node.
std::string graphNodeId(std::int32_t rx, std::int32_t ry, NodeLayer layer);

}  // namespace kestrum::sim
