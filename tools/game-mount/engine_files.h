#pragma once
// The engine's own data files (rulestk.ini, arttk.ini, ...), built into the
// tools from frontend/static/res as the host builds in its front end, so
// that the folder commands mount them wherever the program is run from.
// --engine-res DIR reads them from a folder instead.
#include <cstdint>
#include <span>
#include <string_view>

namespace kestrum::tools {

struct EmbeddedFile {
  std::string_view name;  // as in the folder, for example "rulestk.ini"
  std::span<const std::uint8_t> bytes;
};

// Every file at the top of frontend/static/res when the program was built.
std::span<const EmbeddedFile> embeddedEngineFiles();

}  // namespace kestrum::tools
