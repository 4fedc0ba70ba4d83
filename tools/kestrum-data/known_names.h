#pragma once
// File names the inspector can put to a MIX hash without being told: the
// archives and INI files the engine mounts and reads by name, and every name
// the synthetic game generator writes.
#include <string>
#include <vector>

namespace kestrum::tools {

const std::vector<std::string>& knownFileNames();

}  // namespace kestrum::tools
