/*
 * Builds the key-dependent tables once in the constructor and then runs blocks through 16 Feistel
 * rounds over them. encipher and decipher turn each 8-byte group into two halves, pass them to the
 * block functions and write them back, with each block handled on its own. After construction the
 * tables are only read.
 */
#include "data/mix/blowfish.h"

#include <cstring>
#include <stdexcept>

#include "data/mix/blowfish_tables.h"

namespace kestrum::data {
namespace {

std::uint32_t loadBigEndian(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

void storeBigEndian(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v >> 24);
  p[1] = std::uint8_t(v >> 16);
  p[2] = std::uint8_t(v >> 8);
  p[3] = std::uint8_t(v);
}

}  // namespace

Blowfish::Blowfish(std::span<const std::uint8_t> key) {
  if (key.empty() || key.size() > 56) throw std::invalid_argument("Blowfish key must be 1 to 56 bytes");
  std::memcpy(p_, blowfish_tables::kInitialP, sizeof p_);
  std::memcpy(s_, blowfish_tables::kInitialS, sizeof s_);

  std::size_t k = 0;
  for (auto& entry : p_) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
      // The key index wraps in mid-word: with a 3-byte key the first word takes bytes 0, 1, 2, 0
      // and the second starts at byte 1.
      word = (word << 8) | key[k];
      k = (k + 1) % key.size();
    }
    entry ^= word;
  }

  // The halves are carried from one step to the next, and each encipherment uses the entries
  // already replaced, so P must be filled before the S boxes and both in order.
  std::uint32_t left = 0, right = 0;
  for (int i = 0; i < 18; i += 2) {
    encipherBlock(left, right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (auto& box : s_) {
    for (int i = 0; i < 256; i += 2) {
      encipherBlock(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

std::uint32_t Blowfish::round(std::uint32_t x) const {
  return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

void Blowfish::encipherBlock(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left, r = right;
  for (int i = 0; i < 16; ++i) {
    l ^= p_[i];
    r ^= round(l);
    std::swap(l, r);
  }
  std::swap(l, r);
  r ^= p_[16];
  l ^= p_[17];
  left = l;
  right = r;
}

void Blowfish::decipherBlock(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left, r = right;
  // Runs the same network with the subkeys in reverse, 17 down to 0, so no inverse of round is
  // needed.
  for (int i = 17; i > 1; --i) {
    l ^= p_[i];
    r ^= round(l);
    std::swap(l, r);
  }
  std::swap(l, r);
  r ^= p_[1];
  l ^= p_[0];
  left = l;
  right = r;
}

void Blowfish::encipher(std::span<std::uint8_t> bytes) const {
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    std::uint32_t l = loadBigEndian(&bytes[i]), r = loadBigEndian(&bytes[i + 4]);
    encipherBlock(l, r);
    storeBigEndian(&bytes[i], l);
    storeBigEndian(&bytes[i + 4], r);
  }
}

void Blowfish::decipher(std::span<std::uint8_t> bytes) const {
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    std::uint32_t l = loadBigEndian(&bytes[i]), r = loadBigEndian(&bytes[i + 4]);
    decipherBlock(l, r);
    storeBigEndian(&bytes[i], l);
    storeBigEndian(&bytes[i + 4], r);
  }
}

}  // namespace kestrum::data
