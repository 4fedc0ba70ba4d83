#pragma once
// Text encodings met in the game's string files. Everything inside the engine
// is UTF-8; CSF texts are UTF-16 (little-endian) and CSF label names Latin-1
// (kestrum::latin1ToUtf8). Broken input never fails: an unpaired surrogate or an
// invalid UTF-8 byte becomes U+FFFD, so a damaged string file still shows its
// other texts.
#include <string>
#include <string_view>

#include "base/text/utf.h"

namespace kestrum::data::strings {

inline std::string utf16ToUtf8(std::u16string_view units) {
  return kestrum::utf16ToUtf8(units, LoneSurrogate::Replace);
}

inline std::u16string utf8ToUtf16(std::string_view text) { return kestrum::utf8ToUtf16(text, Utf8Input::Strict); }

}  // namespace kestrum::data::strings
