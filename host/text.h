#pragma once
// Text helpers shared by the host's importers and schemes.
//
// Names on disk are bytes; the page's strings are UTF-8. Everything the host
// shows the page or keys a lookup by is made UTF-8 with lossy_utf8, so the name
// a listing reports is the name a later request finds. Letter case is compared
// in ASCII only and never through <cctype>: GTK sets the process locale, and
// the locale must not decide how names compare.
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::host {

inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// Equal when lower-cased in ASCII; other bytes compare exactly.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// True when `bytes` is well-formed UTF-8 (no overlongs, no surrogates, <= U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` with every maximal ill-formed subpart replaced by one U+FFFD, as the
// Unicode standard recommends; valid UTF-8 comes back unchanged.
std::string lossy_utf8(std::string_view bytes);

// The pieces between `separator`s, empty ones included ("a//b" gives three).
std::vector<std::string> split_on(std::string_view text, char separator);

}  // namespace kestrum::host
