/*
 * Checks the ordering promises of two containers: a map that iterates in insertion order and a
 * heap that returns equal items in the order they were pushed. Each gets a short hand-written case
 * and then a long pseudo-random run against a plain vector. The generators have fixed seeds, so a
 * failing run repeats exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/containers/binary_heap.h"
#include "base/containers/ordered_map.h"

using namespace kestrum;

namespace {

std::vector<std::string> keysOf(const OrderedMap<std::string, int>& map) { return map.keys(); }

}  // namespace

TEST(OrderedMap, IteratesInInsertionOrderAndMovesReinsertedKeysToTheEnd) {
  OrderedMap<std::string, int> map;
  // Each value is the map's size before its key goes in, so zeta is 0, alpha 1, mid 2 and beta 3.
  // The check on "mid" further down relies on that 2.
  for (const char* key : {"zeta", "alpha", "mid", "beta"}) map.set(key, static_cast<int>(map.size()));
  EXPECT_EQ(keysOf(map), (std::vector<std::string>{"zeta", "alpha", "mid", "beta"}));

  map.set("alpha", 42);  // assignment keeps the place
  EXPECT_EQ(keysOf(map), (std::vector<std::string>{"zeta", "alpha", "mid", "beta"}));
  EXPECT_EQ(*map.find("alpha"), 42);

  EXPECT_FALSE(map.insert("mid", 7).second);  // insert never overwrites
  EXPECT_EQ(*map.find("mid"), 2);

  EXPECT_TRUE(map.erase("alpha"));
  EXPECT_FALSE(map.erase("alpha"));
  EXPECT_EQ(map.find("alpha"), nullptr);
  map.set("alpha", 1);
  EXPECT_EQ(keysOf(map), (std::vector<std::string>{"zeta", "mid", "beta", "alpha"}));
  EXPECT_EQ(map.size(), 4u);

  // A missing key is first added at the end with value 0, then raised to 5.
  map["new"] += 5;
  EXPECT_EQ(map.keys().back(), "new");
  EXPECT_EQ(*map.find("new"), 5);
}

TEST(OrderedMap, KeepsOrderThroughCompaction) {
  // Erase most entries so the holes are compacted several times, and check
  // against a plain vector that models the expected order.
  OrderedMap<int, int> map;
  std::vector<int> expected;
  std::uint32_t state = 12345;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (int round = 0; round < 2000; ++round) {
    int key = static_cast<int>(next() % 64);
    if (next() % 3 == 0) {
      bool had = std::find(expected.begin(), expected.end(), key) != expected.end();
      EXPECT_EQ(map.erase(key), had);
      expected.erase(std::remove(expected.begin(), expected.end(), key), expected.end());
    } else {
      // A key already present keeps its place in the model, because set then changes only the
      // value.
      if (std::find(expected.begin(), expected.end(), key) == expected.end()) expected.push_back(key);
      map.set(key, round);
    }
  }
  EXPECT_EQ(map.keys(), expected);
  // Comparing addresses shows that lookup and iteration reach the same stored entry, so a lookup
  // position left stale by compaction would fail.
  for (auto& entry : map) EXPECT_EQ(map.find(entry.key), &entry.value);
  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.begin(), map.end());
}

TEST(BinaryHeap, TiesComeOutInInsertionOrder) {
  struct Item {
    int cost;
    char name;
  };
  // The comparator sees only the cost, so the order among equal costs has to come from the heap
  // itself: b, d, g at 1, e at 2, then a, c, f at 3.
  auto byCost = [](const Item& a, const Item& b) { return a.cost < b.cost; };
  BinaryHeap<Item, decltype(byCost)> heap(byCost);
  for (Item item : {Item{3, 'a'}, Item{1, 'b'}, Item{3, 'c'}, Item{1, 'd'}, Item{2, 'e'}, Item{3, 'f'}, Item{1, 'g'}})
    heap.push(item);
  std::string order;
  while (!heap.empty()) order += heap.pop().name;
  EXPECT_EQ(order, "bdgeacf");
  EXPECT_THROW(heap.top(), std::out_of_range);
  EXPECT_THROW(heap.pop(), std::out_of_range);
}

TEST(BinaryHeap, MatchesAStableSortOfInterleavedPushesAndPops) {
  // Pairs (cost, push number): the heap must give exactly the stable order.
  auto byCost = [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; };
  BinaryHeap<std::pair<int, int>, decltype(byCost)> heap(byCost);
  std::vector<std::pair<int, int>> model;
  std::uint32_t state = 99;
  auto next = [&] { return state = state * 1103515245u + 12345u; };
  int pushed = 0;
  for (int step = 0; step < 5000; ++step) {
    if (model.empty() || next() % 3 != 0) {
      // Only 16 costs occur, which makes ties frequent. The shift drops the low bits, which repeat
      // quickly in this kind of generator.
      std::pair<int, int> item{static_cast<int>((next() >> 8) % 16), pushed++};
      heap.push(item);
      model.push_back(item);
    } else {
      std::stable_sort(model.begin(), model.end(), byCost);
      ASSERT_EQ(heap.pop(), model.front());
      model.erase(model.begin());
    }
  }
  EXPECT_EQ(heap.size(), model.size());
}
