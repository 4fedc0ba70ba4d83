#pragma once
// TmpFile: one terrain tile template, a block of width x height cells (all
// integers little-endian).
//
// Layout: width and height in cells (signed), the cell block size in pixels
// (60 x 30 in the game), then one 32-bit offset per cell, row by row. Each
// offset leads to a 52-byte cell record (position, data block size, extra
// image rectangle, flags, height, terrain type, ramp type, radar colours),
// then the diamond's palette indices (block width x block height / 2 bytes),
// the Z data of the diamond when flag 2 is set, and the extra image (a part
// of the tile that rises above the diamond) when flag 1 is set. With both Z
// and extra data, and a data block size above 0 and below the file's length,
// the extra image's Z data follows and is skipped.
//
// Model and invariants
// - `images` holds exactly width x height entries when the header is sound,
//   in the cell table's order, so a map's sub-tile index is an index here.
//   An offset of 0 marks a cell the template leaves out: it stays an entry
//   (without a record) so that later indices stay right.
// - Sizes and offsets come from the file and are never trusted: a cell whose
//   record or data would lie outside the file keeps an entry without pixels
//   and logs a warning naming the file and the cell; nothing reads past the
//   end and nothing is allocated beyond what the file holds.
// - A template of width x height 0 or less has no images; so does one whose
//   cell table does not fit in the file (with a warning).
// - `tileData` is empty or exactly block width x block height / 2 bytes;
//   `zData` is empty or the same size; `extraData` (and `extraZData`, kept
//   when present) are empty or |extraWidth x extraHeight| bytes.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kestrum::data {
class VirtualFile;
}

namespace kestrum::data::theaters {

struct RadarColor {
  double r = 0, g = 0, b = 0;  // 0..1: the file's bytes divided by 255
};

struct TmpImage {
  static constexpr std::uint32_t kFlagExtraData = 1;
  static constexpr std::uint32_t kFlagZData = 2;
  static constexpr std::uint32_t kFlagDamagedData = 4;

  bool hasRecord = false;  // false for a left-out cell (offset 0) and a damaged one
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t dataBlockSize = 0;
  std::int32_t extraX = 0;
  std::int32_t extraY = 0;
  std::int32_t extraWidth = 0;
  std::int32_t extraHeight = 0;
  std::uint32_t flags = 0;
  std::uint8_t height = 0;
  std::uint8_t terrainType = 0;
  std::uint8_t rampType = 0;
  RadarColor radarLeft;
  RadarColor radarRight;
  std::vector<std::uint8_t> tileData;
  std::vector<std::uint8_t> zData;
  std::vector<std::uint8_t> extraData;
  std::vector<std::uint8_t> extraZData;

  bool hasExtraData() const { return (flags & kFlagExtraData) != 0 && !extraData.empty(); }
  bool hasZData() const { return (flags & kFlagZData) != 0 && !zData.empty(); }
  bool hasDamagedData() const { return (flags & kFlagDamagedData) != 0; }
};

// The row layout of a diamond of blockWidth x blockHeight pixels as stored in
// tileData: row y starts at column `rowStart(y)` and is `rowWidth(y)` pixels
// wide. The rows widen by 4 pixels (for a 2:1 block) down to the middle row
// and narrow again; their widths sum to blockWidth x blockHeight / 2.
struct DiamondRow {
  int start = 0;
  int width = 0;
};
std::vector<DiamondRow> diamondRows(int blockWidth, int blockHeight);

class TmpFile {
 public:
  static constexpr std::size_t kHeaderSize = 16;
  static constexpr std::size_t kRecordSize = 52;
  // A block beyond this is not a terrain cell (the game's are 60 x 30).
  static constexpr std::int32_t kMaxBlockSide = 1024;

  TmpFile() = default;
  explicit TmpFile(const VirtualFile& file);
  TmpFile(std::span<const std::uint8_t> bytes, std::string filename);

  const std::string& filename() const { return filename_; }
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  std::int32_t blockWidth() const { return blockWidth_; }
  std::int32_t blockHeight() const { return blockHeight_; }
  const std::vector<TmpImage>& images() const { return images_; }

  // The cell at column x, row y; nullptr outside the template.
  const TmpImage* getTile(int x, int y) const;

 private:
  void parse(std::span<const std::uint8_t> bytes);
  TmpImage readCell(std::span<const std::uint8_t> bytes, std::size_t index, std::uint32_t offset) const;

  std::string filename_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t blockWidth_ = 0;
  std::int32_t blockHeight_ = 0;
  std::vector<TmpImage> images_;
};

}  // namespace kestrum::data::theaters
