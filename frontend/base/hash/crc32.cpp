/*
 * Computes checksums by table lookup, with the tables built at compile time. Input passes through
 * a running register: update folds in blocks of sixteen bytes and hands the remainder to
 * updateBytewise, and neither applies a final XOR. The calculateCrc and append forms are thin
 * layers over update.
 */
#include "base/hash/crc32.h"

#include <array>
#include <bit>
#include <cstring>

namespace kestrum {
namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;
constexpr int kSlices = 16;

// kTables[0] is the standard byte table; kTables[k][b] is the register change of
// byte b followed by k zero bytes, so sixteen bytes fold in with sixteen
// independent lookups instead of a chain of sixteen dependent ones.
constexpr std::array<std::array<std::uint32_t, 256>, kSlices> makeTables() {
  std::array<std::array<std::uint32_t, 256>, kSlices> t{};
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::uint32_t c = b;
    // One step per bit, lowest first because the polynomial is reflected; the bit shifted out
    // decides whether the polynomial is XORed in.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
    t[0][b] = c;
  }
  for (int s = 1; s < kSlices; ++s) {
    // Extends the previous slice's entry by one zero byte, so slice s - 1 must be complete before
    // slice s is built.
    for (std::uint32_t b = 0; b < 256; ++b) t[s][b] = (t[s - 1][b] >> 8) ^ t[0][t[s - 1][b] & 0xFF];
  }
  return t;
}

constexpr auto kTables = makeTables();

std::span<const std::uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::uint32_t Crc32::updateBytewise(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) crc = (crc >> 8) ^ kTables[0][(crc ^ b) & 0xFF];
  return crc;
}

namespace {

// Four bytes as a little-endian word, whatever the host's order.
std::uint32_t loadLittleEndian(const std::uint8_t* p) {
  std::uint32_t v;
  // Copying avoids an unaligned read, since p can point anywhere in the caller's buffer.
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) {
    v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
  }
  return v;
}

}  // namespace

std::uint32_t Crc32::update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  const auto& t = kTables;
  while (n >= 16) {
    // The 32-bit register overlaps just the first four bytes, so the other words load unchanged.
    // Byte 0 has fifteen bytes after it in the block and uses t[15]; the last byte has none and
    // uses t[0].
    const std::uint32_t a = crc ^ loadLittleEndian(p);
    const std::uint32_t b = loadLittleEndian(p + 4);
    const std::uint32_t c = loadLittleEndian(p + 8);
    const std::uint32_t d = loadLittleEndian(p + 12);
    crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^ t[11][b & 0xFF] ^
          t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^ t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^
          t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^ t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^
          t[0][d >> 24];
    p += 16;
    n -= 16;
  }
  return updateBytewise(crc, {p, n});
}

std::uint32_t Crc32::calculateCrc(std::span<const std::uint8_t> bytes, std::uint32_t initial) {
  // Empty input leaves the register at initial, so the result is 0.
  return update(initial, bytes) ^ initial;
}

std::uint32_t Crc32::calculateCrc(std::string_view bytes, std::uint32_t initial) {
  return calculateCrc(asBytes(bytes), initial);
}

Crc32& Crc32::append(std::span<const std::uint8_t> bytes) {
  register_ = update(register_, bytes);
  return *this;
}

Crc32& Crc32::append(std::string_view bytes) { return append(asBytes(bytes)); }

}  // namespace kestrum
