#pragma once
// ASCII case mapping: only A-Z/a-z change and every other byte (UTF-8
// sequences included) stays as it is, whatever locale the process runs under.
// It is the fast path for text known to be ASCII (fixed words, the ASCII
// run of a name); names and keys in general fold by the full English rules
// of lower_case.h and upper_case.h.
#include <string>
#include <string_view>

namespace kestrum {

constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiLower(c);
  return out;
}

inline std::string asciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiUpper(c);
  return out;
}

}  // namespace kestrum
