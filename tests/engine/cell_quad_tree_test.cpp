#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "sim/map/cell_quad_tree.h"
#include "sim/map/tile_occlusion.h"

using kestrum::sim::ArtCell;
using kestrum::sim::CellBox;
using kestrum::sim::CellQuadTree;
using kestrum::sim::FoundationSize;
using kestrum::sim::ObjectArt;

namespace {

struct Item {
  int id;
  int x, y;
};

std::vector<int> ids(const std::vector<Item*>& items) {
  std::vector<int> out;
  for (const Item* item : items) out.push_back(item->id);
  return out;
}

// The same question answered by looking at every item.
std::vector<int> bruteForce(const std::deque<Item>& items, const std::vector<bool>& present, const CellBox& box) {
  std::vector<int> out;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (present[i] && box.contains(items[i].x, items[i].y)) out.push_back(items[i].id);
  return out;
}

}  // namespace

TEST(CellQuadTree, DepthFollowsTheMapSize) {
  struct Case {
    int width, height, depth;
  };
  // max / 5 halved down to 1, plus one for a remainder above 1, at least 1.
  const Case cases[] = {{5, 5, 1},   {10, 3, 1},  {11, 4, 2},    {20, 20, 2}, {21, 8, 3},
                        {80, 80, 4}, {81, 10, 5}, {100, 400, 7}, {1, 1, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(CellQuadTree<Item>::depthFor(c.width, c.height), c.depth) << c.width << "x" << c.height;
}

TEST(CellQuadTree, SplitsAboveTenAndJoinsAtFive) {
  CellQuadTree<Item> tree(80, 80);
  std::deque<Item> items;
  for (int i = 0; i < 11; ++i) items.push_back({i + 1, (i * 37) % 80, (i * 53) % 80});
  for (int i = 0; i < 10; ++i) tree.insert(items[std::size_t(i)], items[std::size_t(i)].x, items[std::size_t(i)].y);
  EXPECT_EQ(tree.leafCount(), 1u);
  tree.insert(items[10], items[10].x, items[10].y);
  EXPECT_GT(tree.leafCount(), 1u);
  for (int i = 10; i >= 6; --i) tree.remove(items[std::size_t(i)]);
  EXPECT_GT(tree.leafCount(), 1u);  // six left
  tree.remove(items[5]);
  EXPECT_EQ(tree.leafCount(), 1u);  // five left: joined
  EXPECT_EQ(tree.size(), 5u);
  // Everything piled on one cell never splits below a single cell.
  CellQuadTree<Item> pile(4, 4);
  std::deque<Item> same;
  for (int i = 0; i < 30; ++i) same.push_back({i, 2, 3});
  for (auto& item : same) pile.insert(item, 2, 3);
  EXPECT_EQ(ids(pile.queryRange({2, 3, 1, 1})).size(), 30u);
}

TEST(CellQuadTree, QueryRangeMatchesAScanThroughInsertsMovesAndRemoves) {
  CellQuadTree<Item> tree(60, 45);
  std::deque<Item> items;
  std::vector<bool> present;
  std::uint32_t seed = 12345;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % std::uint32_t(n));
  };
  for (int round = 0; round < 2000; ++round) {
    const int action = next(10);
    if (action < 5 || items.empty()) {
      // Keys off the map (a unit on a placeholder cell) are kept too.
      items.push_back({int(items.size()) + 1, next(64) - 2, next(49) - 2});
      present.push_back(true);
      tree.insert(items.back(), items.back().x, items.back().y);
    } else {
      const std::size_t i = std::size_t(next(int(items.size())));
      if (!present[i]) continue;
      if (action < 8) {
        items[i].x = next(64) - 2;
        items[i].y = next(49) - 2;
        tree.move(items[i], items[i].x, items[i].y);
      } else {
        EXPECT_TRUE(tree.remove(items[i]));
        EXPECT_FALSE(tree.remove(items[i]));
        present[i] = false;
      }
    }
    if (round % 50 == 0) {
      const CellBox box{next(70) - 5, next(55) - 5, next(30), next(30)};
      ASSERT_EQ(ids(tree.queryRange(box)), bruteForce(items, present, box)) << "round " << round;
    }
  }
  const CellBox everything{-10, -10, 100, 100};
  EXPECT_EQ(ids(tree.queryRange(everything)), bruteForce(items, present, everything));
  EXPECT_THROW(tree.insert(items.back(), 0, 0), std::logic_error);
}

TEST(TileOcclusion, HiddenCellsStepUpLeftFromTheBackEdges) {
  ObjectArt art;
  art.canHideThings = true;
  auto cellsOf = [](const std::vector<ArtCell>& cells) {
    std::vector<std::pair<int, int>> out;
    for (const ArtCell& c : cells) out.emplace_back(c.x, c.y);
    return out;
  };
  // Occupy height 2 or less hides nothing of its own.
  art.occupyHeight = 2;
  EXPECT_TRUE(kestrum::sim::occludedCellOffsets({2, 2}, art).empty());
  // A 2 x 2 building of height 4: two steps from the back row (0,0), (1,0)
  // and the back column (0,0), (0,1).
  art.occupyHeight = 4;
  EXPECT_EQ(cellsOf(kestrum::sim::occludedCellOffsets({2, 2}, art)),
            (std::vector<std::pair<int, int>>{{-1, -1}, {0, -1}, {-1, 0}, {-2, -2}, {-1, -2}, {-2, -1}}));
  // AddOccupy joins, RemoveOccupy takes out (also a cell it added).
  art.addOccupy = {{1, 1}, {-1, -1}};
  art.removeOccupy = {{0, -1}, {1, 1}};
  EXPECT_EQ(cellsOf(kestrum::sim::occludedCellOffsets({2, 2}, art)),
            (std::vector<std::pair<int, int>>{{-1, -1}, {-1, 0}, {-2, -2}, {-1, -2}, {-2, -1}}));
  // A tree (1 x 1) of height 3: one step.
  ObjectArt tree;
  tree.canHideThings = true;
  tree.occupyHeight = 3;
  EXPECT_EQ(cellsOf(kestrum::sim::occludedCellOffsets(FoundationSize{1, 1}, tree)),
            (std::vector<std::pair<int, int>>{{-1, -1}}));
}
