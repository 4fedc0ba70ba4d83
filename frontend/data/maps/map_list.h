#pragma once
// The multiplayer map list: one MapManifest per map, from mission packages
// ([MultiMaps] and a section per map) and from map files found by discovery.
//
// Model:
// - fileName is the normalised game path; entries are unique by file name
//   ignoring case (a later entry replaces an earlier one).
// - uiName is a string key; a plain title gets the "NOSTR:" prefix.
// - gameModes holds the ids of the game modes whose map filter the map allows.
// - Reading a title from a map file cuts [Basic] (and [Waypoints], for the
//   slot count) out of the text instead of parsing the whole map.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::data {

class IniFile;
class GameModes;
class VirtualFileSystem;
struct ContentProfile;
enum class EngineType;

class MapListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct MapManifest {
  std::string fileName;
  std::string uiName;
  int maxSlots = 0;
  bool official = false;
  std::vector<int> gameModes;
};

// The manifest of one map file from its text. MapListError "Map "<file>" is
// missing the [Basic] section content" when the text has no [Basic] header,
// "... is missing the [Basic] section after parsing" when the cut text does
// not parse into one.
MapManifest readMapManifest(std::string_view fileName, std::string_view text, const GameModes& modes);

// The maps of a mission package, all official. MapListError "Invalid map
// list. Missing [MultiMaps] section." or "Invalid map list. Missing [<name>]
// section.".
std::vector<MapManifest> readMissionPackage(const IniFile& package, const GameModes& modes);

// The title followed by " (2)" or " (2-<maxSlots>)", unless it already
// starts or ends with a bracketed count ("(4)", "(2-6)", also in full-width
// brackets).
std::string displayTitleWithSlots(std::string_view title, int maxSlots);

// A description as a string key: "NOSTR:" before text that is not one.
std::string mapDescriptionKey(std::string_view description);

class MapList {
 public:
  const std::vector<MapManifest>& getAll() const { return maps_; }
  const MapManifest* find(std::string_view fileName) const;
  bool contains(std::string_view fileName) const { return find(fileName) != nullptr; }
  // Adds or replaces (by file name, ignoring case) at the end.
  void add(MapManifest manifest);
  void merge(const std::vector<MapManifest>& manifests);

 private:
  std::vector<MapManifest> maps_;
};

struct MapDiscoveryStats {
  std::size_t reusedCatalogEntries = 0;
  std::size_t parsedMaps = 0;
  std::size_t excludedFiles = 0;
};

// The whole discovery over a mounted file system: the configured lists (the
// mission package and the profile's list files), packages next to mounted
// archives, then loose packages and map files of the real file system
// outside the profile's non-multiplayer roots. Logs its summary.
MapList populateMapList(VirtualFileSystem& vfs, const ContentProfile& profile, EngineType engine,
                        const GameModes& modes, MapDiscoveryStats* stats = nullptr);

}  // namespace kestrum::data
