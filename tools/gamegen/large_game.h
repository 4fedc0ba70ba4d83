#pragma once
// A large synthetic game folder for benchmarks: the small game's retail
// archives plus a few big patch archives with thousands of entries each and
// nested archives inside them, written straight to disk.
#include <cstdint>
#include <string>

namespace kestrum::gamegen {

struct LargeGameStats {
  std::uint64_t archiveBytes = 0;
  std::uint64_t entries = 0;
  std::uint32_t archives = 0;
};

LargeGameStats writeLargeGameFolder(const std::string& folder, std::uint64_t targetBytes);

}  // namespace kestrum::gamegen
