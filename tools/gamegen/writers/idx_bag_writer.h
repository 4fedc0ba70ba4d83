#pragma once
// Writes IDX/BAG sound pairs: the BAG is the samples back to back, the IDX
// names each one ("GABA", version 2, 36-byte entries: 16-byte name, offset,
// length, sample rate, flags, chunk size).
#include <cstdint>
#include <string>
#include <vector>

namespace kestrum::gamegen {

inline constexpr std::uint32_t kIdxFlagStereo = 1;
inline constexpr std::uint32_t kIdxFlagPcm16 = 2;
inline constexpr std::uint32_t kIdxFlagImaAdpcm = 8;

struct BagSound {
  std::string name;  // at most 15 characters; the engine calls it "<name>.wav"
  std::uint32_t sampleRate = 22050;
  std::uint32_t flags = kIdxFlagPcm16;
  std::uint32_t chunkSize = 512;
  std::vector<std::uint8_t> samples;
};

struct IdxBagPair {
  std::vector<std::uint8_t> idx;
  std::vector<std::uint8_t> bag;
};

IdxBagPair writeIdxBag(const std::vector<BagSound>& sounds);

// A short tone as 16-bit mono PCM samples, or as IMA ADPCM-sized noise: any
// bytes decode, so the content only needs the right length.
std::vector<std::uint8_t> makePcmTone(std::uint32_t sampleRate, std::uint32_t milliseconds, std::uint32_t hertz);

}  // namespace kestrum::gamegen
