/*
 * Decodes a PCX byte buffer into RGBA inside the constructor that takes a span; the other two
 * constructors only fetch the bytes for it. The header is checked first, then the palette is split
 * from the coded data, expandRuns unpacks all scanlines into one buffer, and the row loop turns
 * them into colours. The size checks come before that loop because it indexes the buffers without
 * further tests. Magenta is cleared last, once every pixel has its final colour.
 */
#include "data/images/pcx_file.h"

#include <algorithm>

#include "data/streams/data_stream.h"
#include "data/streams/virtual_file.h"

namespace kestrum::data::images {
namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kPaletteSize = 768;
constexpr std::uint8_t kManufacturer = 10;
constexpr std::uint8_t kPaletteMarker = 12;

[[noreturn]] void failDecode() { throw PcxError("Failed to decode PCX data."); }

// Needs at + 1 inside the span; the constructor calls it only after the 128-byte header check.
std::uint16_t u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Expands exactly `size` bytes of run-length coded data; fails when the data
// ends first. A run may cross a line's end, as some writers let it.
std::vector<std::uint8_t> expandRuns(std::span<const std::uint8_t> coded, std::size_t size) {
  // Each pair of coded bytes gives at most 63 bytes: a size beyond that
  // cannot be filled, so it is refused before anything is allocated.
  if (size > coded.size() / 2 * 63 + coded.size() % 2) failDecode();
  std::vector<std::uint8_t> out(size);
  std::size_t in = 0;
  std::size_t written = 0;
  while (written < size) {
    if (in >= coded.size()) failDecode();
    const std::uint8_t byte = coded[in++];
    // The pair 0xC5 0x07 gives five bytes of 7. A literal of 0xC0 or more has to be coded as a run
    // of one, such as 0xC1 0xF0.
    if ((byte & 0xC0) == 0xC0) {
      if (in >= coded.size()) failDecode();
      const std::uint8_t value = coded[in++];
      // The run is cut to the room left, so an overlong last run cannot write past the buffer.
      const std::size_t run = std::min<std::size_t>(byte & 0x3F, size - written);
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(written), run, value);
      written += run;
    } else {
      out[written++] = byte;
    }
  }
  return out;
}

void clearMagenta(std::vector<std::uint8_t>& rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    if (rgba[i] == 255 && rgba[i + 1] == 0 && rgba[i + 2] == 255) {
      rgba[i] = rgba[i + 1] = rgba[i + 2] = rgba[i + 3] = 0;
    }
  }
}

}  // namespace

PcxFile::PcxFile(const VirtualFile& file) : PcxFile(file.getBytes()) {}
PcxFile::PcxFile(const DataStream& stream) : PcxFile(stream.bytes()) {}

PcxFile::PcxFile(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes[0] != kManufacturer) throw PcxError("Not a PCX File");
  if (bytes.size() < kHeaderSize) failDecode();
  const int bitsPerPixel = bytes[3];
  const int xmin = u16(bytes, 4);
  const int ymin = u16(bytes, 6);
  const int xmax = u16(bytes, 8);
  const int ymax = u16(bytes, 10);
  const int planes = bytes[65];
  const std::size_t bytesPerLine = u16(bytes, 66);

  if (bitsPerPixel != 8 && bitsPerPixel != 1) throw PcxError("Unsupported bpp: " + std::to_string(bitsPerPixel));
  if (xmax < xmin || ymax < ymin) failDecode();
  // Both corners are inclusive: xmin 0 and xmax 319 make a width of 320.
  width = xmax - xmin + 1;
  height = ymax - ymin + 1;
  if (std::int64_t{width} * height > kMaxPixels) failDecode();
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);

  std::span<const std::uint8_t> coded = bytes.subspan(kHeaderSize);
  std::span<const std::uint8_t> palette;
  if (bitsPerPixel == 8 && planes == 1) {
    // The size test has to come first, as the marker's unsigned index could wrap below zero for a
    // shorter file.
    if (bytes.size() < kHeaderSize + kPaletteSize + 1 || bytes[bytes.size() - kPaletteSize - 1] != kPaletteMarker)
      throw PcxError("Could not find 256 color palette.");
    palette = bytes.subspan(bytes.size() - kPaletteSize);
    coded = bytes.subspan(kHeaderSize, bytes.size() - kHeaderSize - kPaletteSize - 1);
  } else if (bitsPerPixel == 8 && planes != 3) {
    failDecode();
  } else if (bitsPerPixel == 1 && (planes < 1 || planes > 4)) {
    failDecode();
  }
  // One-bit rows pack eight pixels to a byte, rounded up, so 10 pixels take 2 bytes. A longer
  // stored line ends in padding that the row loop steps over.
  const std::size_t pixelBytesPerLine = bitsPerPixel == 8 ? w : (w + 7) / 8;
  if (bytesPerLine < pixelBytesPerLine) failDecode();

  const std::size_t lineSize = bytesPerLine * static_cast<std::size_t>(planes);
  const std::vector<std::uint8_t> lines = expandRuns(coded, lineSize * h);

  data.assign(w * h * 4, 255);
  for (std::size_t row = 0; row < h; ++row) {
    const std::uint8_t* line = lines.data() + row * lineSize;
    std::uint8_t* out = data.data() + row * w * 4;
    for (std::size_t col = 0; col < w; ++col, out += 4) {
      if (bitsPerPixel == 8 && planes == 1) {
        const std::uint8_t* c = palette.data() + std::size_t{line[col]} * 3;
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
      } else if (bitsPerPixel == 8) {
        out[0] = line[col];
        out[1] = line[bytesPerLine + col];
        out[2] = line[2 * bytesPerLine + col];
      } else {
        unsigned index = 0;
        for (int p = 0; p < planes; ++p) {
          // The leftmost pixel is the highest bit: column 10 reads byte 1 of the plane's line,
          // shifted right by 5.
          const std::uint8_t bits = line[static_cast<std::size_t>(p) * bytesPerLine + col / 8];
          index |= ((bits >> (7 - col % 8)) & 1u) << p;
        }
        // Four planes give at most index 15, whose colour ends at byte 63, still inside the
        // header.
        const std::uint8_t* c = bytes.data() + 16 + index * 3;
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
      }
    }
  }
  clearMagenta(data);
}

}  // namespace kestrum::data::images
