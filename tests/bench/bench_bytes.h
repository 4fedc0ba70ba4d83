#pragma once
// Benchmark input: n bytes of a fixed xorshift sequence, the same on every run
// and in every build, with no pattern a checksum could shortcut.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrum::bench {

inline std::vector<std::uint8_t> benchBytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  std::uint32_t x = 2463534242u;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return bytes;
}

}  // namespace kestrum::bench
