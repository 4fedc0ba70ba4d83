/*
 * Formats the checksum with %x: at most eight digits, so the 16-byte buffer has room.
 */
#include "data/maps/map_digest.h"

#include <cstdio>

#include "base/hash/crc32.h"

namespace kestrum::data {

std::string MapDigest::compute(std::span<const std::uint8_t> bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", unsigned(Crc32::calculateCrc(bytes)));
  return text;
}

}  // namespace kestrum::data
