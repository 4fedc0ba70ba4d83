#pragma once
// LCW compression for the map writer: the inverse of data/maps/lcw.h.
//
// encodeLcw emits fills for runs, relative copies for short nearby repeats,
// absolute copies for longer ones and literal runs for the rest, so that
// every command kind of the decoder is exercised by generated maps. The
// output is one block and ends with the end command; the input must be
// shorter than 32768 bytes (positions are signed 16-bit values).
#include <cstdint>
#include <span>
#include <vector>

namespace kestrum::gamegen {

std::vector<std::uint8_t> encodeLcw(std::span<const std::uint8_t> input);

}  // namespace kestrum::gamegen
