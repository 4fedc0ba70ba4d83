#pragma once
// Writers of the game's picture formats, for the synthetic game and for tests
// that read back what was written:
//   PAL  768 bytes of 6-bit R, G, B
//   SHP  the later games' layout (or the older one, with the frame count at
//        offset 0), frames in any compression type: 0/1 raw, 2 line lengths,
//        3 transparent runs; frame data laid out in any order, empty frames
//        with data offset 0
//   PCX  ZSoft PCX, run-length coded: 8-bit indexed with the 256-colour
//        palette at the end, 8-bit with three planes (RGB), or 1 bit per pixel
//        in four planes with the 16-colour header palette
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrum::gamegen {

struct Rgb8 {
  std::uint8_t r = 0, g = 0, b = 0;
};

// `colors6` holds 6-bit channels; missing colours are written black.
std::vector<std::uint8_t> writePal(const std::vector<Rgb8>& colors6);

struct ShpWriterFrame {
  int x = 0, y = 0, width = 0, height = 0;
  int compression = 3;
  std::vector<std::uint8_t> pixels;  // width x height indices (empty for an empty frame)
  // Overrides the data offset the writer picks (for damaged files).
  std::optional<std::int32_t> dataOffset;
};

struct ShpWriterOptions {
  bool olderLayout = false;  // frame count at offset 0, headers from offset 2
  // The order in which the frames' data follow the headers (frame indices);
  // empty: frame order. Frames without pixels get no data and offset 0.
  std::vector<std::size_t> dataOrder;
  std::optional<int> declaredCount;  // overrides the frame count in the header
};

struct ShpWriterSprite {
  int width = 0, height = 0;
  std::vector<ShpWriterFrame> frames;
};

// The data of one frame in `compression` (0, 1, 2 or 3).
std::vector<std::uint8_t> encodeShpFrame(int compression, int width, int height,
                                         const std::vector<std::uint8_t>& pixels);
std::vector<std::uint8_t> writeShp(const ShpWriterSprite& sprite, const ShpWriterOptions& options = {});

enum class PcxLayout { Indexed8, Rgb24, Planar16 };

struct PcxImage {
  int width = 0, height = 0;
  PcxLayout layout = PcxLayout::Rgb24;
  // Indexed8 and Planar16: one index a pixel (0..15 for Planar16); Rgb24:
  // three bytes a pixel.
  std::vector<std::uint8_t> pixels;
  // 8-bit colours: 256 for Indexed8, 16 for Planar16 (missing ones black).
  std::vector<Rgb8> palette;
};

std::vector<std::uint8_t> writePcx(const PcxImage& image);

// Small deterministic pictures for the generated game.
// A sprite of `frames` frames of `frameWidth` x `frameHeight` pixels inside a
// sprite of `width` x `height`, each frame at its own offset, with a pattern
// of indices 1..255 and transparent borders.
ShpWriterSprite makePatternSprite(int width, int height, int frames, int frameWidth, int frameHeight, int compression,
                                  std::uint8_t seed);
// A gradient palette (6-bit) whose house-colour band is a red ramp.
std::vector<Rgb8> makePatternPalette6(std::uint8_t seed);
// An RGB picture with a magenta (cut-out) corner.
PcxImage makePatternPcx(int width, int height, PcxLayout layout, std::uint8_t seed);

}  // namespace kestrum::gamegen
