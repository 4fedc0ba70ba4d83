/*
 * Fetches a map's bytes by name and parses a view over them, so the result carries both the raw
 * bytes and the parsed map; only the not-found error is reworded, to name the map.
 */
#include "data/maps/map_file_loader.h"

#include "base/file_errors.h"
#include "data/vfs/virtual_file_system.h"

namespace kestrum::data {

LoadedMap MapFileLoader::load(std::string_view name) {
  vfs_.loadDeferredMapArchives(engine_);
  std::vector<std::uint8_t> bytes;
  try {
    const auto file = vfs_.openFileWithRfs(name);
    const auto view = file.getBytes();
    bytes.assign(view.begin(), view.end());
  } catch (const FileNotFoundError&) {
    throw FileNotFoundError("Map \"" + std::string(name) + "\" not found in imported game resources");
  }
  MapFile map = MapFile::fromString(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return LoadedMap{std::string(name), std::move(bytes), std::move(map)};
}

}  // namespace kestrum::data
