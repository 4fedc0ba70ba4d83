#include "data/streams/crc32.h"

#include <array>
#include <cstring>

namespace kestrum::data {
namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;
constexpr int kSlices = 8;

// kTables[0] is the standard byte table; kTables[k][b] is the register change of
// byte b followed by k zero bytes, so eight bytes fold in with eight lookups and
// no serial dependency between them.
constexpr std::array<std::array<std::uint32_t, 256>, kSlices> makeTables() {
  std::array<std::array<std::uint32_t, 256>, kSlices> t{};
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::uint32_t c = b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
    t[0][b] = c;
  }
  for (int s = 1; s < kSlices; ++s) {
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

std::uint32_t Crc32::update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  while (n >= 8) {
    // Bytes are combined explicitly in little-endian order, so the result does
    // not depend on the host's byte order.
    const std::uint32_t lo = crc ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                    std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
    crc = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
          kTables[4][lo >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
    p += 8;
    n -= 8;
  }
  return updateBytewise(crc, {p, n});
}

std::uint32_t Crc32::calculateCrc(std::span<const std::uint8_t> bytes, std::uint32_t initial) {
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

}  // namespace kestrum::data
