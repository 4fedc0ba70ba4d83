/*
 * Unpacks a section in two steps: the joined values go through base64, then the resulting bytes
 * are walked as length-prefixed blocks and decompressed one after another into a single fixed-size
 * buffer. Two positions advance separately, one in the packed input and one in the output.
 */
#include "data/maps/packed_section.h"

#include <algorithm>
#include <cstring>

#include "data/ini/ini_section.h"
#include "data/maps/lcw.h"
#include "data/maps/lzo_codec.h"
#include "data/streams/binary_string.h"

namespace kestrum::data {

std::vector<std::uint8_t> decodePackedBlocks(std::span<const std::uint8_t> packed, PackCodec codec,
                                             std::size_t expectedSize) {
  std::vector<std::uint8_t> out(expectedSize, 0);
  std::vector<std::uint8_t> block;
  std::size_t pos = 0;
  std::size_t written = 0;
  while (written < expectedSize && pos + 4 <= packed.size()) {
    // Low byte first: the bytes 34 12 (hex) give 0x1234, or 4660.
    const std::size_t inSize = packed[pos] | (packed[pos + 1] << 8);
    const std::size_t outSize = packed[pos + 2] | (packed[pos + 3] << 8);
    pos += 4;
    if (inSize == 0 || outSize == 0 || pos + inSize > packed.size()) break;
    const auto input = packed.subspan(pos, inSize);
    pos += inSize;
    const std::size_t room = expectedSize - written;
    // A block that fits decodes straight into its slice of the output, with no copy through the
    // scratch buffer.
    if (outSize <= room) {
      auto target = std::span<std::uint8_t>(out).subspan(written, outSize);
      if (codec == PackCodec::Lzo) {
        decodeLzoBlock(input, target);
      } else {
        decodeLcwBlock(input, target);
      }
    } else {
      // The block is decoded whole (so that it is checked like any other)
      // but only the part that fits is kept.
      block.assign(outSize, 0);
      if (codec == PackCodec::Lzo) {
        decodeLzoBlock(input, block);
      } else {
        decodeLcwBlock(input, block);
      }
      std::memcpy(out.data() + written, block.data(), room);
    }
    // With 10 bytes of room and a 16-byte block this adds 10, so written reaches expectedSize and
    // the loop ends.
    written += std::min(outSize, room);
  }
  return out;
}

std::vector<std::uint8_t> decodePackedSection(const IniSection& section, PackCodec codec, std::size_t expectedSize) {
  const auto packed = base64ToBytes(section.getConcatenatedValues());
  return decodePackedBlocks(packed, codec, expectedSize);
}

}  // namespace kestrum::data
