#pragma once
// MapFileLoader: opens a map by name through the mounted file system. The
// deferred map archives are mounted first; a loose file of the real file
// system wins over an archived one of the same name.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/maps/map_file.h"

namespace kestrum::data {

class VirtualFileSystem;
enum class EngineType;

struct LoadedMap {
  std::string name;
  std::vector<std::uint8_t> bytes;  // the file as read (MapDigest::compute takes these)
  MapFile map;
};

class MapFileLoader {
 public:
  MapFileLoader(VirtualFileSystem& vfs, EngineType engine) : vfs_(vfs), engine_(engine) {}

  // FileNotFoundError "Map "<name>" not found in imported game resources";
  // MapFormatError for a map that does not parse.
  LoadedMap load(std::string_view name);

 private:
  VirtualFileSystem& vfs_;
  EngineType engine_;
};

}  // namespace kestrum::data
