/*
 * Draws a whole template into one RGBA picture in two passes over its cells. The first pass
 * collects the bounding box of the diamonds and extra images, which fixes the canvas size and its
 * origin; the second paints the pixels through the palette. Both passes must skip the same cells
 * and apply the same raise, or pixels would fall outside the box and be dropped.
 */
#include "data/theaters/tmp_rgba.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

namespace kestrum::data::theaters {
namespace {

// Starts inside out, so the first add sets all four sides. empty compares the sides without
// subtracting, since the starting extremes would overflow.
struct Box {
  std::int64_t left = std::numeric_limits<std::int64_t>::max(), top = std::numeric_limits<std::int64_t>::max();
  std::int64_t right = std::numeric_limits<std::int64_t>::min(), bottom = std::numeric_limits<std::int64_t>::min();
  void add(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    left = std::min(left, x), top = std::min(top, y), right = std::max(right, x + w), bottom = std::max(bottom, y + h);
  }
  bool empty() const { return right <= left || bottom <= top; }
};

// Pixels to move a cell up: height 2 with 30-pixel blocks gives 30.
std::int64_t raise(const TmpFile& tmp, const TmpImage& image) {
  return static_cast<std::int64_t>(image.height) * (tmp.blockHeight() / 2);
}

class Canvas {
 public:
  // The palette is held by reference and must outlive the canvas. The zero fill makes untouched
  // pixels fully transparent.
  Canvas(const Box& box, const images::Palette& palette) : box_(box), palette_(palette) {
    image_.width = static_cast<int>(box.right - box.left);
    image_.height = static_cast<int>(box.bottom - box.top);
    image_.pixels.assign(static_cast<std::size_t>(image_.width) * static_cast<std::size_t>(image_.height) * 4, 0);
  }
  void put(std::int64_t x, std::int64_t y, std::uint8_t index) {
    if (index == 0) return;
    const std::int64_t cx = x - box_.left, cy = y - box_.top;
    if (cx < 0 || cy < 0 || cx >= image_.width || cy >= image_.height) return;
    const auto at =
        (static_cast<std::size_t>(cy) * static_cast<std::size_t>(image_.width) + static_cast<std::size_t>(cx)) * 4;
    const images::Rgb c = palette_.getColor(index);
    image_.pixels[at] = c.r, image_.pixels[at + 1] = c.g, image_.pixels[at + 2] = c.b, image_.pixels[at + 3] = 255;
  }
  images::RgbaImage take() { return std::move(image_); }

 private:
  Box box_;
  const images::Palette& palette_;
  images::RgbaImage image_;
};

}  // namespace

images::RgbaImage templateToRgba(const TmpFile& tmp, const images::Palette& palette) {
  Box box;
  for (const auto& image : tmp.images()) {
    if (image.tileData.empty()) continue;
    const std::int64_t up = raise(tmp, image);
    box.add(image.x, image.y - up, tmp.blockWidth(), tmp.blockHeight());
    if (image.hasExtraData())
      box.add(image.extraX, image.extraY - up, std::llabs(image.extraWidth), std::llabs(image.extraHeight));
  }
  if (box.empty()) return {};
  // Positions are 32-bit values from the file: test each side before the product.
  const std::int64_t width = box.right - box.left, height = box.bottom - box.top;
  // Sides can reach about 2^32, whose product would overflow 64 bits, so the order of these tests
  // matters.
  if (width > kMaxTemplatePixels || height > kMaxTemplatePixels || width * height > kMaxTemplatePixels)
    throw std::runtime_error("Template too large to draw (" + std::to_string(box.right - box.left) + "x" +
                             std::to_string(box.bottom - box.top) + ")");
  Canvas canvas(box, palette);
  const auto rows = diamondRows(tmp.blockWidth(), tmp.blockHeight());
  // Table order decides overlaps: a later cell paints over an earlier one, including its extra
  // image.
  for (const auto& image : tmp.images()) {
    if (image.tileData.empty()) continue;
    const std::int64_t up = raise(tmp, image);
    std::size_t at = 0;
    for (std::size_t y = 0; y < rows.size(); ++y) {
      // The index runs on across rows because tileData stores no padding; its bound guards block
      // shapes whose row widths sum to more than the data.
      for (int x = 0; x < rows[y].width && at < image.tileData.size(); ++x, ++at)
        canvas.put(image.x + rows[y].start + x, image.y - up + static_cast<std::int64_t>(y), image.tileData[at]);
    }
    if (!image.hasExtraData()) continue;
    // The same magnitudes sized extraData when it was read, so y * w + x stays inside it.
    const std::int64_t w = std::llabs(image.extraWidth), h = std::llabs(image.extraHeight);
    for (std::int64_t y = 0; y < h; ++y)
      for (std::int64_t x = 0; x < w; ++x)
        canvas.put(image.extraX + x, image.extraY - up + y, image.extraData[static_cast<std::size_t>(y * w + x)]);
  }
  return canvas.take();
}

}  // namespace kestrum::data::theaters
