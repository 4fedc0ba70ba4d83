/*
 * Parses SHP sprites and edits them in memory. parse reads every frame header before decoding a
 * pixel, since a frame's data length depends on the next header's offset and the older layout
 * takes its sprite size from all of them. A frame with usable data then gets a zero-filled buffer,
 * which the decoder for its compression type fills. A frame that cannot be decoded is still
 * stored, so positions in images_ match those of the headers.
 */
#include "data/images/shp_file.h"

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "data/streams/virtual_file.h"

namespace kestrum::data::images {
namespace {

constexpr std::size_t kFrameHeaderSize = 24;

// Little-endian fields; a field past the end reads as 0 (callers check the
// sizes they rely on before reading).
std::uint16_t u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  if (at + 2 > bytes.size()) return 0;
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}
std::int16_t i16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::int16_t>(u16(bytes, at));
}
std::int32_t i32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::int32_t>(std::uint32_t{u16(bytes, at)} | (std::uint32_t{u16(bytes, at + 2)} << 16));
}

struct FrameHeader {
  int x, y, width, height, compression;
  // Held in 64 bits so that adding lengths and pixel counts to it cannot overflow.
  std::int64_t offset;
};

// Format 2: per row a 16-bit length that counts itself, then that many bytes
// less two, appended to the output one after another. One length per row:
// whatever follows the last row is not part of the frame.
void decodeLineLengths(std::span<const std::uint8_t> data, int height, std::vector<std::uint8_t>& out) {
  std::size_t pos = 0;
  std::size_t written = 0;
  for (int row = 0; row < height && pos + 2 <= data.size() && written < out.size(); ++row) {
    const std::int16_t length = i16(data, pos);
    if (length < 0) break;
    pos += 2;
    // A length of 6 copies 4 bytes. Lengths 0 to 2 copy none, and the other two limits keep the
    // copy inside the input and the output.
    const std::size_t count = std::min<std::size_t>(
        {static_cast<std::size_t>(std::max(length - 2, 0)), data.size() - pos, out.size() - written});
    std::memcpy(out.data() + written, data.data() + pos, count);
    written += count;
    pos += static_cast<std::size_t>(std::max(length - 2, 0));
  }
}

// Format 3: per row a 16-bit length that counts itself, then codes: a
// non-zero byte is one pixel, a zero byte is followed by a count of
// transparent pixels. Nothing passes the frame's width, and a row that ends
// early keeps its zeros.
void decodeTransparentRuns(std::span<const std::uint8_t> data, int width, int height, std::vector<std::uint8_t>& out) {
  std::size_t pos = 0;
  const auto w = static_cast<std::size_t>(width);
  for (int row = 0; row < height && pos + 2 <= data.size(); ++row) {
    // The minimum of 2 covers the length field itself, so pos moves on even when the stored length
    // is 0.
    const std::size_t rowLength = std::max<std::size_t>(u16(data, pos), 2);
    const std::size_t rowEnd = std::min(pos + rowLength, data.size());
    std::uint8_t* line = out.data() + static_cast<std::size_t>(row) * w;
    std::size_t p = pos + 2;
    std::size_t x = 0;
    // With width 6, the codes 9, 0, 3, 9 give the row 9, 0, 0, 0, 9, 0.
    while (p < rowEnd && x < w) {
      const std::uint8_t code = data[p++];
      if (code != 0) {
        line[x++] = code;
      } else {
        if (p >= rowEnd) break;
        x += std::min<std::size_t>(data[p++], w - x);
      }
    }
    // Steps by the stored length, not by the codes used, so codes left over once the row is full
    // are skipped.
    pos += rowLength;
  }
}

}  // namespace

std::uint8_t ShpFrame::pixel(int col, int row) const {
  if (imageData.empty() || col < 0 || row < 0 || col >= width || row >= height) return 0;
  return imageData[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(col)];
}

ShpFile::ShpFile(const VirtualFile& file) : filename_(file.filename) { parse(file.getBytes()); }

ShpFile::ShpFile(std::span<const std::uint8_t> bytes, std::string filename) : filename_(std::move(filename)) {
  parse(bytes);
}

void ShpFile::parse(std::span<const std::uint8_t> bytes) {
  const auto total = static_cast<std::int64_t>(bytes.size());
  // On a file under two bytes this reads 0, as do the other header fields, so the count of 0 stops
  // the parse below.
  const std::int16_t reserved = i16(bytes, 0);
  std::size_t headersAt = 8;
  bool sizeFromFrames = false;
  int count = 0;
  if (reserved == 0) {
    width_ = i16(bytes, 2);
    height_ = i16(bytes, 4);
    count = i16(bytes, 6);
  } else {
    // The same two bytes are now read unsigned as the frame count, so a reserved field of -1
    // becomes 65535 and is refused for exceeding kMaxFrames.
    count = u16(bytes, 0);
    logWarning("ShpFile " + filename_ + ": Non-standard SHP header (reserved field was " + std::to_string(reserved) +
               "). Attempting to read as potentially TS-like format.");
    headersAt = 2;
    sizeFromFrames = true;
  }
  // Stored before the check so that numImages still reports the declared count after a stopped
  // parse. With the 8-byte header, 100 frames need 8 + 24 x 100 = 2408 bytes.
  numImages_ = count;
  // A count whose headers the file cannot hold is as unusable as a negative one.
  if (count <= 0 || count > kMaxFrames ||
      static_cast<std::int64_t>(headersAt + kFrameHeaderSize * static_cast<std::size_t>(count)) > total) {
    logWarning("ShpFile " + filename_ + ": Invalid number of images: " + std::to_string(count) + ". Stopping parse.");
    width_ = std::max(width_, 0);
    height_ = std::max(height_, 0);
    return;
  }

  std::vector<FrameHeader> headers;
  headers.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::size_t at = headersAt + kFrameHeaderSize * static_cast<std::size_t>(i);
    FrameHeader h{i16(bytes, at),     i16(bytes, at + 2), i16(bytes, at + 4),
                  i16(bytes, at + 6), bytes[at + 8],      i32(bytes, at + 20)};
    if (h.width < 0 || h.height < 0) {
      logWarning("ShpFile " + filename_ + ", frame " + std::to_string(i) + ": Negative frame dimensions (" +
                 std::to_string(h.width) + "x" + std::to_string(h.height) + "). The frame has no pixels.");
      h.width = 0;
      h.height = 0;
    }
    headers.push_back(h);
  }
  if (sizeFromFrames) {
    width_ = 0;
    height_ = 0;
    for (const auto& h : headers) {
      // The size reaches the furthest right and bottom edges: frames at x 10 with width 20 and at
      // x 5 with width 40 give 45.
      width_ = std::max(width_, h.x + h.width);
      height_ = std::max(height_, h.y + h.height);
    }
  }
  width_ = std::max(width_, 0);
  height_ = std::max(height_, 0);

  std::int64_t decodedPixels = 0;
  images_.reserve(headers.size());
  for (std::size_t i = 0; i < headers.size(); ++i) {
    const FrameHeader& h = headers[i];
    ShpFrame frame;
    frame.x = h.x;
    frame.y = h.y;
    frame.width = h.width;
    frame.height = h.height;
    frame.compression = h.compression;
    const std::string where = "ShpFile " + filename_ + ", frame " + std::to_string(i) + ": ";

    // An equal offset counts as later and gives a length of 0, so such a frame gets no pixels.
    const bool nextIsLater = i + 1 < headers.size() && headers[i + 1].offset >= h.offset;
    // uncut ignores the end of the file and length respects it. For offsets 100 and 160 in a file
    // of 150 bytes, uncut is 60 and length is 50.
    const std::int64_t uncut = nextIsLater ? headers[i + 1].offset - h.offset : total - h.offset;
    // Data before the start of the file is no data at all.
    const std::int64_t length = h.offset < 0 ? 0 : std::min(uncut, total - h.offset);
    const std::int64_t pixels = std::int64_t{h.width} * h.height;

    if (pixels == 0) {
      images_.push_back(std::move(frame));
      continue;
    }
    if (length <= 0) {
      logWarning(where + "Zero or negative image data length (" + std::to_string(length) +
                 ") for non-empty frame dimensions (" + std::to_string(h.width) + "x" + std::to_string(h.height) +
                 "). Skipping frame data read.");
      images_.push_back(std::move(frame));
      continue;
    }
    // A refused frame does not add to decodedPixels, so smaller frames after it can still be
    // decoded.
    if (pixels > kMaxFramePixels || decodedPixels + pixels > kMaxSpritePixels) {
      logWarning(where + "Frame of " + std::to_string(h.width) + "x" + std::to_string(h.height) +
                 " pixels exceeds the decode limit. Skipping frame data read.");
      images_.push_back(std::move(frame));
      continue;
    }
    decodedPixels += pixels;
    frame.imageData.assign(static_cast<std::size_t>(pixels), 0);
    // The offset is not negative here and the length is cut at the end of the file, so the slice
    // stays inside bytes.
    const auto data = bytes.subspan(static_cast<std::size_t>(h.offset), static_cast<std::size_t>(length));

    switch (h.compression) {
      case 0:
      case 1:
        // Only the end of the file is tested here. If the next frame starts too early, the copy
        // stops there: 100 pixels with 50 bytes of data leave the last 50 at 0.
        if (h.offset + pixels > total) {
          logWarning("ShpFile: Not enough data in stream to read uncompressed image. Pos: " + std::to_string(h.offset) +
                     ", Need: " + std::to_string(pixels) + ", Total: " + std::to_string(total));
        } else {
          std::memcpy(frame.imageData.data(), data.data(), std::min<std::size_t>(data.size(), frame.imageData.size()));
        }
        break;
      case 2:
        decodeLineLengths(data, h.height, frame.imageData);
        break;
      case 3:
        // A block cut by the end of the file is not decoded at all and the frame stays
        // transparent, while format 2 decodes what is there.
        if (h.offset + uncut > total) {
          logWarning("ShpFile: Not enough data for Format3 block. Pos: " + std::to_string(h.offset) +
                     ", Expected: " + std::to_string(uncut) + ", Total: " + std::to_string(total));
        } else {
          decodeTransparentRuns(data, h.width, h.height, frame.imageData);
        }
        break;
      default:
        logWarning("ShpFile: Unknown compression type " + std::to_string(h.compression));
        break;
    }
    images_.push_back(std::move(frame));
  }
}

const ShpFrame& ShpFile::getImage(std::size_t index) const {
  if (index >= images_.size())
    throw std::out_of_range("Image index out of bounds (file=" + filename_ + ", index=" + std::to_string(index) +
                            ", numImages=" + std::to_string(numImages_) +
                            ", images.length=" + std::to_string(images_.size()) + ")");
  return images_[index];
}

void ShpFile::addImage(ShpFrame frame) {
  // Keep the frame model: readers of imageData index it by width x height.
  frame.width = std::max(frame.width, 0);
  frame.height = std::max(frame.height, 0);
  if (frame.width == 0 || frame.height == 0) frame.imageData.clear();
  // An empty buffer stays empty, so hasPixels keeps telling a frame without pixels from a
  // transparent one.
  if (!frame.imageData.empty())
    frame.imageData.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height), 0);
  width_ = std::max(width_, frame.x + frame.width);
  height_ = std::max(height_, frame.y + frame.height);
  images_.push_back(std::move(frame));
  numImages_ = static_cast<int>(images_.size());
}

ShpFile ShpFile::clip(int width, int height) const {
  ShpFile out;
  out.filename_ = filename_;
  out.width_ = std::max(width, 0);
  out.height_ = std::max(height, 0);
  out.numImages_ = numImages_;
  out.images_.reserve(images_.size());
  for (const auto& source : images_) {
    ShpFrame frame;
    frame.x = source.x;
    frame.y = source.y;
    frame.compression = source.compression;
    frame.width = out.width_;
    frame.height = out.height_;
    // The buffer is full size even for a source without pixels, which comes out as zeros. Clipping
    // a 4x4 frame to 6x2 gives two rows of four indices and two zeros.
    frame.imageData.resize(static_cast<std::size_t>(out.width_) * static_cast<std::size_t>(out.height_));
    for (int row = 0; row < out.height_; ++row)
      for (int col = 0; col < out.width_; ++col)
        frame.imageData[static_cast<std::size_t>(row) * static_cast<std::size_t>(out.width_) +
                        static_cast<std::size_t>(col)] = source.pixel(col, row);
    out.images_.push_back(std::move(frame));
  }
  return out;
}

}  // namespace kestrum::data::images
