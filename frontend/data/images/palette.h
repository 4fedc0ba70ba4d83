#pragma once
// Palette: the up to 256 colours a paletted sprite is drawn with.
//
// Model
// - `colors` hold 8-bit channels. PAL files and raw palette bytes give 6-bit
//   channels (0..63) that are multiplied by 4, so the brightest channel read
//   from a file is 252, never 255. A byte above 63 keeps only its low six
//   bits: the file format has no room for more.
// - `hash` is FNV-1a 32 over the R, G, B bytes of every colour in order. It
//   is recomputed on every change, so two palettes with equal colours always
//   share one hash (the renderer shares palette textures by it).
// - Entries REMAP_START_IDX to REMAP_START_IDX + 15 are the house-colour band
//   that `remap` overwrites with an intensity ramp of the player's colour.
// - getColor beyond the palette gives black; a palette never fails a lookup.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kestrum::data {
class VirtualFile;
}

namespace kestrum::data::images {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

class Palette {
 public:
  static constexpr std::size_t REMAP_START_IDX = 16;
  static constexpr std::size_t kRemapCount = 16;
  static constexpr std::size_t kMaxColors = 256;

  Palette() { rehash(); }
  // At most kMaxColors colours are kept.
  explicit Palette(std::vector<Rgb> colors);
  // Raw R, G, B triples with 6-bit channels (a PAL file's bytes); a trailing
  // partial triple and everything past 256 colours are ignored.
  static Palette fromBytes(std::span<const std::uint8_t> bytes);
  static Palette fromFile(const VirtualFile& file);

  Rgb getColor(std::size_t index) const { return index < colors_.size() ? colors_[index] : Rgb{}; }
  // 0xRRGGBB.
  std::uint32_t getColorAsHex(std::size_t index) const;
  void setColors(std::vector<Rgb> colors);
  std::size_t size() const { return colors_.size(); }
  std::uint32_t hash() const { return hash_; }
  const std::vector<Rgb>& colors() const { return colors_; }
  Palette clone() const { return *this; }

  // Writes the house-colour ramp of `color` into entries 16..31. A palette
  // with fewer than 32 entries logs "Palette too small to remap fully." and
  // remaps the entries it has.
  void remap(Rgb color);

 private:
  void rehash();

  std::vector<Rgb> colors_;
  std::uint32_t hash_ = 0;
};

}  // namespace kestrum::data::images
