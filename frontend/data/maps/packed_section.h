#pragma once
// Packed map sections: IsoMapPack5 and PreviewPack (LZO1X blocks),
// OverlayPack and OverlayDataPack (LCW blocks).
//
// A section's values, concatenated in key order without separators, are
// standard base64 of a sequence of blocks: an unsigned 16-bit input size, an
// unsigned 16-bit output size (little-endian), then that many input bytes,
// which decompress to exactly the output size.
//
// decodePackedSection decodes into a zeroed buffer of `expectedSize` bytes
// and never writes beyond it: reading stops at a block with a zero size, at
// data that ends before a whole block, or when the buffer is full; a block
// whose output would run past the buffer contributes only what fits. Data
// that ends early leaves the rest zero. A corrupt block raises the codec's
// MapFormatError (lzo_codec.h, lcw.h).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kestrum::data {

class IniSection;

enum class PackCodec { Lzo, Lcw };

std::vector<std::uint8_t> decodePackedSection(const IniSection& section, PackCodec codec, std::size_t expectedSize);
// The same over already decoded base64 bytes.
std::vector<std::uint8_t> decodePackedBlocks(std::span<const std::uint8_t> packed, PackCodec codec,
                                             std::size_t expectedSize);

}  // namespace kestrum::data
