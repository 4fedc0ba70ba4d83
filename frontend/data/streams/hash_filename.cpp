/*
 * Computes a name's id along one of two routes. ASCII names without debug are upper-cased and
 * hashed as bytes; other names, and all debug calls, go through UTF-16 first, since upper-casing
 * there can change the length. Debug must not change the id, so a change to one route belongs in
 * the other too.
 */
#include "data/streams/hash_filename.h"

#include <cstdio>
#include <string>

#include "base/hash/crc32.h"
#include "base/log.h"
#include "base/text/upper_case.h"
#include "base/text/utf.h"
#include "data/streams/binary_string.h"

namespace kestrum::data {
namespace {

std::string hex32(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

// "RULES.INI" has 9 units, so rest is 1 and filler is text[8], "I": the result is the name, a unit
// of value 1, then "II", 12 in all.
template <typename Text>
void pad(Text& text) {
  const std::size_t length = text.size();
  const std::size_t rest = length % 4;
  if (rest == 0) return;
  // Index 4 * (length / 4) is in range only because rest is not zero here.
  const auto filler = text[4 * (length / 4)];
  text.push_back(static_cast<typename Text::value_type>(rest));
  text.append(3 - rest, filler);
}

}  // namespace

std::uint32_t hashFilename(std::string_view name, bool debug) {
  bool ascii = true;
  for (char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii && !debug) {
    // Game file names are ASCII: upper-case and hash the bytes directly.
    std::string text(name);
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    pad(text);
    return Crc32::calculateCrc(text);
  }
  std::u16string text = toUpperCaseJs(utf8ToUtf16(name));
  if (debug) logInfo("[hashFilename] name \"" + std::string(name) + "\" upper-cased to \"" + utf16ToUtf8(text) + "\"");
  pad(text);
  const std::vector<std::uint8_t> bytes = binaryStringToUint8Array(text);
  const std::uint32_t hash = Crc32::calculateCrc(bytes);
  if (debug) {
    std::string hexBytes;
    for (std::uint8_t b : bytes) {
      char pair[4];
      std::snprintf(pair, sizeof pair, "%02x", b);
      hexBytes += pair;
    }
    logInfo("[hashFilename] padded to " + std::to_string(bytes.size()) + " bytes: " + hexBytes);
    logInfo("[hashFilename] hash 0x" + hex32(hash));
  }
  return hash;
}

}  // namespace kestrum::data
