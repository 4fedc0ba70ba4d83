/*
 * Encodes palettes, sprites and PCX pictures into file bytes, and generates the patterned images
 * to feed them. The makePattern functions return plain structures that the write functions turn
 * into files, so a caller can alter a sprite in between. writeShp works in two passes: it lays
 * down all frame headers with empty offsets, then appends the frame data and patches each offset.
 * All multi-byte fields are little-endian, and the patterns depend only on their arguments.
 */
#include "gamegen/writers/image_writers.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace kestrum::gamegen {
namespace {

// Masking keeps the low byte, so a negative value comes out in two's complement through put16.
void put8(std::vector<std::uint8_t>& out, int v) { out.push_back(static_cast<std::uint8_t>(v & 0xFF)); }
void put16(std::vector<std::uint8_t>& out, int v) {
  put8(out, v);
  put8(out, v >> 8);
}
void put32(std::vector<std::uint8_t>& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int shift = 0; shift < 32; shift += 8) put8(out, static_cast<int>((u >> shift) & 0xFF));
}
// Overwrites four bytes in place and does not grow the vector, so they must have been written
// already.
void set32(std::vector<std::uint8_t>& out, std::size_t at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF);
}

// Encodes one row: a non-zero pixel stands for itself, and zeros become a 0 followed by their
// count. The row 5 0 0 7 0 0 gives 5, 0, 2, 7, with the trailing zeros dropped. A fully
// transparent row gives no codes. The count must fit in a byte, so 300 zeros before a pixel are
// split into 0, 255, 0, 45.
std::vector<std::uint8_t> transparentRunsRow(const std::uint8_t* row, int width) {
  std::vector<std::uint8_t> codes;
  int end = width;
  while (end > 0 && row[end - 1] == 0) --end;  // the reader fills what a row leaves out
  for (int x = 0; x < end;) {
    if (row[x] != 0) {
      codes.push_back(row[x++]);
      continue;
    }
    int run = 0;
    while (x < end && row[x] == 0 && run < 255) ++x, ++run;
    codes.push_back(0);
    codes.push_back(static_cast<std::uint8_t>(run));
  }
  return codes;
}

// One scanline's bytes, run-length coded as PCX writers do: runs up to 63,
// and a single byte with both top bits set written as a run of one.
void encodeRuns(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& line) {
  for (std::size_t i = 0; i < line.size();) {
    std::size_t run = 1;
    while (i + run < line.size() && line[i + run] == line[i] && run < 63) ++run;
    // A byte with both top bits set would be read as a run count, so it needs a count even when it
    // stands alone. The bytes 05 05 05 C1 07 become C3 05 C1 C1 07.
    if (run > 1 || (line[i] & 0xC0) == 0xC0) {
      put8(out, 0xC0 | static_cast<int>(run));
    }
    put8(out, line[i]);
    i += run;
  }
}

}  // namespace

// The result is 768 bytes whatever the input: missing colours stay black and those past 256 are
// ignored. Values are stored unscaled, so the caller must pass 6-bit components.
std::vector<std::uint8_t> writePal(const std::vector<Rgb8>& colors6) {
  std::vector<std::uint8_t> out(768, 0);
  for (std::size_t i = 0; i < std::min<std::size_t>(colors6.size(), 256); ++i) {
    out[i * 3] = colors6[i].r;
    out[i * 3 + 1] = colors6[i].g;
    out[i * 3 + 2] = colors6[i].b;
  }
  return out;
}

// Types 0 and 1 store the pixels as they are, type 2 puts a length before each raw row, and type 3
// also shortens the runs of zeros. Throws if the pixel count differs from width * height or the
// type is another one.
std::vector<std::uint8_t> encodeShpFrame(int compression, int width, int height,
                                         const std::vector<std::uint8_t>& pixels) {
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    throw std::invalid_argument("encodeShpFrame: pixels do not match the frame size");
  std::vector<std::uint8_t> out;
  switch (compression) {
    case 0:
    case 1:
      return pixels;
    case 2:
      for (int row = 0; row < height; ++row) {
        // The row length counts its own two bytes, so a row of 40 pixels is stored with 42.
        put16(out, width + 2);
        out.insert(out.end(), pixels.begin() + row * width, pixels.begin() + (row + 1) * width);
      }
      return out;
    case 3:
      for (int row = 0; row < height; ++row) {
        const auto codes = transparentRunsRow(pixels.data() + static_cast<std::size_t>(row) * width, width);
        put16(out, static_cast<int>(codes.size()) + 2);
        out.insert(out.end(), codes.begin(), codes.end());
      }
      return out;
    default:
      throw std::invalid_argument("encodeShpFrame: no encoder for compression type " + std::to_string(compression));
  }
}

std::vector<std::uint8_t> writeShp(const ShpWriterSprite& sprite, const ShpWriterOptions& options) {
  const auto count = sprite.frames.size();
  std::vector<std::uint8_t> out;
  if (options.olderLayout) {
    // declaredCount changes just the number written in the header. One frame header per actual
    // frame still follows, so a test file can state a wrong count.
    put16(out, options.declaredCount.value_or(static_cast<int>(count)));
  } else {
    put16(out, 0);
    put16(out, sprite.width);
    put16(out, sprite.height);
    put16(out, options.declaredCount.value_or(static_cast<int>(count)));
  }
  const std::size_t headersAt = out.size();
  for (const auto& frame : sprite.frames) {
    put16(out, frame.x);
    put16(out, frame.y);
    put16(out, frame.width);
    put16(out, frame.height);
    put8(out, frame.compression);
    // Eight bytes of position and size, the compression byte and these 11 make 20. The data offset
    // therefore sits at byte 20 of the 24-byte header, where the patching below expects it.
    out.insert(out.end(), 11, 0);  // flags, colour and reserved fields the engine skips
    put32(out, 0);
  }
  std::vector<std::size_t> order = options.dataOrder;
  if (order.empty()) {
    order.resize(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
  }
  // A frame left out of a given order gets no data and keeps offset zero. An index past the last
  // frame makes at() throw.
  for (std::size_t index : order) {
    const auto& frame = sprite.frames.at(index);
    if (frame.pixels.empty() || frame.width <= 0 || frame.height <= 0) continue;
    // The offset is the file size before the data is appended, so this has to come before the
    // insert. With one frame in the newer layout it is 8 + 24 = 32.
    set32(out, headersAt + index * 24 + 20, static_cast<std::int32_t>(out.size()));
    const auto data = encodeShpFrame(frame.compression, frame.width, frame.height, frame.pixels);
    out.insert(out.end(), data.begin(), data.end());
  }
  // Explicit offsets are written last so that they replace the computed ones. The frame's data
  // stays where it was put.
  for (std::size_t i = 0; i < count; ++i)
    if (sprite.frames[i].dataOffset) set32(out, headersAt + i * 24 + 20, *sprite.frames[i].dataOffset);
  return out;
}

std::vector<std::uint8_t> writePcx(const PcxImage& image) {
  const int w = image.width;
  const int h = image.height;
  const int bitsPerPixel = image.layout == PcxLayout::Planar16 ? 1 : 8;
  const int planes = image.layout == PcxLayout::Rgb24 ? 3 : image.layout == PcxLayout::Planar16 ? 4 : 1;
  // Planar16 packs eight pixels into a byte for each plane, rounding up. A width of 9 gives 2
  // bytes there, while in the 8-bit layouts it gives 9, padded to 10 by the next line.
  int bytesPerLine = bitsPerPixel == 8 ? w : (w + 7) / 8;
  bytesPerLine += bytesPerLine % 2;  // lines are a whole number of 16-bit words

  std::vector<std::uint8_t> out(128, 0);
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = static_cast<std::uint8_t>(bitsPerPixel);
  auto set16 = [&](std::size_t at, int v) {
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  };
  // The picture bounds are inclusive, so a width of 24 is stored as 23. The lower bounds stay zero
  // from the initial fill.
  set16(8, w - 1);
  set16(10, h - 1);
  set16(12, 72);
  set16(14, 72);
  if (image.layout == PcxLayout::Planar16) {
    for (std::size_t i = 0; i < std::min<std::size_t>(image.palette.size(), 16); ++i) {
      out[16 + i * 3] = image.palette[i].r;
      out[16 + i * 3 + 1] = image.palette[i].g;
      out[16 + i * 3 + 2] = image.palette[i].b;
    }
  }
  out[65] = static_cast<std::uint8_t>(planes);
  set16(66, bytesPerLine);
  set16(68, 1);

  for (int row = 0; row < h; ++row) {
    // Holds one row with its planes end to end, each bytesPerLine long. Padding bytes stay zero.
    std::vector<std::uint8_t> scanline(static_cast<std::size_t>(bytesPerLine * planes), 0);
    for (int col = 0; col < w; ++col) {
      const std::size_t at = static_cast<std::size_t>(row) * w + col;
      switch (image.layout) {
        case PcxLayout::Indexed8:
          scanline[col] = image.pixels[at];
          break;
        case PcxLayout::Rgb24:
          for (int p = 0; p < 3; ++p) scanline[p * bytesPerLine + col] = image.pixels[at * 3 + p];
          break;
        // Bit p of the colour index goes to plane p, with the leftmost pixel in the top bit. Index
        // 5 at column 9 sets 0x40 in byte 1 of planes 0 and 2.
        case PcxLayout::Planar16:
          for (int p = 0; p < 4; ++p)
            if ((image.pixels[at] >> p) & 1) scanline[p * bytesPerLine + col / 8] |= std::uint8_t(0x80 >> (col % 8));
          break;
      }
    }
    // The planes of a row are coded together, so a run may cross from one plane into the next but
    // not into the next row.
    encodeRuns(out, scanline);
  }
  if (image.layout == PcxLayout::Indexed8) {
    // The marker 12 and 768 palette bytes must be the last 769 bytes of the file, since readers
    // look for them from the end. They are not run-length coded, and missing colours are written
    // as black.
    out.push_back(12);
    for (std::size_t i = 0; i < 256; ++i) {
      const Rgb8 c = i < image.palette.size() ? image.palette[i] : Rgb8{};
      out.push_back(c.r);
      out.push_back(c.g);
      out.push_back(c.b);
    }
  }
  return out;
}

ShpWriterSprite makePatternSprite(int width, int height, int frames, int frameWidth, int frameHeight, int compression,
                                  std::uint8_t seed) {
  ShpWriterSprite sprite{width, height, {}};
  for (int i = 0; i < frames; ++i) {
    ShpWriterFrame frame;
    frame.width = frameWidth;
    frame.height = frameHeight;
    // Frames drift by 3 across and 2 down, wrapping while they still fit: a frame 60 wide in a
    // sprite 72 wide has 13 positions, so frame 5 lands at 15 % 13 = 2. The max keeps the divisor
    // at 1 when the frame is larger than the sprite.
    frame.x = (i * 3) % std::max(1, width - frameWidth + 1);
    frame.y = (i * 2) % std::max(1, height - frameHeight + 1);
    frame.compression = compression;
    frame.pixels.resize(static_cast<std::size_t>(frameWidth) * frameHeight);
    for (int row = 0; row < frameHeight; ++row) {
      for (int col = 0; col < frameWidth; ++col) {
        const bool border = row == 0 || col == 0 || row == frameHeight - 1 || col == frameWidth - 1;
        // Cuts diagonal transparent lines that move with the frame number, giving the type 3
        // encoder short runs between pixels.
        const bool hole = (col + row + i) % 5 == 0;
        // Visible pixels range from 1 to 255, so 0 occurs just at borders and holes. Column 1, row
        // 1 of frame 0 with seed 1 gives 1 + 21 = 22.
        frame.pixels[static_cast<std::size_t>(row) * frameWidth + col] =
            border || hole ? 0 : static_cast<std::uint8_t>(1 + (col * 7 + row * 13 + i * 31 + seed) % 255);
      }
    }
    sprite.frames.push_back(std::move(frame));
  }
  return sprite;
}

std::vector<Rgb8> makePatternPalette6(std::uint8_t seed) {
  static constexpr std::uint8_t kRamp[16] = {63, 59, 55, 52, 48, 44, 41, 37, 33, 30, 26, 22, 19, 15, 11, 8};
  std::vector<Rgb8> colors(256);
  // Starts at 1 so that colour 0 stays black. The mask keeps components within the 6-bit range
  // that writePal expects.
  for (int i = 1; i < 256; ++i) {
    colors[i] = {std::uint8_t((i + seed) & 63), std::uint8_t((i * 3 + seed) & 63), std::uint8_t((255 - i) & 63)};
  }
  // Replaces colours 16 to 31 with a red ramp from bright to dark, so it must run after the loop
  // above.
  for (int n = 0; n < 16; ++n) colors[16 + n] = {kRamp[n], 0, 0};
  return colors;
}

PcxImage makePatternPcx(int width, int height, PcxLayout layout, std::uint8_t seed) {
  PcxImage image{width, height, layout, {}, {}};
  // Colour 1 is the magenta that the reader cuts out, colour 2 the one just
  // beside it that stays opaque.
  const auto colorAt = [&](int col, int row) -> int {
    if (col < 2 && row < 2) return 1;
    if (col == 2 && row == 0) return 2;
    // Colours run from 3 to 15 in the 16-colour layout and from 3 to 255 otherwise, so indices 1
    // and 2 stay reserved for the marked corner pixels.
    const int span = layout == PcxLayout::Planar16 ? 13 : 253;
    return 3 + (col * 5 + row * 3 + seed) % span;
  };
  if (layout == PcxLayout::Rgb24) {
    for (int row = 0; row < height; ++row) {
      for (int col = 0; col < width; ++col) {
        const int c = colorAt(col, row);
        // Rgb24 has no palette, so the two marker colours are written out directly. Other pixels
        // ignore the index and form a gradient, red rising to the right and green downwards, with
        // the seed as blue.
        Rgb8 rgb = c == 1   ? Rgb8{255, 0, 255}
                   : c == 2 ? Rgb8{254, 0, 255}
                            : Rgb8{std::uint8_t(col * 255 / std::max(1, width - 1)),
                                   std::uint8_t(row * 255 / std::max(1, height - 1)), seed};
        image.pixels.insert(image.pixels.end(), {rgb.r, rgb.g, rgb.b});
      }
    }
    return image;
  }
  const int colors = layout == PcxLayout::Planar16 ? 16 : 256;
  image.palette.resize(static_cast<std::size_t>(colors));
  image.palette[1] = {255, 0, 255};
  image.palette[2] = {254, 0, 255};
  // The casts wrap modulo 256, so high indices still get valid components. Colour 3 is 51, 228 and
  // 3 + seed; at index 29 green wraps from -6 to 250.
  for (int i = 3; i < colors; ++i)
    image.palette[static_cast<std::size_t>(i)] = {std::uint8_t(i * 17), std::uint8_t(255 - i * 9),
                                                  std::uint8_t(i + seed)};
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) image.pixels.push_back(static_cast<std::uint8_t>(colorAt(col, row)));
  return image;
}

}  // namespace kestrum::gamegen
