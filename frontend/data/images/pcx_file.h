#pragma once
// PcxFile: a full-colour picture in the ZSoft PCX format, decoded to RGBA.
//
// Layout: a 128-byte header (manufacturer byte 10, version, encoding, bits per
// pixel, xmin, ymin, xmax, ymax as little-endian 16-bit values, the 16-colour
// palette at offset 16, the plane count at 65, the bytes per plane line at
// 66), then run-length coded scanlines: a byte with both top bits set is a
// count (its low six bits) for the byte after it; any other byte stands for
// itself. Each scanline holds one line of bytes per plane.
//
// Supported layouts:
// - 8 bits, 1 plane: indices into the 256-colour palette in the last 768
//   bytes, which the byte 12 must precede;
// - 8 bits, 3 planes: red, green and blue lines;
// - 1 bit, 1 to 4 planes: 16 colours from the header palette, plane p giving
//   bit p of the index.
//
// Model
// - `data` is width x height x 4 bytes, alpha 255; afterwards every pixel that
//   is exactly magenta (255, 0, 255) becomes fully transparent (0, 0, 0, 0), so
//   the interface pictures keep their cut-out corners.
// - Failures throw PcxError with the fixed messages "Not a PCX File",
//   "Could not find 256 color palette.", "Unsupported bpp: <n>" and, for
//   scanlines that the data cannot fill, an inverted or oversized picture
//   (over kMaxPixels) or a plane count the layout does not allow,
//   "Failed to decode PCX data.". Nothing past the file is read and nothing
//   larger than the data can describe is allocated.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace kestrum::data {
class VirtualFile;
class DataStream;
}  // namespace kestrum::data

namespace kestrum::data::images {

class PcxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PcxFile {
 public:
  static constexpr std::int64_t kMaxPixels = 4096 * 4096;

  explicit PcxFile(std::span<const std::uint8_t> bytes);
  explicit PcxFile(const VirtualFile& file);
  // Reads the stream's logical bytes (the cursor does not matter).
  explicit PcxFile(const DataStream& stream);

  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> data;  // RGBA
};

}  // namespace kestrum::data::images
