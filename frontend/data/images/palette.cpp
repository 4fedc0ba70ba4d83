/*
 * Reads, holds and recolours a sprite palette. Bytes from a file go through fromBytes, which
 * widens the channels and hands the colours to the constructor; setColors and remap change a
 * palette in place. Each of these paths ends in rehash, so the stored hash matches the colours.
 */
#include "data/images/palette.h"

#include <array>
#include <cmath>

#include "base/hash/fnv.h"
#include "base/log.h"
#include "data/streams/virtual_file.h"

namespace kestrum::data::images {
namespace {

// The game's house-colour ramp: 6-bit intensities from the brightest entry
// (16) down to the darkest (31).
constexpr std::array<int, Palette::kRemapCount> kRemapIntensities = {63, 59, 55, 52, 48, 44, 41, 37,
                                                                     33, 30, 26, 22, 19, 15, 11, 8};

// The mask comes before the multiplication so the result stays within a byte: 63 gives 252, and 64
// wraps to 0.
std::uint8_t expandChannel(std::uint8_t sixBit) { return static_cast<std::uint8_t>((sixBit & 0x3F) * 4); }

// Scales one channel by a 6-bit intensity, then by 4 to reach 8 bits: channel 128 at intensity 63
// gives 126.49, stored as 126.
std::uint8_t rampChannel(std::uint8_t channel, int intensity) {
  // Evaluated in the order the colour arithmetic was defined in, so every
  // build floors the same double.
  return static_cast<std::uint8_t>(std::floor(channel / 255.0 * intensity * 4));
}

}  // namespace

Palette::Palette(std::vector<Rgb> colors) : colors_(std::move(colors)) {
  if (colors_.size() > kMaxColors) colors_.resize(kMaxColors);
  rehash();
}

Palette Palette::fromBytes(std::span<const std::uint8_t> bytes) {
  std::vector<Rgb> colors;
  const std::size_t count = std::min(bytes.size() / 3, kMaxColors);
  colors.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    colors.push_back({expandChannel(bytes[3 * i]), expandChannel(bytes[3 * i + 1]), expandChannel(bytes[3 * i + 2])});
  return Palette(std::move(colors));
}

Palette Palette::fromFile(const VirtualFile& file) { return fromBytes(file.getBytes()); }

std::uint32_t Palette::getColorAsHex(std::size_t index) const {
  const Rgb c = getColor(index);
  return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

void Palette::setColors(std::vector<Rgb> colors) {
  colors_ = std::move(colors);
  if (colors_.size() > kMaxColors) colors_.resize(kMaxColors);
  rehash();
}

void Palette::remap(Rgb color) {
  if (colors_.size() < REMAP_START_IDX + kRemapCount) logWarning("Palette too small to remap fully.");
  // The second bound stops at the palette's end: with 20 colours only entries 16 to 19 change.
  for (std::size_t n = 0; n < kRemapCount && REMAP_START_IDX + n < colors_.size(); ++n) {
    const int k = kRemapIntensities[n];
    colors_[REMAP_START_IDX + n] = {rampChannel(color.r, k), rampChannel(color.g, k), rampChannel(color.b, k)};
  }
  rehash();
}

void Palette::rehash() {
  // Widened to 32 bits because fnv32a is called with a span of 32-bit elements, one per channel.
  std::vector<std::uint32_t> bytes;
  bytes.reserve(colors_.size() * 3);
  for (const auto& c : colors_) {
    bytes.push_back(c.r);
    bytes.push_back(c.g);
    bytes.push_back(c.b);
  }
  hash_ = fnv32a(std::span<const std::uint32_t>(bytes));
}

}  // namespace kestrum::data::images
