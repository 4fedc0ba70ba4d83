#pragma once
// Locale-independent ASCII helpers (GTK sets the process locale, so <cctype>
// must not decide how names compare).
#include <string>
#include <string_view>

namespace kestrum::host {

inline char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiLower(c);
  return out;
}

}  // namespace kestrum::host
