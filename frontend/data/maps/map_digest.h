#pragma once
// MapDigest: what peers compare to know that they hold the same map: the
// CRC-32 of the file's bytes as lower-case hexadecimal without leading zeros.
#include <cstdint>
#include <span>
#include <string>

namespace kestrum::data {

struct MapDigest {
  static std::string compute(std::span<const std::uint8_t> bytes);
};

}  // namespace kestrum::data
