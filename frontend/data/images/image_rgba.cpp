/*
 * Turns palette indices into RGBA bytes, for one frame or for a whole sprite laid out as a strip.
 * Both entry points get a fully transparent buffer from blank, which also enforces the pixel
 * limit, and then write opaque pixels through putIndex. Nothing is blended: an index 0 leaves
 * whatever the buffer already holds.
 */
#include "data/images/image_rgba.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kestrum::data::images {
namespace {

void putIndex(std::uint8_t* out, std::uint8_t index, const Palette& palette) {
  if (index == 0) return;  // the image starts transparent
  const Rgb c = palette.getColor(index);
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = 255;
}

RgbaImage blank(std::int64_t width, std::int64_t height) {
  if (width * height > kMaxSheetPixels)
    throw std::length_error("Sprite sheet too large (" + std::to_string(width) + "x" + std::to_string(height) + ")");
  RgbaImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.assign(static_cast<std::size_t>(width * height * 4), 0);
  return image;
}

}  // namespace

RgbaImage frameToRgba(const ShpFrame& frame, const Palette& palette) {
  RgbaImage image = blank(frame.width, frame.height);
  if (!frame.hasPixels()) return image;
  // Index i maps to byte i x 4, so imageData must not hold more than width x height entries.
  for (std::size_t i = 0; i < frame.imageData.size(); ++i) putIndex(&image.pixels[i * 4], frame.imageData[i], palette);
  return image;
}

RgbaImage spriteSheetToRgba(const ShpFile& sprite, const Palette& palette) {
  const std::int64_t cellWidth = sprite.width();
  const std::int64_t cellHeight = sprite.height();
  const auto& frames = sprite.images();
  RgbaImage image = blank(cellWidth * static_cast<std::int64_t>(frames.size()), cellHeight);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const ShpFrame& frame = frames[i];
    if (!frame.hasPixels()) continue;
    const std::int64_t cellLeft = cellWidth * static_cast<std::int64_t>(i);
    // The four bounds keep only frame pixels that fall inside the cell. With cell width 10, a
    // frame of width 8 at x 6 draws its columns 0 to 3, and at x -3 it draws columns 3 to 7.
    const int rowStart = std::max(0, -frame.y);
    const int rowEnd = static_cast<int>(std::min<std::int64_t>(frame.height, cellHeight - frame.y));
    const int colStart = std::max(0, -frame.x);
    const int colEnd = static_cast<int>(std::min<std::int64_t>(frame.width, cellWidth - frame.x));
    for (int row = rowStart; row < rowEnd; ++row) {
      for (int col = colStart; col < colEnd; ++col) {
        const std::int64_t at = (std::int64_t{frame.y + row} * image.width + cellLeft + frame.x + col) * 4;
        putIndex(&image.pixels[static_cast<std::size_t>(at)], frame.pixel(col, row), palette);
      }
    }
  }
  return image;
}

}  // namespace kestrum::data::images
