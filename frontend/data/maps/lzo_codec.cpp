#include "data/maps/lzo_codec.h"

#include <string>

#include "data/maps/map_errors.h"

#ifdef KESTRUM_MINILZO
#include <minilzo.h>  // from Debian's lzo2 source package (scripts/setup.sh)
#else
#include <lzo1x.h>
#endif

namespace kestrum::data {
namespace {

void ensureLzoReady() {
  // lzo_init checks the library against the header it was compiled with;
  // one call per process is enough (the result never changes).
  static const int status = lzo_init();
  if (status != LZO_E_OK) throw MapFormatError("MiniLzo decode failed with code " + std::to_string(status));
}

}  // namespace

void decodeLzoBlock(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
  ensureLzoReady();
  lzo_uint written = output.size();
  const int status = lzo1x_decompress_safe(input.data(), input.size(), output.data(), &written, nullptr);
  // A block that decodes to fewer bytes than its header says is as corrupt
  // as one that fails: the rest of the section would be shifted.
  if (status == LZO_E_OK && written != output.size())
    throw MapFormatError("MiniLzo decode failed with code " + std::to_string(LZO_E_OUTPUT_NOT_CONSUMED));
  if (status != LZO_E_OK) throw MapFormatError("MiniLzo decode failed with code " + std::to_string(status));
}

std::vector<std::uint8_t> encodeLzoBlock(std::span<const std::uint8_t> input) {
  ensureLzoReady();
  // Worst case of LZO1X-1 (the library's documented bound).
  std::vector<std::uint8_t> out(input.size() + input.size() / 16 + 64 + 3);
  std::vector<std::uint8_t> work(LZO1X_1_MEM_COMPRESS);
  lzo_uint written = out.size();
  const int status = lzo1x_1_compress(input.data(), input.size(), out.data(), &written, work.data());
  if (status != LZO_E_OK) throw MapFormatError("LZO compression failed with code " + std::to_string(status));
  out.resize(written);
  return out;
}

}  // namespace kestrum::data
