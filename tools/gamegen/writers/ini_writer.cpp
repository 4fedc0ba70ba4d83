/*
 * Fills a data::IniFile section by section in the order given and returns its serialised text, so
 * line ends and spacing are decided there; writeIni copies the same text into bytes.
 */
#include "gamegen/writers/ini_writer.h"

#include "data/ini/ini_file.h"

namespace kestrum::gamegen {

std::string writeIniText(const std::vector<IniWriterSection>& sections) {
  data::IniFile file;
  for (const auto& section : sections) {
    auto& target = file.getOrCreateSection(section.name);
    for (const auto& [key, value] : section.entries) target.set(key, value);
  }
  return file.toString();
}

std::vector<std::uint8_t> writeIni(const std::vector<IniWriterSection>& sections) {
  const std::string text = writeIniText(sections);
  return {text.begin(), text.end()};
}

}  // namespace kestrum::gamegen
