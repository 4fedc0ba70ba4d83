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

// The folder grows in patch archives of about 127 MiB each (expand99.mix
// downwards), so the size asked for is rounded up to the next step; there
// are at most 99 of them.
inline constexpr int kMaxLargeSteps = 99;
inline constexpr std::uint64_t kLargeStepMiB = 127;
inline constexpr std::uint64_t kMaxLargeMiB = kMaxLargeSteps * kLargeStepMiB;

LargeGameStats writeLargeGameFolder(const std::string& folder, std::uint64_t targetBytes);

}  // namespace kestrum::gamegen
