#pragma once
// Binary strings and base64.
//
// A binary string is text in which every character carries one byte (code
// 0-255). In engine text (UTF-8, see utf.h) such a character is one byte below
// 0x80 and two bytes from 0x80 up, so a binary string crosses to the page as the
// same string the page would build. Code that only needs bytes should use
// bytesToBase64 / base64ToBytes, which skip the text step.
//
// - binaryStringToUint8Array: each UTF-16 unit becomes one byte; a unit above
//   255 keeps its low 8 bits and logs a warning naming the index, the character
//   and its code.
// - Base64::encode / decode convert between a binary string and standard base64
//   (RFC 4648, "+" and "/", "=" padding). encode of text with characters above
//   255 encodes the text's UTF-8 bytes instead. decode follows the page's atob
//   (ASCII white space ignored, padding optional); input atob rejects is decoded
//   leniently: characters outside the alphabet are skipped and decoding stops at
//   the first "=".
// - isBase64: true only for whole four-character groups of the alphabet, the
//   last of which may end in "==" or "="; false for the empty text.
// - utf16ToBinaryString / binaryStringToUtf16: two characters per UTF-16 unit,
//   high byte first; an odd trailing character is ignored with a warning.
// - padWithZeros: the number's text left-padded with zeros to the template's
//   length (7 and "00" give "07"); a longer number is left as it is.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::data {

std::vector<std::uint8_t> binaryStringToUint8Array(std::string_view binary);
std::vector<std::uint8_t> binaryStringToUint8Array(std::u16string_view binary);
std::string uint8ArrayToBinaryString(std::span<const std::uint8_t> bytes);

struct Base64 {
  static std::string encode(std::string_view binary);
  static std::string decode(std::string_view base64);
};

std::string bytesToBase64(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> base64ToBytes(std::string_view base64);
bool isBase64(std::string_view text);

std::string utf16ToBinaryString(std::string_view text);
std::string binaryStringToUtf16(std::string_view binary);

std::string padWithZeros(double number, std::string_view zeroTemplate);

}  // namespace kestrum::data
