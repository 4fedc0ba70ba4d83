/*
 * Packs bitmaps in two phases. packIndexAtlas checks the pixel counts, sorts by padded size and
 * has TreePacker assign a cell to each bitmap; when the last one is placed, it allocates the
 * pixels and blit fills the cells. The phases cannot be merged, because a pixel's offset depends
 * on the atlas width, which may grow with a placement. Cells include the padding, while the rects
 * handed out are moved in by it.
 */
#include "data/view/index_atlas.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>

namespace kestrum::data::view {
namespace {

constexpr std::int32_t kPadding = 1;

// A side of 5 becomes 7 with padding and then 8; a side of 6 becomes 8 at once. A negative side
// counts as 0 and gives 2.
std::int32_t paddedSide(std::int32_t side) {
  const std::int32_t padded = std::max(0, side) + 2 * kPadding;
  return padded + (padded % 2);
}

// The growing binary-tree packer. Nodes live in one pool and refer to each
// other by index, so growing the root never invalidates a placement.
class TreePacker {
 public:
  TreePacker(std::int32_t width, std::int32_t height) { root_ = add({0, 0, width, height}); }

  std::optional<AtlasRect> place(std::int32_t w, std::int32_t h) {
    if (const auto node = find(root_, w, h)) return split(*node, w, h);
    return grow(w, h);
  }
  std::int32_t width() const { return nodes_[root_].rect.width; }
  std::int32_t height() const { return nodes_[root_].rect.height; }

 private:
  struct Node {
    AtlasRect rect;
    bool used = false;
    int right = -1, down = -1;
  };

  int add(AtlasRect rect) {
    nodes_.push_back({rect});
    return static_cast<int>(nodes_.size()) - 1;
  }
  std::optional<int> find(int at, std::int32_t w, std::int32_t h) const {
    if (at < 0) return std::nullopt;
    const Node& node = nodes_[at];
    if (node.used) {
      if (auto found = find(node.right, w, h)) return found;
      return find(node.down, w, h);
    }
    if (w <= node.rect.width && h <= node.rect.height) return at;
    return std::nullopt;
  }
  AtlasRect split(int at, std::int32_t w, std::int32_t h) {
    // Copied, because add can reallocate the pool. The reference to the node is taken after both
    // adds for the same reason.
    const AtlasRect r = nodes_[at].rect;
    // A 4x6 bitmap in a 10x10 node leaves 10x4 below it and 6x6 to its right, so the down part
    // gets the full width. A remainder may have a zero side; no cell fits there, as padded sides
    // are at least 2.
    const int down = add({r.x, r.y + h, r.width, r.height - h});
    const int right = add({r.x + w, r.y, r.width - w, h});
    Node& node = nodes_[at];
    node.used = true;
    node.down = down;
    node.right = right;
    return {r.x, r.y, w, h};
  }
  std::optional<AtlasRect> grow(std::int32_t w, std::int32_t h) {
    const AtlasRect r = nodes_[root_].rect;
    const bool canGrowDown = w <= r.width;
    const bool canGrowRight = h <= r.height;
    const bool shouldGrowRight = canGrowRight && r.height >= r.width + w;
    const bool shouldGrowDown = canGrowDown && r.width >= r.height + h;
    // The first two tests keep the root near square. With three 8x8 cells, the first fills the
    // root, the second grows it right to 16x8 and the third grows it down to 16x16.
    if (shouldGrowRight) return growRight(w, h);
    if (shouldGrowDown) return growDown(w, h);
    if (canGrowRight) return growRight(w, h);
    if (canGrowDown) return growDown(w, h);
    return std::nullopt;
  }
  std::optional<AtlasRect> growRight(std::int32_t w, std::int32_t h) {
    const AtlasRect r = nodes_[root_].rect;
    const int right = add({r.width, 0, w, r.height});
    const int old = root_;
    root_ = add({0, 0, r.width + w, r.height});
    // The new root is just a joint, marked used so that find passes on to its children: the free
    // strip at the right, which is tried first and fits, and the old tree below.
    nodes_[root_].used = true;
    nodes_[root_].down = old;
    nodes_[root_].right = right;
    if (const auto node = find(root_, w, h)) return split(*node, w, h);
    return std::nullopt;
  }
  std::optional<AtlasRect> growDown(std::int32_t w, std::int32_t h) {
    const AtlasRect r = nodes_[root_].rect;
    const int down = add({0, r.height, r.width, h});
    const int old = root_;
    root_ = add({0, 0, r.width, r.height + h});
    nodes_[root_].used = true;
    nodes_[root_].down = down;
    nodes_[root_].right = old;
    if (const auto node = find(root_, w, h)) return split(*node, w, h);
    return std::nullopt;
  }

  std::vector<Node> nodes_;
  int root_ = -1;
};

// Copies the bitmap into its cell and repeats its edge pixels into the padding.
void blit(IndexAtlas& atlas, const IndexedBitmap& bitmap, const AtlasRect& cell) {
  // An empty bitmap has no edge pixel to repeat, and the clamps below would get an upper bound of
  // -1, which std::clamp does not allow.
  if (bitmap.width <= 0 || bitmap.height <= 0) return;
  const std::int32_t x0 = cell.x + kPadding, y0 = cell.y + kPadding;
  // Both loops run one step outside the bitmap: for width 4, x goes from -1 to 4 and reads columns
  // 0, 0, 1, 2, 3, 3. The column that rounding adds for an odd width is not written and stays 0.
  for (std::int32_t y = -kPadding; y < bitmap.height + kPadding; ++y) {
    const std::int32_t sy = std::clamp(y, 0, bitmap.height - 1);
    for (std::int32_t x = -kPadding; x < bitmap.width + kPadding; ++x) {
      const std::int32_t sx = std::clamp(x, 0, bitmap.width - 1);
      atlas.pixels[static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(atlas.width) +
                   static_cast<std::size_t>(x0 + x)] =
          bitmap.pixels[static_cast<std::size_t>(sy) * static_cast<std::size_t>(bitmap.width) +
                        static_cast<std::size_t>(sx)];
    }
  }
}

}  // namespace

IndexAtlas packIndexAtlas(std::span<const IndexedBitmap> bitmaps) {
  for (std::size_t i = 0; i < bitmaps.size(); ++i) {
    const auto& b = bitmaps[i];
    const auto expected =
        static_cast<std::size_t>(std::max(0, b.width)) * static_cast<std::size_t>(std::max(0, b.height));
    if (b.pixels.size() != expected)
      throw std::invalid_argument("Bitmap " + std::to_string(i) + " has " + std::to_string(b.pixels.size()) +
                                  " pixels, expected " + std::to_string(b.width) + "x" + std::to_string(b.height));
  }
  IndexAtlas atlas;
  atlas.rects.resize(bitmaps.size());
  if (bitmaps.empty()) return atlas;

  // Sorts indices instead of bitmaps, so cells and rects stay in input order.
  std::vector<std::size_t> order(bitmaps.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const std::int32_t wa = paddedSide(bitmaps[a].width), wb = paddedSide(bitmaps[b].width);
    if (wa != wb) return wa > wb;
    return paddedSide(bitmaps[a].height) > paddedSide(bitmaps[b].height);
  });

  TreePacker packer(paddedSide(bitmaps[order[0]].width), paddedSide(bitmaps[order[0]].height));
  std::vector<AtlasRect> cells(bitmaps.size());
  for (const std::size_t i : order) {
    const auto cell = packer.place(paddedSide(bitmaps[i].width), paddedSide(bitmaps[i].height));
    if (!cell) throw std::runtime_error("Couldn't fit all images in a single texture");
    cells[i] = *cell;
  }

  atlas.width = packer.width();
  atlas.height = packer.height();
  atlas.pixels.assign(static_cast<std::size_t>(atlas.width) * static_cast<std::size_t>(atlas.height), 0);
  for (std::size_t i = 0; i < bitmaps.size(); ++i) {
    const bool empty = bitmaps[i].width <= 0 || bitmaps[i].height <= 0;
    atlas.rects[i] = empty
                         ? AtlasRect{cells[i].x + kPadding, cells[i].y + kPadding, 0, 0}
                         : AtlasRect{cells[i].x + kPadding, cells[i].y + kPadding, bitmaps[i].width, bitmaps[i].height};
    blit(atlas, bitmaps[i], cells[i]);
  }
  return atlas;
}

}  // namespace kestrum::data::view
