#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/map/passability_graph.h"

using kestrum::sim::CellLevels;
using kestrum::sim::GraphNode;
using kestrum::sim::NodeLayer;
using kestrum::sim::PassabilityGraph;

namespace {

constexpr NodeLayer G = NodeLayer::Ground;
constexpr NodeLayer D = NodeLayer::Deck;

// A grid drawn as rows of heights; '.' is no cell.
CellLevels levelsOf(const std::vector<std::string>& rows) {
  CellLevels levels(std::int32_t(rows[0].size()), std::int32_t(rows.size()));
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x)
      if (rows[y][x] != '.') levels.z[y * rows[0].size() + x] = std::int16_t(rows[y][x] - '0');
  levels.computeLinks();
  return levels;
}

std::int32_t at(const CellLevels& levels, int x, int y) { return x + y * levels.width; }

void allGround(PassabilityGraph& graph, const CellLevels& levels) {
  for (std::int32_t cell = 0; cell < levels.size(); ++cell)
    if (levels.exists(cell)) graph.setNodes(cell, true, false);
}

}  // namespace

TEST(PassabilityGraph, LinksFollowHeightsAndDecks) {
  struct Case {
    int heightA, deckA;  // deck height, or -1 for the ground node
    int heightB, deckB;
    bool linked;
  };
  const Case cases[] = {
      {2, -1, 3, -1, true},                       // one level apart
      {2, -1, 4, -1, false},                      // two levels apart
      {2, -1, 2, -1, true},                       // flat
      {0, 2, 2, -1, true},                        // a deck meets the ground beside it at its own height
      {0, 2, 3, -1, false},                       // ... but not one level off
      {0, 2, 1, -1, false},  {0, 4, 0, 4, true},  // deck to deck along the bridge
      {0, 4, 0, -1, false},                       // a high deck and the water beside it
  };
  for (const Case& c : cases) {
    CellLevels levels = levelsOf({"00"});
    levels.z[0] = std::int16_t(c.heightA);
    levels.z[1] = std::int16_t(c.heightB);
    if (c.deckA >= 0) levels.deck[0] = std::int16_t(c.deckA);
    if (c.deckB >= 0) levels.deck[1] = std::int16_t(c.deckB);
    levels.computeLinks();
    PassabilityGraph graph(levels);
    graph.setNodes(0, c.deckA < 0, c.deckA >= 0);
    graph.setNodes(1, c.deckB < 0, c.deckB >= 0);
    const GraphNode a{0, c.deckA >= 0 ? D : G}, b{1, c.deckB >= 0 ? D : G};
    EXPECT_EQ(graph.isLinked(a, b), c.linked) << c.heightA << "/" << c.deckA << " " << c.heightB << "/" << c.deckB;
    EXPECT_EQ(graph.isLinked(b, a), c.linked);
    graph.computeIslands();
    EXPECT_EQ(graph.getIsland(a) == graph.getIsland(b), c.linked);
  }
}

TEST(PassabilityGraph, LinksReachAllEightNeighboursOnly) {
  const CellLevels levels = levelsOf({"000", "000", "000", "000"});
  PassabilityGraph graph(levels);
  allGround(graph, levels);
  std::vector<std::int32_t> seen;
  graph.forEachLinked({at(levels, 1, 1), G}, [&](GraphNode n) { seen.push_back(n.cell); });
  // (+1,+1), (-1,-1), (-1,+1), (+1,-1), (0,+1), (+1,0), (-1,0), (0,-1)
  EXPECT_EQ(seen, (std::vector<std::int32_t>{at(levels, 2, 2), at(levels, 0, 0), at(levels, 0, 2), at(levels, 2, 0),
                                             at(levels, 1, 2), at(levels, 2, 1), at(levels, 0, 1), at(levels, 1, 0)}));
  EXPECT_FALSE(graph.isLinked({at(levels, 1, 1), G}, {at(levels, 1, 3), G}));
  EXPECT_FALSE(graph.isLinked({at(levels, 1, 1), G}, {at(levels, 1, 1), G}));
  // A row's last cell is no neighbour of the next row's first.
  EXPECT_FALSE(graph.isLinked({at(levels, 2, 0), G}, {at(levels, 0, 1), G}));
}

TEST(PassabilityGraph, GroundPassesUnderAHighBridgeWhileTheDeckMeetsItsHeads) {
  // Water at height 0 between banks at 4; a high bridge deck (height 4)
  // spans the middle row from head to head.
  CellLevels levels = levelsOf({
      "40004",
      "40004",
      "40004",
  });
  for (int x = 1; x <= 3; ++x) levels.deck[std::size_t(at(levels, x, 1))] = 4;
  PassabilityGraph boat(levels), walker(levels);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      const bool water = x >= 1 && x <= 3;
      boat.setNodes(at(levels, x, y), water, false);
      walker.setNodes(at(levels, x, y), !water, water && y == 1);
    }
  }
  boat.computeIslands();
  walker.computeIslands();
  // The boat's water cells above and below the bridge are one region, through
  // the ground nodes under the deck.
  EXPECT_EQ(boat.islandCount(), 1);
  EXPECT_EQ(boat.getIsland({at(levels, 2, 0), G}), boat.getIsland({at(levels, 2, 2), G}));
  // The walker crosses on the deck; the deck and the ground under it are
  // different nodes of one cell.
  EXPECT_EQ(walker.islandCount(), 1);
  EXPECT_EQ(walker.getIsland({at(levels, 0, 0), G}), walker.getIsland({at(levels, 4, 2), G}));
  EXPECT_TRUE(walker.hasNode({at(levels, 2, 1), D}));
  EXPECT_FALSE(walker.hasNode({at(levels, 2, 1), G}));
  // Taking the middle deck away cuts the walker's crossing and nothing else.
  walker.setNodes(at(levels, 2, 1), false, false);
  walker.computeIslands();
  EXPECT_EQ(walker.islandCount(), 2);
  EXPECT_FALSE(walker.hasNode({at(levels, 2, 1), D}));
  EXPECT_NE(walker.getIsland({at(levels, 0, 0), G}), walker.getIsland({at(levels, 4, 2), G}));
}

TEST(PassabilityGraph, IslandsAreNumberedInNodeOrder) {
  // Three regions: split by the cliff column (height 5) and a missing cell.
  const CellLevels levels = levelsOf({
      "005.0",
      "00500",
      "00500",
  });
  PassabilityGraph graph(levels);
  allGround(graph, levels);
  graph.setNodes(at(levels, 2, 0), false, false);  // the cliff top is not passable here
  graph.setNodes(at(levels, 2, 1), false, false);
  graph.setNodes(at(levels, 2, 2), false, false);
  graph.computeIslands();
  EXPECT_EQ(graph.islandCount(), 2);
  EXPECT_EQ(graph.getIsland({at(levels, 0, 0), G}), 1);
  EXPECT_EQ(graph.getIsland({at(levels, 4, 0), G}), 2);  // first node of the right side in storage order
  EXPECT_EQ(graph.getIsland({at(levels, 3, 2), G}), 2);
  EXPECT_EQ(graph.getIsland({at(levels, 2, 1), G}), 0);  // no node
  EXPECT_EQ(graph.getIsland({at(levels, 3, 0), G}), 0);  // no cell
  // A deck node comes after its cell's ground node: a new region that starts
  // on a deck of cell 0 still takes the id after the ground's.
  CellLevels bridged = levelsOf({"0.0"});
  bridged.deck[0] = 4;
  PassabilityGraph decks(bridged);
  decks.setNodes(0, true, true);
  decks.setNodes(2, true, false);
  decks.computeIslands();
  EXPECT_EQ(decks.getIsland({0, G}), 1);
  EXPECT_EQ(decks.getIsland({0, D}), 2);
  EXPECT_EQ(decks.getIsland({2, G}), 3);
}

TEST(PassabilityGraph, DirtyCellsAreTakenOnceInMarkingOrder) {
  const CellLevels levels = levelsOf({"000"});
  PassabilityGraph graph(levels);
  EXPECT_FALSE(graph.isDirty());
  graph.markDirty(2);
  graph.markDirty(0);
  graph.markDirty(2);
  EXPECT_TRUE(graph.isDirty());
  EXPECT_EQ(graph.takeDirty(), (std::vector<std::int32_t>{2, 0}));
  EXPECT_FALSE(graph.isDirty());
  graph.markLevelsChanged();
  EXPECT_TRUE(graph.isDirty());
  EXPECT_TRUE(graph.takeLevelsChanged());
  EXPECT_FALSE(graph.isDirty());
  EXPECT_TRUE(graph.setNodes(1, true, false));
  EXPECT_FALSE(graph.setNodes(1, true, false));
  EXPECT_EQ(kestrum::sim::graphNodeId(12, 7, D), "12_7_bridge");
  EXPECT_EQ(kestrum::sim::graphNodeId(12, 7, G), "12_7");
}

TEST(PassabilityGraph, LocalUpdatesNumberIslandsAsAFullFloodFill) {
  // Random heights (so that some neighbours never link), some decks, cells
  // missing here and there; batches of node changes, small ones kept local,
  // against a second graph flooded from scratch each time.
  std::uint32_t seed = 77;
  auto next = [&](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  CellLevels levels(30, 24);
  for (std::int32_t cell = 0; cell < levels.size(); ++cell) {
    if (next(20) == 0) continue;
    levels.z[std::size_t(cell)] = std::int16_t(next(7) == 0 ? 2 + next(3) : next(2));
    if (next(12) == 0) levels.deck[std::size_t(cell)] = std::int16_t(levels.z[std::size_t(cell)] + (next(2) ? 4 : 0));
  }
  levels.computeLinks();
  PassabilityGraph updated(levels), rebuilt(levels);
  for (std::int32_t cell = 0; cell < levels.size(); ++cell) {
    if (!levels.exists(cell)) continue;
    const bool ground = next(4) != 0, deck = levels.deck[std::size_t(cell)] != CellLevels::kNoDeck && next(2);
    updated.setNodes(cell, ground, deck);
  }
  updated.computeIslands();
  for (int round = 0; round < 400; ++round) {
    std::vector<PassabilityGraph::CellNodes> batch;
    const std::uint32_t size = round % 50 == 49 ? 100 : 1 + next(12);  // now and then too many to keep local
    const std::int32_t x0 = std::int32_t(next(30)), y0 = std::int32_t(next(24));
    for (std::uint32_t i = 0; i < size; ++i) {
      // Mostly a clump (a building), sometimes anywhere.
      const std::int32_t x = next(3) ? std::min(29, x0 + std::int32_t(next(4))) : std::int32_t(next(30));
      const std::int32_t y = next(3) ? std::min(23, y0 + std::int32_t(next(4))) : std::int32_t(next(24));
      const std::int32_t cell = x + y * 30;
      if (!levels.exists(cell)) continue;
      const bool hasDeck = levels.deck[std::size_t(cell)] != CellLevels::kNoDeck;
      batch.push_back({cell, next(3) != 0, hasDeck && next(2) != 0});
    }
    updated.updateCells(batch);
    for (std::int32_t cell = 0; cell < levels.size(); ++cell)
      rebuilt.setNodes(cell, updated.hasNode({cell, G}), updated.hasNode({cell, D}));
    rebuilt.computeIslands();
    ASSERT_EQ(updated.islandCount(), rebuilt.islandCount()) << "round " << round;
    for (std::int32_t cell = 0; cell < levels.size(); ++cell)
      for (NodeLayer layer : {G, D})
        ASSERT_EQ(updated.getIsland({cell, layer}), rebuilt.getIsland({cell, layer}))
            << "round " << round << " cell " << cell;
  }
}
