/*
 * Converts between raw bytes, binary strings and base64. Engine text is widened with utf8ToUtf16
 * wherever characters above 0x7F matter, because one UTF-16 unit then stands for one character
 * code, which is masked or narrowed to a byte. Both base64 decoders turn characters into 6-bit
 * values and share packSextets; base64ToBytes tries the strict one first and falls back to the
 * lenient one. Base64::encode and Base64::decode add the text step around bytesToBase64 and
 * base64ToBytes.
 */
#include "data/streams/binary_string.h"

#include <optional>

#include "base/js_number.h"
#include "base/log.h"
#include "base/text/utf.h"

namespace kestrum::data {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int alphabetIndex(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool isAsciiWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Packs 6-bit values into bytes; a final partial group yields its whole bytes.
std::vector<std::uint8_t> packSextets(const std::vector<int>& sextets) {
  // For the values 19 and 16, acc becomes 19 * 64 + 16 = 1232 with 12 bits held; 1232 >> 4 gives
  // the byte 77, and the 4 bits left over are dropped. Old bits may shift out of the top of acc
  // unharmed, since at most 12 are still needed.
  std::vector<std::uint8_t> out;
  out.reserve(sextets.size() * 3 / 4);
  std::uint32_t acc = 0;
  int bits = 0;
  for (int v : sextets) {
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

// The page's atob: forgiving base64. Empty optional when atob would throw.
std::optional<std::vector<std::uint8_t>> forgivingDecode(std::string_view text) {
  std::string s;
  for (char c : text) {
    if (!isAsciiWhiteSpace(c)) s.push_back(c);
  }
  // Padding is removed only from a full multiple of four, so "TQ==" becomes "TQ", while the "=" in
  // "TQ=" stays and is rejected below as outside the alphabet.
  if (s.size() % 4 == 0 && !s.empty() && s.back() == '=') {
    s.pop_back();
    if (!s.empty() && s.back() == '=') s.pop_back();
  }
  // One character left over carries 6 bits, too few for a byte. Empty text passes and gives an
  // empty vector, not an empty optional.
  if (s.size() % 4 == 1) return std::nullopt;
  std::vector<int> sextets;
  sextets.reserve(s.size());
  for (char c : s) {
    const int v = alphabetIndex(c);
    if (v < 0) return std::nullopt;
    sextets.push_back(v);
  }
  return packSextets(sextets);
}

std::vector<std::uint8_t> lenientDecode(std::string_view text) {
  std::vector<int> sextets;
  for (char c : text) {
    // Stopping here lets "TQ=", which forgivingDecode rejects, still yield the byte 77.
    if (c == '=') break;
    const int v = alphabetIndex(c);
    if (v >= 0) sextets.push_back(v);
  }
  return packSextets(sextets);
}

}  // namespace

std::vector<std::uint8_t> binaryStringToUint8Array(std::u16string_view binary) {
  std::vector<std::uint8_t> out(binary.size());
  for (std::size_t i = 0; i < binary.size(); ++i) {
    const char16_t unit = binary[i];
    // The unit is reported but still stored: 0x0141 is written as 0x41, so the output has one byte
    // for each input unit.
    if (unit > 0xFF) {
      std::string character = utf16ToUtf8(binary.substr(i, 1));
      logWarning("Invalid character in binaryStringToUint8Array at index " + std::to_string(i) + ": \"" + character +
                 "\" (code " + std::to_string(static_cast<unsigned>(unit)) + ")");
    }
    out[i] = static_cast<std::uint8_t>(unit & 0xFF);
  }
  return out;
}

std::vector<std::uint8_t> binaryStringToUint8Array(std::string_view binary) {
  bool ascii = true;
  for (char c : binary) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // Below 0x80 a UTF-8 byte equals its character code, so the bytes can be copied without the
  // UTF-16 conversion.
  if (ascii) return std::vector<std::uint8_t>(binary.begin(), binary.end());
  return binaryStringToUint8Array(utf8ToUtf16(binary));
}

std::string uint8ArrayToBinaryString(std::span<const std::uint8_t> bytes) { return latin1ToUtf8(bytes); }

std::string bytesToBase64(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes form a 24-bit number that is cut into four 6-bit indexes; the top one needs no
    // mask because nothing lies above bit 23.
    const std::uint32_t v = std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // One or two bytes remain, with zeros in place of the absent ones. The single byte 77 gives
  // indexes 19 and 16, so "TQ" and then "==".
  if (rest) {
    const std::uint32_t v = std::uint32_t{bytes[i]} << 16 | (rest == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::vector<std::uint8_t> base64ToBytes(std::string_view base64) {
  if (auto bytes = forgivingDecode(base64)) return std::move(*bytes);
  return lenientDecode(base64);
}

std::string Base64::encode(std::string_view binary) {
  const std::u16string units = utf8ToUtf16(binary);
  for (char16_t unit : units) {
    if (unit > 0xFF) {
      // Not a binary string: encode the text's UTF-8 bytes.
      const std::string utf8 = encodeUtf8(binary);
      return bytesToBase64({reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()});
    }
  }
  // The loop has shown that each unit is at most 0xFF, so narrowing loses nothing.
  std::vector<std::uint8_t> bytes(units.begin(), units.end());
  return bytesToBase64(bytes);
}

std::string Base64::decode(std::string_view base64) { return uint8ArrayToBinaryString(base64ToBytes(base64)); }

bool isBase64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (alphabetIndex(text[i]) >= 0) continue;
    if (text[i] != '=') return false;
    // "=" only as the last character, or as the last two.
    const std::size_t fromEnd = text.size() - i;
    if (fromEnd == 1) continue;
    // In "ab==" the first "=" passes here and the second passes above; in "a===" the first is
    // three from the end and fails.
    if (fromEnd == 2 && text[i + 1] == '=') continue;
    return false;
  }
  return true;
}

std::string utf16ToBinaryString(std::string_view text) {
  std::string out;
  for (char16_t unit : utf8ToUtf16(text)) {
    appendCodePoint(out, static_cast<char32_t>(unit >> 8));
    appendCodePoint(out, static_cast<char32_t>(unit & 0xFF));
  }
  return out;
}

std::string binaryStringToUtf16(std::string_view binary) {
  const std::u16string chars = utf8ToUtf16(binary);
  if (chars.size() % 2 != 0) {
    logWarning("binaryStringToUtf16: Input binary string length is odd. Last byte will be ignored.");
  }
  std::u16string units;
  units.reserve(chars.size() / 2);
  // Testing i + 1 skips an odd last character. The characters 0x01 and 0x41 combine into the unit
  // 0x0141.
  for (std::size_t i = 0; i + 1 < chars.size(); i += 2) {
    units.push_back(static_cast<char16_t>(((chars[i] & 0xFF) << 8) | (chars[i + 1] & 0xFF)));
  }
  return utf16ToUtf8(units);
}

std::string padWithZeros(double number, std::string_view zeroTemplate) {
  std::string text = numberToString(number);
  // Only the template's length in UTF-16 units counts; its characters are not looked at.
  const std::size_t width = utf8ToUtf16(zeroTemplate).size();
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

}  // namespace kestrum::data
