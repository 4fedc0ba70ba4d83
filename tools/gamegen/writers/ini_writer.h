#pragma once
// INI files for the synthetic game folder: sections written in the engine's
// own serialisation (CR LF line ends, one empty line between sections).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestrum::gamegen {

struct IniWriterSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;
};

std::string writeIniText(const std::vector<IniWriterSection>& sections);
std::vector<std::uint8_t> writeIni(const std::vector<IniWriterSection>& sections);

}  // namespace kestrum::gamegen
