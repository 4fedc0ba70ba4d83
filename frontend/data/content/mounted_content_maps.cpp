// MountedContent: the map list and map loading.
#include "base/file_errors.h"
#include "data/content/mounted_content.h"
#include "data/ini/game_modes.h"
#include "data/maps/map_file_loader.h"
#include "data/maps/map_list.h"

namespace kestrum::data {

const MapList& MountedContent::getMapList() {
  if (!mapList_) {
    // Holding the shared pointer keeps the modes alive while populateMapList reads them.
    const auto modes = getMpModes();
    mapList_ = std::make_unique<MapList>(populateMapList(vfs(), getActiveProfile(), engine_, *modes));
  }
  return *mapList_;
}

std::vector<MapManifest> MountedContent::loadMapList(std::string_view fileName) {
  // Called for its effect: it makes sure mapList_ exists before the merge below dereferences it.
  getMapList();
  auto file = vfs().tryOpenFile(fileName);
  // Loose files are only a fallback for a name the normal lookup does not open.
  if (!file && vfs().looseFileExists(fileName)) file = vfs().openFileWithRfs(fileName);
  if (!file) throw FileNotFoundError("Map list file \"" + std::string(fileName) + "\" not found");
  auto maps = readMissionPackage(IniFile::fromVirtualFile(*file), *getMpModes());
  mapList_->merge(maps);
  return maps;
}

// Does not consult the map list, so a map can be loaded without being listed.
LoadedMap MountedContent::loadMap(std::string_view name) { return MapFileLoader(vfs(), engine_).load(name); }

}  // namespace kestrum::data
