#pragma once
// ShpFile: a paletted sprite in the SHP layout of the later games (all values
// little-endian): a header (reserved 0, sprite width, height, frame count;
// 16-bit signed each), 24-byte frame headers (x, y, width, height, compression
// type, 11 skipped bytes, data offset from the start of the file), then the
// frames' data. A file whose reserved field is not 0 is read as the older
// layout: an unsigned frame count at offset 0, frame headers from offset 2,
// and the sprite size taken from the frames.
//
// Model
// - A frame's `imageData` is either empty (a frame without pixels) or exactly
//   width x height palette indices, row by row; index 0 is transparent.
//   Frames of width or height 0, frames whose data is missing and frames
//   beyond the decode limits below have no pixels.
// - Damaged data never fails the read: every problem is a warning naming the
//   file (and the frame), and the frame decodes as far as its data allows,
//   else as zeros (fully transparent). A frame count of 0 or less, above
//   kMaxFrames, or with headers that do not fit in the file gives a sprite
//   without frames.
// - Decode limits: sizes come from the file, so a frame over kMaxFramePixels,
//   or one that would take the sprite past kMaxSpritePixels in all, gets no
//   pixels (with a warning). No real sprite comes near either limit.
// - Frame data lengths: the next frame's data offset minus this one's (to
//   the end of the file for the last frame, and when the next offset is
//   smaller), cut at the end of the file.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrum::data {
class VirtualFile;
}

namespace kestrum::data::images {

struct ShpFrame {
  std::vector<std::uint8_t> imageData;
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  int compression = 0;  // as the frame header gave it (kept for inspectors)

  bool hasPixels() const { return !imageData.empty(); }
  // The index at (col, row), 0 outside the frame or for a frame without pixels.
  std::uint8_t pixel(int col, int row) const;
};

class ShpFile {
 public:
  static constexpr int kMaxFrames = 4096;
  static constexpr std::int64_t kMaxFramePixels = 4096 * 4096;
  static constexpr std::int64_t kMaxSpritePixels = 64ll * 1024 * 1024;

  ShpFile() = default;
  explicit ShpFile(const VirtualFile& file);
  ShpFile(std::span<const std::uint8_t> bytes, std::string filename);

  const std::string& filename() const { return filename_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The frame count the header declared (what a parse that stopped saw).
  int numImages() const { return numImages_; }
  const std::vector<ShpFrame>& images() const { return images_; }

  // Throws std::out_of_range "Image index out of bounds (file=<name>,
  // index=<i>, numImages=<n>, images.length=<m>)".
  const ShpFrame& getImage(std::size_t index) const;
  // Appends a frame and grows the sprite to cover it. A negative size becomes
  // 0, and pixels that do not match width x height are cut or padded with 0.
  void addImage(ShpFrame frame);
  // A copy whose frames are cut (or padded with 0) to width x height from
  // their top-left corner; the sprite size becomes width x height.
  ShpFile clip(int width, int height) const;

 private:
  void parse(std::span<const std::uint8_t> bytes);

  std::string filename_;
  int width_ = 0;
  int height_ = 0;
  int numImages_ = 0;
  std::vector<ShpFrame> images_;
};

}  // namespace kestrum::data::images
