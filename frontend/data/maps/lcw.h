#pragma once
// LCW, the game's own byte compression, for the overlay sections of maps
// (OverlayPack, OverlayDataPack).
//
// A block is a stream of commands, read one byte at a time; positions count
// from the start of the block's output:
//   0cccpppp pppppppp   copy 3 + ccc bytes from (position - pppp pppppppp)
//   10nnnnnn            copy n literal bytes from the input; n = 0 ends the block
//   11111110 n16 b      fill n bytes with b
//   11111111 n16 s16    copy n bytes from absolute position s
//   11nnnnnn s16        copy 3 + n bytes from absolute position s
// 16-bit values are little-endian and signed; a negative count copies
// nothing. Copies run byte by byte, so a source overlapping its destination
// repeats a pattern.
//
// decodeLcwBlock writes only inside `output`. It fails with MapFormatError:
// - "srcIndex >= destIndex <source> <destination>" for an absolute copy whose
//   source is not below the current position, "srcIndex > destIndex ..." for
//   a relative one whose source lies beyond it;
// - "LCW block overruns its output" for a copy or fill past the end of the
//   output, a copy whose source lies before the block's start, or a literal
//   run past the end of the input.
// The input ending without the end command simply ends the block; output
// not written keeps its bytes (zero in a fresh buffer).
#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrum::data {

// Returns the number of bytes written.
std::size_t decodeLcwBlock(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

}  // namespace kestrum::data
