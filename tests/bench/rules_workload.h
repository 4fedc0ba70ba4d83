#pragma once
// The rules file of the game's size that the rules benchmarks build `Rules`
// from (about 1,500 object types and 25,000 keys), and the heap a piece of
// work leaves allocated, for the "memory held afterwards" figures.
#include <malloc.h>

#include <cstddef>
#include <string>

#include "data/ini/ini_file.h"
#include "gamegen/writers/rules_writer.h"

namespace kestrum::bench {

inline constexpr int kGameSizedTypes = 1500;

inline const std::string& gameSizedRulesText() {
  static const std::string text = gamegen::largeRulesIni(kGameSizedTypes);
  return text;
}

// Keys of every section, for the report.
inline std::size_t keyCount(const data::IniFile& ini) {
  std::size_t keys = 0;
  for (const data::IniSection* section : ini.getOrderedSections()) keys += section->entries().size();
  return keys;
}

// Bytes allocated from the heap right now.
inline std::size_t heapInUse() {
#ifdef __EMSCRIPTEN__
  return static_cast<std::size_t>(mallinfo().uordblks);
#else
  return mallinfo2().uordblks;
#endif
}

}  // namespace kestrum::bench
