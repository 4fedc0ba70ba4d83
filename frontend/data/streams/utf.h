#pragma once
// Text encodings used by the engine.
//
// Model: engine text is a std::string holding UTF-8. The page's strings are
// sequences of UTF-16 code units and may contain lone surrogates; such a unit is
// kept in engine text as its three-byte form (the "WTF-8" convention), so text
// that crosses between the page and the engine round-trips unchanged. Functions
// that count or index characters the way the page does work on std::u16string.
//
// - decodeUtf8 reads bytes from outside (files, archives) exactly as the page's
//   TextDecoder("utf-8") does: ill-formed sequences become U+FFFD, a leading
//   byte order mark is dropped, and the result is always well-formed UTF-8.
// - encodeUtf8 gives the bytes the page's TextEncoder would write for the text:
//   lone surrogates become U+FFFD.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kestrum::data {

// Engine text to UTF-16 code units (lenient: lone surrogates survive).
std::u16string utf8ToUtf16(std::string_view text);
// UTF-16 code units to engine text (lone surrogates kept in three-byte form).
std::string utf16ToUtf8(std::u16string_view units);

// Bytes to text as TextDecoder("utf-8") decodes them.
std::string decodeUtf8(std::span<const std::uint8_t> bytes);
// Engine text to the bytes TextEncoder writes (always well-formed UTF-8).
std::string encodeUtf8(std::string_view text);

// Each byte becomes the character of the same code (0-255).
std::string latin1ToUtf8(std::span<const std::uint8_t> bytes);

void appendCodePoint(std::string& out, char32_t codePoint);

}  // namespace kestrum::data
