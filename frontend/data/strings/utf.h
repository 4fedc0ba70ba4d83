#pragma once
// Text encodings met in the game's string files. Everything inside the engine
// is UTF-8; CSF texts are UTF-16 (little-endian) and CSF label names Latin-1.
// Broken input never fails: an unpaired surrogate or an invalid UTF-8 byte
// becomes U+FFFD, so a damaged string file still shows its other texts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::data::strings {

std::string utf16ToUtf8(const std::vector<char16_t>& units);
std::u16string utf8ToUtf16(std::string_view text);
std::string latin1ToUtf8(std::string_view bytes);

// English case mapping of keys and names: only A-Z/a-z change, so a key
// compares the same whatever locale the process runs under.
std::string asciiLower(std::string_view text);
std::string asciiUpper(std::string_view text);

}  // namespace kestrum::data::strings
