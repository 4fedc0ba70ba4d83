#pragma once
// LZO1X blocks of map sections (IsoMapPack5, PreviewPack), through the LZO
// library: Debian's liblzo2 natively and the same library's minilzo compiled
// into the WebAssembly build.
//
// decodeLzoBlock always uses the library's safe decompressor: it never
// reads past the block's input nor writes past `output`, and a block that
// does not decode to exactly output.size() bytes fails with MapFormatError
// "MiniLzo decode failed with code <code>" (the library's error code; a
// block that decodes cleanly to fewer bytes than its header says reports
// LZO_E_OUTPUT_NOT_CONSUMED, -12, since the rest of the section would
// otherwise land at the wrong place).
#include <cstdint>
#include <span>
#include <vector>

namespace kestrum::data {

void decodeLzoBlock(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

// LZO1X-1 compression of one block (for the map writer of the generator).
std::vector<std::uint8_t> encodeLzoBlock(std::span<const std::uint8_t> input);

}  // namespace kestrum::data
