/*
 * Wraps raw 16-bit samples in a 44-byte WAV header, built in memory field by field with
 * little-endian helpers. The samples are copied as they are, so the caller must supply
 * little-endian bytes, interleaved when there is more than one channel.
 */
#include "gamegen/writers/wav_writer.h"

#include <string_view>

namespace kestrum::gamegen {

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Appends the characters without a length or a terminator, so a tag must be exactly four long;
// that is why "fmt " ends in a space.
void tag(std::vector<std::uint8_t>& out, std::string_view fourcc) {
  out.insert(out.end(), fourcc.begin(), fourcc.end());
}

}  // namespace

std::vector<std::uint8_t> writeWav(const std::vector<std::uint8_t>& pcm16, std::uint32_t sampleRate,
                                   std::uint16_t channels) {
  constexpr std::uint16_t kBits = 16;
  // Bytes for one sample of every channel: 2 for mono, 4 for stereo.
  const std::uint16_t blockAlign = static_cast<std::uint16_t>(channels * kBits / 8);
  std::vector<std::uint8_t> out;
  out.reserve(44 + pcm16.size());
  tag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36.
  put32(out, static_cast<std::uint32_t>(36 + pcm16.size()));
  tag(out, "WAVE");
  tag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, channels);
  put32(out, sampleRate);
  // Bytes per second: 22050 Hz mono gives 44100.
  put32(out, sampleRate * blockAlign);
  put16(out, blockAlign);
  put16(out, kBits);
  tag(out, "data");
  put32(out, static_cast<std::uint32_t>(pcm16.size()));
  out.insert(out.end(), pcm16.begin(), pcm16.end());
  return out;
}

}  // namespace kestrum::gamegen
