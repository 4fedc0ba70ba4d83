#pragma once
// Small helpers shared by the files of VirtualFileSystem (not part of its interface).
#include <cstdio>
#include <string>
#include <string_view>

namespace kestrum::data::vfs_detail {

inline std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

inline std::string twoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

}  // namespace kestrum::data::vfs_detail
