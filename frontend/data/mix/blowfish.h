#pragma once
// Standard Blowfish (ECB) as used for the enciphered headers of MIX archives.
//
// A block is 8 bytes read as two big-endian 32-bit halves, as in the published
// algorithm. The key is 1..56 bytes, cycled over the 18 P entries. Buffers
// passed to the block functions must be a whole number of 8-byte blocks.
#include <cstdint>
#include <span>

namespace kestrum::data {

class Blowfish {
 public:
  explicit Blowfish(std::span<const std::uint8_t> key);

  void encipherBlock(std::uint32_t& left, std::uint32_t& right) const;
  void decipherBlock(std::uint32_t& left, std::uint32_t& right) const;

  // In place over whole 8-byte blocks; a trailing partial block is left as it is.
  void encipher(std::span<std::uint8_t> bytes) const;
  void decipher(std::span<std::uint8_t> bytes) const;

 private:
  std::uint32_t round(std::uint32_t x) const;

  std::uint32_t p_[18];
  std::uint32_t s_[4][256];
};

}  // namespace kestrum::data
