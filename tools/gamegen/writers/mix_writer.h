#pragma once
// Writes MIX archives in the three layouts the game's archives use:
//   Old:       count, body size, index, body (no flags word)
//   Plain:     flags (optionally Checksum), count, body size, index, body
//              (and a 20-byte digest after the body when Checksum is set)
//   Encrypted: flags with Encrypted, an 80-byte key block made with the
//              private exponent that matches the game's public key, the
//              count, size and index enciphered with Blowfish, then the body
//
// Entries are written in the order given; the index is sorted by hash as the
// game's own tools sort it (signed 32-bit order), unless keepIndexOrder is set.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrum::gamegen {

enum class MixWriterLayout { Old, Plain, Encrypted };

struct MixWriterEntry {
  std::string name;                   // hashed with the engine's file-name hash
  std::optional<std::uint32_t> hash;  // overrides the name's hash
  std::vector<std::uint8_t> bytes;
};

struct MixWriterOptions {
  MixWriterLayout layout = MixWriterLayout::Plain;
  bool checksum = false;        // sets Checksum and appends a digest (Plain and Encrypted)
  bool keepIndexOrder = false;  // write the index in entry order
  std::uint32_t keySeed = 1;    // picks the Blowfish key of an enciphered header
};

inline constexpr std::uint32_t kMixFlagChecksum = 0x00010000;
inline constexpr std::uint32_t kMixFlagEncrypted = 0x00020000;

std::vector<std::uint8_t> writeMix(const std::vector<MixWriterEntry>& entries, const MixWriterOptions& options = {});

// The 80-byte key block that the engine turns back into `blowfishKey` (56 bytes).
std::vector<std::uint8_t> makeMixKeyBlock(const std::vector<std::uint8_t>& blowfishKey);

}  // namespace kestrum::gamegen
