#pragma once
// The sine table of the deterministic math: entry i is sin(2*pi*i/1296), the
// double nearest to the exact value. It is data (generated once by
// gen_sine_table.py and checked in as bit patterns), never computed with the
// platform's sin, whose results differ between C libraries and JavaScript engines.
#include <cstddef>
#include <cstdint>

namespace kestrum::sim {

inline constexpr std::size_t kSineTableSize = 1296;
extern const std::uint64_t kSineTableBits[kSineTableSize];
extern const std::uint32_t kSineTableHash;

}  // namespace kestrum::sim
