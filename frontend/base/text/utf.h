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
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kestrum {

// How utf8ToUtf16 reads its input.
enum class Utf8Input {
  // Engine text: the three-byte form of a surrogate becomes that lone unit;
  // ill-formed sequences become U+FFFD as TextDecoder replaces them.
  Engine,
  // Text that must be well-formed UTF-8 (what goes into a file): surrogate
  // forms are ill-formed as well, and every byte of an ill-formed sequence
  // becomes one U+FFFD.
  Strict,
};

// How utf16ToUtf8 writes a surrogate that is not part of a pair.
enum class LoneSurrogate {
  Keep,     // its three-byte form, so the text round-trips to the page
  Replace,  // U+FFFD, so the result is well-formed UTF-8
};

// Text to UTF-16 code units (by default lenient: lone surrogates survive).
std::u16string utf8ToUtf16(std::string_view text, Utf8Input input = Utf8Input::Engine);
// UTF-16 code units to engine text (by default lone surrogates are kept).
std::string utf16ToUtf8(std::u16string_view units, LoneSurrogate lone = LoneSurrogate::Keep);

// Bytes to text as TextDecoder("utf-8") decodes them.
std::string decodeUtf8(std::span<const std::uint8_t> bytes);
// Engine text to the bytes TextEncoder writes (always well-formed UTF-8).
std::string encodeUtf8(std::string_view text);

// Each byte becomes the character of the same code (0-255).
std::string latin1ToUtf8(std::span<const std::uint8_t> bytes);

void appendCodePoint(std::string& out, char32_t codePoint);
// The code point as one unit or as a surrogate pair.
void appendUtf16(std::u16string& out, char32_t codePoint);
// The code point that starts at units[i], with i moved past it: a surrogate
// pair is combined, any other unit (a lone surrogate too) is taken as it is.
char32_t nextCodePoint(std::u16string_view units, std::size_t& i);

}  // namespace kestrum
