#pragma once
// Numbers from outside the world (match options from a lobby, a peer or a
// replay header; map files) are doubles. These turn one into an int only when
// it is a whole number in the int range: casting anything else is undefined
// behaviour natively and a trap in WebAssembly.
#include <cmath>
#include <optional>

namespace kestrum::sim {

inline std::optional<int> wholeInt(double value) {
  if (!(value >= -2147483648.0 && value <= 2147483647.0) || std::trunc(value) != value) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace kestrum::sim
