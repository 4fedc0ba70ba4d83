#pragma once
// WAV files of our own making: RIFF, one "fmt " chunk (PCM, 16-bit), one
// "data" chunk. Used for the music of the generated theme.mix and for taunts.
#include <cstdint>
#include <vector>

namespace kestrum::gamegen {

// Mono 16-bit PCM samples (little-endian bytes) wrapped as a WAV file.
std::vector<std::uint8_t> writeWav(const std::vector<std::uint8_t>& pcm16, std::uint32_t sampleRate,
                                   std::uint16_t channels = 1);

}  // namespace kestrum::gamegen
