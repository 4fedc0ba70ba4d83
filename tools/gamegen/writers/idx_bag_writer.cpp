/*
 * Packs sounds into an index and a data block, and makes plain tones that can serve as their
 * samples. writeIdxBag fills both buffers in a single pass, so every index entry describes samples
 * at the point where they are about to be appended. makePcmTone shares no state with it and
 * returns raw 16-bit little-endian samples without a header.
 */
#include "gamegen/writers/idx_bag_writer.h"

#include <stdexcept>

namespace kestrum::gamegen {
namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

}  // namespace

IdxBagPair writeIdxBag(const std::vector<BagSound>& sounds) {
  IdxBagPair pair;
  pair.idx = {'G', 'A', 'B', 'A'};
  put32(pair.idx, 2);
  put32(pair.idx, std::uint32_t(sounds.size()));
  for (const auto& sound : sounds) {
    // Fifteen characters leave at least one zero byte in the 16-byte name field.
    if (sound.name.size() > 15) throw std::invalid_argument("IDX sound names have at most 15 characters");
    std::vector<std::uint8_t> name(sound.name.begin(), sound.name.end());
    name.resize(16, 0);
    pair.idx.insert(pair.idx.end(), name.begin(), name.end());
    // The offset is the bag's size before this sound is appended, so it must be written before the
    // insert below. Sounds of 100 and 50 bytes get offsets 0 and 100.
    put32(pair.idx, std::uint32_t(pair.bag.size()));
    put32(pair.idx, std::uint32_t(sound.samples.size()));
    put32(pair.idx, sound.sampleRate);
    put32(pair.idx, sound.flags);
    put32(pair.idx, sound.chunkSize);
    pair.bag.insert(pair.bag.end(), sound.samples.begin(), sound.samples.end());
  }
  return pair;
}

std::vector<std::uint8_t> makePcmTone(std::uint32_t sampleRate, std::uint32_t milliseconds, std::uint32_t hertz) {
  // A triangle wave: integer arithmetic only, so the bytes are the same everywhere.
  std::uint32_t count = sampleRate * milliseconds / 1000;
  // A rate of 22050 at 441 hertz gives a period of 50 samples. Zero hertz, or a pitch too high for
  // the rate, falls back to 2, which also keeps the modulo below valid.
  std::uint32_t period = hertz ? sampleRate / hertz : 0;
  if (period < 2) period = 2;
  std::vector<std::uint8_t> out;
  out.reserve(count * 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::int32_t phase = std::int32_t(i % period);
    std::int32_t half = std::int32_t(period / 2);
    // With a period of 50 the value climbs from -8000 at phase 0 to 8000 at phase 25, then falls
    // back to -7360 at phase 49.
    std::int32_t v = (phase < half ? phase : std::int32_t(period) - phase) * 16000 / (half ? half : 1) - 8000;
    out.push_back(std::uint8_t(v & 0xFF));
    out.push_back(std::uint8_t((v >> 8) & 0xFF));
  }
  return out;
}

}  // namespace kestrum::gamegen
