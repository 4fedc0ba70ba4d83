#pragma once
// CRC-32 (IEEE 802.3: reflected polynomial 0xEDB88320), used for archive checks,
// map digests, the content hash and MIX name hashes.
//
// calculateCrc(bytes, initial) starts from `initial` (default 0xFFFFFFFF) and
// XORs the result with the same value. The incremental form keeps the running
// register: append() feeds more bytes and get() returns the register XOR the
// initial value, so feeding pieces in order equals one call over their
// concatenation. The fast form works through sliced tables, sixteen bytes per
// step, and gives the same results as the one-lookup-per-byte loop
// (updateBytewise), which is kept as the reference.
#include <cstdint>
#include <span>
#include <string_view>

namespace kestrum {

class Crc32 {
 public:
  explicit Crc32(std::uint32_t initial = 0xFFFFFFFFu) : initial_(initial), register_(initial) {}

  static std::uint32_t calculateCrc(std::span<const std::uint8_t> bytes, std::uint32_t initial = 0xFFFFFFFFu);
  static std::uint32_t calculateCrc(std::string_view bytes, std::uint32_t initial = 0xFFFFFFFFu);

  Crc32& append(std::span<const std::uint8_t> bytes);
  Crc32& append(std::string_view bytes);
  std::uint32_t get() const { return register_ ^ initial_; }

  // The register after feeding `bytes` to a register holding `crc` (no XORs).
  static std::uint32_t update(std::uint32_t crc, std::span<const std::uint8_t> bytes);
  // The same, one table lookup per byte.
  static std::uint32_t updateBytewise(std::uint32_t crc, std::span<const std::uint8_t> bytes);

 private:
  std::uint32_t initial_;
  std::uint32_t register_;
};

}  // namespace kestrum
