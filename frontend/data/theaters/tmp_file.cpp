/*
 * Decodes a TMP terrain template into one image per cell while the object is being constructed.
 * Both constructors hand their bytes to parse, which checks the header and the cell table, then
 * calls readCell for each non-zero offset; readCell checks the record and its pixel data before
 * copying them. The images own their data, so the input bytes are not needed afterwards. Unusable
 * input leaves out images or pixels instead of throwing here. diamondRows stands apart and
 * computes the row layout needed to walk the stored indices.
 */
#include "data/theaters/tmp_file.h"

#include <algorithm>
#include <cstdlib>

#include "base/log.h"
#include "data/streams/virtual_file.h"

namespace kestrum::data::theaters {
namespace {

// Joined as unsigned so that the top byte can reach the sign bit without a signed shift. The
// caller guarantees that at + 3 is inside the bytes.
std::int32_t readInt32(std::span<const std::uint8_t> bytes, std::size_t at) {
  const std::uint32_t v = static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
                          (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
                          (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
  return static_cast<std::int32_t>(v);
}

RadarColor radarColor(std::span<const std::uint8_t> bytes, std::size_t at) {
  return {bytes[at] / 255.0, bytes[at + 1] / 255.0, bytes[at + 2] / 255.0};
}

// Checks nothing itself: at + length must already be known to lie within the bytes.
std::vector<std::uint8_t> slice(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t length) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + length)};
}

}  // namespace

std::vector<DiamondRow> diamondRows(int blockWidth, int blockHeight) {
  std::vector<DiamondRow> rows;
  if (blockWidth <= 0 || blockHeight <= 0) return rows;
  const int half = blockHeight / 2;
  // For a 60 x 30 block the step is 4: row 0 is 4 wide from column 28, row 14 is the full 60, row
  // 15 is 56 from column 2, and row 29 is 0 wide. The widths sum to 900, which is 60 x 30 / 2.
  const int step = std::max(1, 2 * blockWidth / blockHeight);
  rows.reserve(static_cast<std::size_t>(blockHeight));
  for (int y = 0; y < blockHeight; ++y) {
    int width = y < half ? step * (y + 1) : blockWidth - step * (y - half + 1);
    // Blocks that are not 2:1 can overshoot: at 10 x 30 the step is 1, so row 14 would be 15 wide
    // and row 29 would be -5.
    width = std::clamp(width, 0, blockWidth);
    rows.push_back({(blockWidth - width) / 2, width});
  }
  return rows;
}

TmpFile::TmpFile(const VirtualFile& file) : filename_(file.filename) { parse(file.getBytes()); }

TmpFile::TmpFile(std::span<const std::uint8_t> bytes, std::string filename) : filename_(std::move(filename)) {
  parse(bytes);
}

const TmpImage* TmpFile::getTile(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return nullptr;
  const auto index = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  // The size check matters when the cell table did not fit: width_ and height_ keep the header's
  // values while images_ is empty.
  return index < images_.size() ? &images_[index] : nullptr;
}

void TmpFile::parse(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderSize) {
    logWarning("TmpFile " + filename_ + ": File too short for a TMP header (" + std::to_string(bytes.size()) +
               " bytes)");
    return;
  }
  width_ = readInt32(bytes, 0);
  height_ = readInt32(bytes, 4);
  blockWidth_ = readInt32(bytes, 8);
  blockHeight_ = readInt32(bytes, 12);
  const std::int64_t cells = static_cast<std::int64_t>(width_) * height_;
  if (width_ <= 0 || height_ <= 0) return;
  // Counts the whole 4-byte offsets after the header, so a huge cell count is refused before
  // anything is reserved for it.
  const std::int64_t available = (static_cast<std::int64_t>(bytes.size()) - static_cast<std::int64_t>(kHeaderSize)) / 4;
  if (cells > available) {
    logWarning("TmpFile " + filename_ + ": Cell table of " + std::to_string(width_) + "x" + std::to_string(height_) +
               " cells does not fit in the file");
    return;
  }
  images_.reserve(static_cast<std::size_t>(cells));
  for (std::int64_t i = 0; i < cells; ++i) {
    const auto index = static_cast<std::size_t>(i);
    // Read as unsigned, so an offset with the top bit set becomes a large position that fails the
    // bounds check, not a negative one.
    const auto offset = static_cast<std::uint32_t>(readInt32(bytes, kHeaderSize + 4 * index));
    images_.push_back(offset == 0 ? TmpImage{} : readCell(bytes, index, offset));
  }
}

TmpImage TmpFile::readCell(std::span<const std::uint8_t> bytes, std::size_t index, std::uint32_t offset) const {
  const std::string where = "TmpFile " + filename_ + ", cell " + std::to_string(index) + ": ";
  const auto size = static_cast<std::uint64_t>(bytes.size());
  // Passing this test also ensures that size - at below cannot wrap around.
  if (static_cast<std::uint64_t>(offset) + kRecordSize > size) {
    logWarning(where + "Cell record at " + std::to_string(offset) + " lies outside the file");
    return {};
  }
  if (blockWidth_ <= 0 || blockHeight_ <= 0 || blockWidth_ > kMaxBlockSide || blockHeight_ > kMaxBlockSide) {
    logWarning(where + "Unusable cell block size " + std::to_string(blockWidth_) + "x" + std::to_string(blockHeight_));
    return {};
  }
  TmpImage image;
  image.hasRecord = true;
  image.x = readInt32(bytes, offset);
  image.y = readInt32(bytes, offset + 4);
  image.dataBlockSize = readInt32(bytes, offset + 16);
  image.extraX = readInt32(bytes, offset + 20);
  image.extraY = readInt32(bytes, offset + 24);
  image.extraWidth = readInt32(bytes, offset + 28);
  image.extraHeight = readInt32(bytes, offset + 32);
  image.flags = static_cast<std::uint32_t>(readInt32(bytes, offset + 36));
  image.height = bytes[offset + 40];
  image.terrainType = bytes[offset + 41];
  image.rampType = bytes[offset + 42];
  image.radarLeft = radarColor(bytes, offset + 43);
  image.radarRight = radarColor(bytes, offset + 46);

  // Everything below is sized by the file's own fields: 64-bit sums checked
  // against the file's length before any byte is copied.
  const std::uint64_t tileSize = static_cast<std::uint64_t>(blockWidth_) * static_cast<std::uint64_t>(blockHeight_) / 2;
  // Either extra side may be negative; only the magnitude of the product counts as the byte
  // length.
  const std::uint64_t extraSize =
      static_cast<std::uint64_t>(std::llabs(static_cast<std::int64_t>(image.extraWidth) * image.extraHeight));
  const bool withZ = (image.flags & TmpImage::kFlagZData) != 0;
  const bool withExtra = (image.flags & TmpImage::kFlagExtraData) != 0;
  std::uint64_t at = static_cast<std::uint64_t>(offset) + kRecordSize;
  const std::uint64_t needed = tileSize * (withZ ? 2 : 1) + (withExtra ? extraSize : 0);
  if (needed > size - at) {
    logWarning(where + "Cell data of " + std::to_string(needed) + " bytes at " + std::to_string(at) +
               " lies outside the file");
    // Returns a fresh image, dropping the fields already filled in, so hasRecord is false again.
    return {};
  }
  image.tileData = slice(bytes, at, tileSize);
  at += tileSize;
  if (withZ) {
    image.zData = slice(bytes, at, tileSize);
    at += tileSize;
  }
  if (withExtra) {
    image.extraData = slice(bytes, at, extraSize);
    at += extraSize;
    // Extra Z data that does not fit is left out silently, and the cell keeps everything read
    // before it.
    if (withZ && image.dataBlockSize > 0 && static_cast<std::uint64_t>(image.dataBlockSize) < size &&
        extraSize <= size - at)
      image.extraZData = slice(bytes, at, extraSize);
  }
  return image;
}

}  // namespace kestrum::data::theaters
