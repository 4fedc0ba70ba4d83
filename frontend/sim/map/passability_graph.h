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
//   the owner recomputes those cells' nodes and hands them to updateCells,
//   which keeps the regions current locally: nodes that appear join (and
//   merge) the regions around them; for nodes that disappear, the neighbours
//   they leave behind search outward side by side until they meet again, so
//   only a region that really splits is searched to its end. A change of the
//   levels, or of very many cells at once, recomputes everything instead.
//   Internally a region carries a label; its island id is the rank of its
//   first node, so the ids come out as a full flood fill numbers them.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrum::sim {

enum class NodeLayer : std::uint8_t { Ground = 0, Deck = 1 };

struct GraphNode {
  std::int32_t cell = -1;
  NodeLayer layer = NodeLayer::Ground;
  bool operator==(const GraphNode&) const = default;
};

// The neighbour steps in the order searches visit them:
// (+1,+1), (-1,-1), (-1,+1), (+1,-1), (0,+1), (+1,0), (-1,0), (0,-1).
inline constexpr int kNeighbourSteps[8][2] = {{1, 1}, {-1, -1}, {-1, 1}, {1, -1}, {0, 1}, {1, 0}, {-1, 0}, {0, -1}};

// Heights that links depend on; shared by every graph of one map. After
// changing `z`, call computeLinks (cell heights are fixed once a map is
// built; deck heights may change at any time and need no call).
struct CellLevels {
  static constexpr std::int16_t kNoCell = INT16_MIN;
  static constexpr std::int16_t kNoDeck = INT16_MIN;

  CellLevels() = default;
  CellLevels(std::int32_t width, std::int32_t height);

  std::int32_t width = 0, height = 0;
  std::vector<std::int16_t> z;     // height level; kNoCell where the map has no cell
  std::vector<std::int16_t> deck;  // deck height (z + elevation); kNoDeck without a bridge
  // Per cell, bit d for the neighbour at kNeighbourSteps[d]: whether it
  // exists, and whether it exists with a ground height at most 1 apart.
  std::vector<std::uint8_t> neighbours, groundLinks;
  std::array<std::int32_t, 8> stepOffsets{};  // cell index steps

  void computeLinks();
  std::int32_t size() const { return width * height; }
  bool exists(std::int32_t cell) const { return z[std::size_t(cell)] != kNoCell; }
  // The cell at (rx, ry), or -1 outside the rectangle or where there is no cell.
  std::int32_t cellAt(std::int32_t rx, std::int32_t ry) const;
  std::int32_t heightOf(GraphNode node) const {
    return node.layer == NodeLayer::Deck ? deck[std::size_t(node.cell)] : z[std::size_t(node.cell)];
  }
};

// Search marks, shared by the graphs of one map (one search runs at a time),
// so that each graph does not carry two more words per node.
struct GraphScratch {
  std::vector<std::uint32_t> epoch;
  std::vector<std::int32_t> owner;
  std::uint32_t current = 0;
  // A fresh mark for `nodes` nodes.
  std::uint32_t next(std::size_t nodes);
};

class PassabilityGraph {
 public:
  // Without `scratch`, the graph keeps marks of its own.
  explicit PassabilityGraph(const CellLevels& levels, std::shared_ptr<GraphScratch> scratch = nullptr);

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
  std::int32_t getIsland(GraphNode node) const {
    return hasNode(node) ? canonical_[std::size_t(labels_[index(node)])] : 0;
  }
  std::int32_t islandCount() const { return islandCount_; }

  // New nodes for some cells, with the islands kept up to date (a full
  // recompute when islands were never computed, or `levelsChanged`).
  struct CellNodes {
    std::int32_t cell;
    bool ground, deck;
  };
  void updateCells(const std::vector<CellNodes>& cells, bool levelsChanged = false);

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

  static GraphNode nodeAt(std::size_t i) { return {std::int32_t(i / 2), NodeLayer(i % 2)}; }
  std::int32_t newLabel(std::size_t firstNode);
  void freeLabel(std::int32_t label);
  void relabel(std::size_t start, std::int32_t from, std::int32_t to);
  void splitAfterRemoval(std::int32_t label, const std::vector<std::size_t>& seeds);
  void rankLabels();

  const CellLevels* levels_;
  std::vector<std::uint8_t> nodes_;  // bit 0 ground, bit 1 deck
  bool islandsValid_ = false;
  std::vector<std::int32_t> labels_;     // region label by node index; 0 without a node
  std::vector<std::size_t> labelFirst_;  // per label: its first node (lowest index)
  std::vector<std::int32_t> labelSize_;  // per label: nodes; 0 for a free label
  std::vector<std::int32_t> freeLabels_;
  std::vector<std::int32_t> canonical_;  // per label: the island id
  std::int32_t islandCount_ = 0;
  std::shared_ptr<GraphScratch> scratch_;
  std::vector<std::int32_t> dirty_;
  std::vector<bool> dirtyMark_;
  bool levelsChanged_ = false;
  std::vector<GraphNode> stack_;  // flood-fill scratch
};

template <class F>
void PassabilityGraph::forEachLinked(GraphNode node, F&& f) const {
  if (!hasNode(node)) return;
  const std::size_t cell = std::size_t(node.cell);
  const unsigned exist = levels_->neighbours[cell];
  const unsigned groundOk = node.layer == NodeLayer::Ground ? levels_->groundLinks[cell] : 0;
  for (unsigned d = 0; d < 8; ++d) {
    if (!(exist & (1u << d))) continue;
    const std::int32_t other = node.cell + levels_->stepOffsets[d];
    const std::uint8_t bits = nodes_[std::size_t(other)];
    if (bits & 1) {
      // Ground to ground: the precomputed heights; a deck to the ground: equal heights.
      const GraphNode ground{other, NodeLayer::Ground};
      if (node.layer == NodeLayer::Ground ? (groundOk & (1u << d)) != 0 : heightsAllow(node, ground)) f(ground);
    }
    if (bits & 2) {
      const GraphNode deck{other, NodeLayer::Deck};
      if (heightsAllow(node, deck)) f(deck);
    }
  }
}

// "rx_ry", with "_bridge" for a deck node.
std::string graphNodeId(std::int32_t rx, std::int32_t ry, NodeLayer layer);

}  // namespace kestrum::sim
