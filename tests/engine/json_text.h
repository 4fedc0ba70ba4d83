#pragma once
// Reading the JSON string literals that the JavaScript fixture generators write.
#include <string>
#include <string_view>

#include "base/text/utf.h"

namespace kestrum::test {

// A JSON.stringify'd string (with its quotes) to engine text.
inline std::string unescapeJson(std::string_view quoted) {
  std::string out;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] != '\\') {
      out.push_back(quoted[i]);
      continue;
    }
    const char c = quoted[++i];
    switch (c) {
      case 'n':
        out.push_back('\n');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'u':
        kestrum::appendCodePoint(out,
                                 static_cast<char32_t>(std::stoul(std::string(quoted.substr(i + 1, 4)), nullptr, 16)));
        i += 4;
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace kestrum::test
