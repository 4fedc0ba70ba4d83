#pragma once
// What the simulation reads of an object type's art: its footprint, its
// height, and how it hides cells behind it. One ObjectArt per type, read once
// from the match's merged art INI when the collection is built; read-only
// afterwards. The presentation reads the full art model elsewhere; only the
// keys below are read here:
//
//   Foundation     "WxH" (default 1x1; each side rounded down, a side that is
//                  not a positive number is 1), or "Custom" with Foundation.X,
//                  Foundation.Y (default 1) and the cells Foundation.0 ...
//                  (up to X * Y, at most 4096; "x,y" inside the rectangle,
//                  others and duplicates dropped; none listed: the whole
//                  rectangle). The foundation centre is
//                  (floor(w / 2 - 0.5), floor(h / 2 - 0.5)).
//   Height         default 2 for buildings, 1 for infantry, vehicles and
//                  aircraft, 0 otherwise
//   OccupyHeight   default: the height
//   CanHideThings  buildings only, default yes; always no for other kinds
//   CanBeHidden    default yes
//   AddOccupy1 ... / RemoveOccupy1 ...   cell offsets "x,y", read while the
//                  next key is present and not empty
//
// The collection: for every type of the rules maps (buildings, infantry,
// vehicles, aircraft, terrain, overlays, smudges, voxel animations) the art
// section named by the type's image name; a type without one has no record
// (hasObject is false) and getObject makes one from an empty section of that
// name the first time it is asked for.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/rules/rules_enums.h"

namespace kestrum::data {
class IniFile;
class IniSection;
class Rules;
}  // namespace kestrum::data

namespace kestrum::sim {

struct FoundationSize {
  std::int32_t width = 1;
  std::int32_t height = 1;
  friend bool operator==(FoundationSize a, FoundationSize b) = default;
};

struct ArtCell {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(ArtCell a, ArtCell b) = default;
};

struct ObjectArt {
  data::ObjectType type = data::ObjectType::None;
  std::string name;  // the art section
  FoundationSize foundation;
  bool customFoundation = false;
  std::vector<ArtCell> foundationCells;  // every cell the foundation covers, row by row
  double height = 0;
  double occupyHeight = 0;
  bool canHideThings = false;
  bool canBeHidden = true;
  std::vector<ArtCell> addOccupy, removeOccupy;

  ArtCell foundationCenter() const;

  static ObjectArt read(data::ObjectType type, const data::IniSection& section);
};

class ObjectArtCollection {
 public:
  ObjectArtCollection(const data::Rules& rules, const data::IniFile& art);

  bool hasObject(std::string_view name, data::ObjectType type) const;
  // Throws std::invalid_argument "Must specify an art name for type <type>"
  // for an empty name.
  const ObjectArt& getObject(std::string_view name, data::ObjectType type);

 private:
  using Key = std::pair<int, std::string>;
  std::map<Key, std::unique_ptr<ObjectArt>> records_;
  std::map<Key, std::unique_ptr<ObjectArt>> madeOnDemand_;
};

}  // namespace kestrum::sim
