#pragma once
// What the simulation reads of an object's art section: its footprint and how
// it hides cells behind it. Read once per type from the match's merged art.
#include <cstdint>
#include <string>
#include <vector>

namespace kestrum::data {
class IniFile;
}

namespace kestrum::sim {

struct FoundationSize {
  std::int32_t width = 1;
  std::int32_t height = 1;
};

struct ArtCell {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct ObjectArt {
  std::string name;           // the art section
  FoundationSize foundation;  // "Foundation" (buildings), 1x1 otherwise
  bool canHideThings = false;
  double occupyHeight = 0;
  std::vector<ArtCell> addOccupy, removeOccupy;
  // More keys join as the parts that read them are built.
};

}  // namespace kestrum::sim
