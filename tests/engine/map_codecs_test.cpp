// The packed-section codecs of maps: LCW (our decoder against our encoder,
// and the bounds of every command), LZO blocks through the library, and the
// block framing with its output bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/maps/lcw.h"
#include "data/maps/lzo_codec.h"
#include "data/maps/map_errors.h"
#include "data/maps/packed_section.h"
#include "gamegen/writers/lcw_writer.h"
#include "gamegen/writers/map_writer.h"

using namespace kestrum::data;
using kestrum::gamegen::encodeLcw;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes sample(std::size_t size) {
  Bytes out(size);
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    // Runs, repeats and noise, so that every command kind is used.
    out[i] = (i / 300) % 3 == 0 ? std::uint8_t(7) : (i / 300) % 3 == 1 ? std::uint8_t(i % 13) : std::uint8_t(x >> 24);
  }
  return out;
}

std::string lcwError(const Bytes& input, std::size_t outputSize) {
  Bytes out(outputSize, 0xAA);
  try {
    decodeLcwBlock(input, out);
  } catch (const MapFormatError& e) {
    return e.what();
  }
  return "ok";
}

}  // namespace

TEST(MapCodecs, LcwRoundTripsOurEncoder) {
  for (std::size_t size : {0u, 1u, 5u, 64u, 1000u, 8192u, 32767u}) {
    const Bytes input = sample(size);
    const Bytes packed = encodeLcw(input);
    Bytes out(size, 0);
    EXPECT_EQ(decodeLcwBlock(packed, out), size);
    EXPECT_EQ(out, input) << size;
  }
}

TEST(MapCodecs, LcwCommandsDecodeAsDocumented) {
  // literal "ab", relative copy of 3 from offset 1 ("bbb"), fill 4 x 'z',
  // absolute copy of 3 from 0 ("abb"), long absolute copy of 2 from 1, end.
  const Bytes input = {0x82, 'a', 'b', 0x00, 0x01, 0xFE, 4, 0, 'z', 0xC0, 0, 0, 0xFF, 2, 0, 1, 0, 0x80, 'x'};
  Bytes out(14, 0);
  EXPECT_EQ(decodeLcwBlock(input, out), 14u);
  EXPECT_EQ(std::string(out.begin(), out.end()), "abbbbzzzzabbbb");
}

TEST(MapCodecs, LcwRefusesEveryOverrun) {
  struct Case {
    const char* what;
    Bytes input;
    std::size_t outputSize;
    std::string error;
  };
  const Case cases[] = {
      {"fill past the output", {0xFE, 10, 0, 'z'}, 4, "LCW block overruns its output"},
      {"literal run past the output", {0x83, 'a', 'b', 'c'}, 2, "LCW block overruns its output"},
      {"literal run past the input", {0x85, 'a', 'b'}, 16, "LCW block overruns its output"},
      {"relative copy before the start", {0x81, 'a', 0x00, 0x05}, 16, "LCW block overruns its output"},
      {"relative copy past the output", {0x81, 'a', 0x70, 0x01}, 4, "LCW block overruns its output"},
      {"absolute copy from a negative position", {0x81, 'a', 0xC0, 0xFF, 0xFF}, 16, "LCW block overruns its output"},
      {"absolute copy past the output", {0x81, 'a', 0xFF, 0x20, 0x00, 0x00, 0x00}, 8, "LCW block overruns its output"},
      {"absolute copy from ahead", {0x81, 'a', 0xC0, 0x01, 0x00}, 16, "srcIndex >= destIndex 1 1"},
      {"absolute copy from itself", {0x82, 'a', 'b', 0xFF, 3, 0, 2, 0}, 16, "srcIndex >= destIndex 2 2"},
      {"fill without its value", {0xFE, 1, 0}, 16, "LCW block overruns its output"},
  };
  for (const auto& c : cases) EXPECT_EQ(lcwError(c.input, c.outputSize), c.error) << c.what;
  // Nothing is written outside the block's output, even on failure.
  Bytes buffer(8, 0xAA);
  EXPECT_THROW(decodeLcwBlock(Bytes{0xFE, 100, 0, 'z'}, std::span(buffer).first(4)), MapFormatError);
  EXPECT_EQ(buffer[4], 0xAA);
}

TEST(MapCodecs, LzoBlocksRoundTripThroughTheLibrary) {
  const Bytes input = sample(20000);
  const Bytes packed = encodeLzoBlock(input);
  Bytes out(input.size());
  decodeLzoBlock(packed, out);
  EXPECT_EQ(out, input);

  Bytes corrupt = packed;
  corrupt.resize(corrupt.size() / 2);
  try {
    decodeLzoBlock(corrupt, out);
    FAIL() << "a truncated block decoded";
  } catch (const MapFormatError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("MiniLzo decode failed with code ", 0), 0u) << e.what();
  }
  // A block that decodes to less than its header says is corrupt too.
  Bytes longer(input.size() + 10);
  EXPECT_THROW(decodeLzoBlock(packed, longer), MapFormatError);
}

TEST(MapCodecs, PackedBlocksNeverExceedTheExpectedSize) {
  const Bytes input = sample(10000);
  for (auto codec : {PackCodec::Lzo, PackCodec::Lcw}) {
    const Bytes blocks =
        codec == PackCodec::Lzo ? kestrum::gamegen::lzoBlocks(input, 4096) : kestrum::gamegen::lcwBlocks(input, 4096);
    // Exactly the size, smaller (the last block is cut), larger (zeros after the data).
    EXPECT_EQ(decodePackedBlocks(blocks, codec, input.size()), input);
    const Bytes cut = decodePackedBlocks(blocks, codec, 5000);
    EXPECT_EQ(cut, Bytes(input.begin(), input.begin() + 5000));
    Bytes grown = decodePackedBlocks(blocks, codec, 12000);
    EXPECT_TRUE(std::all_of(grown.begin() + 10000, grown.end(), [](auto b) { return b == 0; }));
    grown.resize(10000);
    EXPECT_EQ(grown, input);
    // Data that ends inside a block stops there; the rest stays zero.
    Bytes truncated(blocks.begin(), blocks.end() - 10);
    const Bytes partial = decodePackedBlocks(truncated, codec, input.size());
    EXPECT_EQ(Bytes(partial.begin(), partial.begin() + 8192), Bytes(input.begin(), input.begin() + 8192));
    EXPECT_TRUE(std::all_of(partial.begin() + 8192, partial.end(), [](auto b) { return b == 0; }));
  }
}
