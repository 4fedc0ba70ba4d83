#pragma once
// CellQuadTree: items keyed by a cell (rx, ry) over the map rectangle, found
// by area.
//
// Model
// - The root covers the rectangle (0, 0, width, height). A leaf holding more
//   than kSplitThreshold items splits into four quadrants, unless it is at
//   the deepest level or a single cell; a subtree left with kJoinThreshold
//   items or fewer after a removal joins back into one leaf.
// - maxDepth (levels, the root being level 1) comes from the map size:
//   halve max(width, height) / 5 until it is 1 or less than 2, counting the
//   halvings, and add one when what is left is above 1; at least 1.
// - An item has one key. Keys outside the rectangle are kept (a unit on a
//   placeholder cell just off the map) and filed at the nearest cell inside.
// - queryRange returns the items whose key lies in the box (x .. x + width - 1,
//   y .. y + height - 1) sorted by id, so the answer never depends on the
//   history of splits and joins (a restored save builds a different tree).
//   T needs a unique integer member `id`.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace kestrum::sim {

struct CellBox {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  bool contains(std::int32_t px, std::int32_t py) const {
    return px >= x && py >= y && px < x + width && py < y + height;
  }
  bool intersects(const CellBox& o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
  }
};

template <class T>
class CellQuadTree {
 public:
  static constexpr std::size_t kSplitThreshold = 10;
  static constexpr std::size_t kJoinThreshold = 5;

  CellQuadTree(std::int32_t width, std::int32_t height)
      : maxDepth_(depthFor(width, height)), root_(std::make_unique<Node>()) {
    root_->box = {0, 0, std::max(1, width), std::max(1, height)};
    root_->level = 1;
  }

  static int depthFor(std::int32_t width, std::int32_t height) {
    double size = double(std::max(width, height)) / 5;
    int depth = 0;
    while (size >= 2) {
      size /= 2;
      ++depth;
    }
    if (size > 1) ++depth;
    return std::max(1, depth);
  }

  int maxDepth() const { return maxDepth_; }
  std::size_t size() const { return keys_.size(); }
  bool contains(const T* item) const { return keys_.count(item) != 0; }

  void insert(T& item, std::int32_t x, std::int32_t y) {
    if (!keys_.emplace(&item, Key{x, y}).second) throw std::logic_error("Item is already in the quad tree");
    insertInto(*root_, Entry{&item, x, y, clampX(x), clampY(y)});
  }

  // False when the item was not in the tree.
  bool remove(const T& item) {
    auto it = keys_.find(&item);
    if (it == keys_.end()) return false;
    const Key key = it->second;
    keys_.erase(it);
    removeFrom(*root_, &item, key);
    return true;
  }

  void move(T& item, std::int32_t x, std::int32_t y) {
    auto it = keys_.find(&item);
    if (it != keys_.end() && it->second.x == x && it->second.y == y) return;
    remove(item);
    insert(item, x, y);
  }

  std::vector<T*> queryRange(const CellBox& box) const {
    std::vector<T*> found;
    if (box.width <= 0 || box.height <= 0) return found;
    // Placement is clamped into the rectangle, so a clamped query box visits
    // every leaf that can hold a matching key; the real key decides.
    const std::int32_t x0 = clampX(box.x), y0 = clampY(box.y);
    const CellBox placed{x0, y0, clampX(box.x + box.width - 1) - x0 + 1, clampY(box.y + box.height - 1) - y0 + 1};
    collect(*root_, box, placed, found);
    std::stable_sort(found.begin(), found.end(), [](const T* a, const T* b) { return a->id < b->id; });
    return found;
  }

  // Leaves of the tree, for tests of the split and join rules.
  std::size_t leafCount() const { return countLeaves(*root_); }

 private:
  struct Key {
    std::int32_t x, y;
  };
  struct Entry {
    T* item;
    std::int32_t x, y;    // the key
    std::int32_t px, py;  // where it is filed: the key clamped into the rectangle
  };
  struct Node {
    CellBox box;
    int level = 1;
    std::size_t count = 0;  // items in this subtree
    std::vector<Entry> entries;
    std::array<std::unique_ptr<Node>, 4> children;
    bool isLeaf() const { return !children[0] && !children[1] && !children[2] && !children[3]; }
  };

  std::int32_t clampX(std::int32_t x) const { return std::clamp(x, 0, root_->box.width - 1); }
  std::int32_t clampY(std::int32_t y) const { return std::clamp(y, 0, root_->box.height - 1); }

  static int quadrantOf(const Node& node, std::int32_t x, std::int32_t y) {
    const std::int32_t midX = node.box.x + (node.box.width + 1) / 2;
    const std::int32_t midY = node.box.y + (node.box.height + 1) / 2;
    return (x >= midX ? 1 : 0) + (y >= midY ? 2 : 0);
  }

  void split(Node& node) {
    const std::int32_t leftW = (node.box.width + 1) / 2, topH = (node.box.height + 1) / 2;
    const CellBox boxes[4] = {
        {node.box.x, node.box.y, leftW, topH},
        {node.box.x + leftW, node.box.y, node.box.width - leftW, topH},
        {node.box.x, node.box.y + topH, leftW, node.box.height - topH},
        {node.box.x + leftW, node.box.y + topH, node.box.width - leftW, node.box.height - topH},
    };
    for (int q = 0; q < 4; ++q) {
      node.children[std::size_t(q)] = std::make_unique<Node>();
      node.children[std::size_t(q)]->box = boxes[q];
      node.children[std::size_t(q)]->level = node.level + 1;
    }
    std::vector<Entry> entries;
    entries.swap(node.entries);
    for (const Entry& e : entries) insertInto(*node.children[std::size_t(quadrantOf(node, e.px, e.py))], e);
  }

  void insertInto(Node& node, const Entry& entry) {
    ++node.count;
    if (!node.isLeaf()) {
      insertInto(*node.children[std::size_t(quadrantOf(node, entry.px, entry.py))], entry);
      return;
    }
    node.entries.push_back(entry);
    const bool divisible = node.box.width > 1 || node.box.height > 1;
    if (node.entries.size() > kSplitThreshold && node.level < maxDepth_ && divisible) split(node);
  }

  void removeFrom(Node& node, const T* item, const Key& key) {
    --node.count;
    if (node.isLeaf()) {
      std::erase_if(node.entries, [&](const Entry& e) { return e.item == item; });
      return;
    }
    removeFrom(*node.children[std::size_t(quadrantOf(node, clampX(key.x), clampY(key.y)))], item, key);
    if (node.count <= kJoinThreshold) join(node);
  }

  void join(Node& node) {
    std::vector<Entry> entries;
    gather(node, entries);
    for (auto& child : node.children) child.reset();
    node.entries = std::move(entries);
  }

  static void gather(Node& node, std::vector<Entry>& out) {
    out.insert(out.end(), node.entries.begin(), node.entries.end());
    for (auto& child : node.children)
      if (child) gather(*child, out);
  }

  static void collect(const Node& node, const CellBox& box, const CellBox& placed, std::vector<T*>& out) {
    if (node.count == 0) return;
    for (const Entry& e : node.entries)
      if (box.contains(e.x, e.y)) out.push_back(e.item);
    for (const auto& child : node.children)
      if (child && child->box.intersects(placed)) collect(*child, box, placed, out);
  }

  static std::size_t countLeaves(const Node& node) {
    if (node.isLeaf()) return 1;
    std::size_t n = 0;
    for (const auto& child : node.children) n += countLeaves(*child);
    return n;
  }

  int maxDepth_;
  std::unique_ptr<Node> root_;
  // Looked up only, never iterated.
  std::unordered_map<const T*, Key> keys_;
};

}  // namespace kestrum::sim
