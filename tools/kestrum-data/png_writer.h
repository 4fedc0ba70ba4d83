#pragma once
// RGBA PNG files for the inspector's picture output (Debian's libpng).
#include <cstdint>
#include <span>
#include <string>

namespace kestrum::tools {

// Writes width x height RGBA pixels (8 bits a channel, no filtering
// choices of our own). Throws IOError "Could not write PNG "<path>": <why>".
void writeRgbaPng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba);

}  // namespace kestrum::tools
