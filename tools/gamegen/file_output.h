#pragma once
// Writing the generated files to disk. Failures throw std::runtime_error
// whose message names the path and the system's reason, for example
// "cannot write /tmp/game/ra2.mix: No space left on device".
#include <cstdint>
#include <filesystem>
#include <span>

namespace kestrum::gamegen {

// Creates the parent folders and writes `bytes` to `path`, replacing it.
void writeFileOrThrow(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace kestrum::gamegen
