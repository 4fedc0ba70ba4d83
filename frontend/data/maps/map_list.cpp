/*
 * Builds the list of multiplayer maps from two kinds of source: packages that describe maps in INI
 * sections, and loose map files whose own sections are read. populateMapList drives it: configured
 * packages first, then packages named after mounted archives, then the real file system's index.
 * All of them end in MapList::add, where a later manifest replaces an earlier one with the same
 * file name, so the order of these steps decides which description wins. Mode filters are
 * lower-cased on both sides before they are matched to mode ids.
 */
#include "data/maps/map_list.h"

#include <algorithm>

#include "base/game_path.h"
#include "base/log.h"
#include "base/text/ascii_case.h"
#include "data/ini/game_modes.h"
#include "data/ini/ini_file.h"
#include "data/ini/ini_text.h"
#include "data/maps/map_triggers.h"
#include "data/vfs/content_profile.h"
#include "data/vfs/virtual_file_system.h"

namespace kestrum::data {
namespace {

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && mapNamesEqual(text.substr(0, prefix.size()), prefix);
}

// The lines of one section, from its header to the next line starting with "[".
std::optional<std::string_view> cutSection(std::string_view text, std::string_view header) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    // Only the start of the line is compared, so text after the closing bracket does not matter,
    // but an indented header is not found. The first matching section wins.
    if (startsWithIgnoreCase(line, header)) {
      std::size_t stop = end;
      // `stop` sits on a line's newline and `next` on the line after it. With
      // "[Basic]\nName=A\n[Map]", `stop` moves from 7 to 14, sees "[" at 15 and ends there, so the
      // cut is the first 15 characters, newline included.
      while (stop < text.size()) {
        const std::size_t next = stop + 1;
        if (next < text.size() && text[next] == '[') break;
        stop = text.find('\n', next);
        if (stop == std::string_view::npos) stop = text.size();
      }
      return text.substr(pos, std::min(stop + 1, text.size()) - pos);
    }
    pos = end + 1;
  }
  return std::nullopt;
}

// Drops the folders and the last extension only: "maps/arena.v2.map" gives "arena.v2".
std::string stem(std::string_view fileName) {
  const std::size_t slash = fileName.find_last_of('/');
  std::string_view leaf = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  const std::size_t dot = leaf.find_last_of('.');
  return std::string(dot == std::string_view::npos ? leaf : leaf.substr(0, dot));
}

// `filters` must already be lower case, as lowerList leaves them. The ids come out in the order of
// `modes`, not of the filters, and a filter that no mode uses is dropped silently.
std::vector<int> modesFor(const std::vector<std::string>& filters, const GameModes& modes) {
  std::vector<int> ids;
  for (const auto& mode : modes.getAll()) {
    const std::string filter = asciiLower(mode.mapFilter);
    if (std::find(filters.begin(), filters.end(), filter) != filters.end()) ids.push_back(mode.id);
  }
  return ids;
}

std::vector<std::string> lowerList(const IniList& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(asciiLower(ini_text::trim(item, IniTextEncoding::Latin1)));
  return out;
}

// True for "GUI:Arena"; false for "Big Map: North", where a space comes before the colon, and for
// text that starts with a colon.
bool isKeyPrefixed(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  return std::all_of(text.begin(), text.begin() + std::ptrdiff_t(colon), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

bool isCountDigit(std::u32string_view s, std::size_t i) { return i < s.size() && s[i] >= U'0' && s[i] <= U'9'; }

// "(N)", "(N-M)" with one or two digits per number, in ASCII or full-width brackets.
bool isBracketedCount(std::string_view text) {
  auto strip = [](std::string_view t, std::string_view open,
                  std::string_view close) -> std::optional<std::string_view> {
    if (t.size() < open.size() + close.size() || t.substr(0, open.size()) != open ||
        t.substr(t.size() - close.size()) != close)
      return std::nullopt;
    return t.substr(open.size(), t.size() - open.size() - close.size());
  };
  // The full-width brackets take three UTF-8 bytes each, which is why strip compares strings and
  // not single characters.
  auto inner = strip(text, "(", ")");
  if (!inner) inner = strip(text, "\xEF\xBC\x88", "\xEF\xBC\x89");
  if (!inner) return false;
  auto digits = [](std::string_view d) {
    return !d.empty() && d.size() <= 2 && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::size_t dash = inner->find('-');
  if (dash == std::string_view::npos) return digits(*inner);
  return digits(inner->substr(0, dash)) && digits(inner->substr(dash + 1));
}

// Looks only at the two ends of the title, so "Arena (2-4)" and "(4) Arena" match but "Arena (4)
// North" does not. Lengths are in bytes: "(4)" is the shortest form at 3, and full-width brackets
// around "NN-NN" take 11.
bool hasBracketedCount(std::string_view title) {
  for (std::size_t len = 3; len <= 13 && len <= title.size(); ++len)
    if (isBracketedCount(title.substr(0, len)) || isBracketedCount(title.substr(title.size() - len))) return true;
  return false;
}

}  // namespace

std::string mapDescriptionKey(std::string_view description) {
  if (isKeyPrefixed(description)) return std::string(description);
  return "NOSTR:" + std::string(description);
}

MapManifest readMapManifest(std::string_view fileName, std::string_view text, const GameModes& modes) {
  // Only the two sections the manifest needs are cut out and parsed, which spares the INI parser
  // the large packed terrain data of every map found.
  const auto basicText = cutSection(text, "[Basic]");
  if (!basicText) throw MapListError("Map \"" + std::string(fileName) + "\" is missing the [Basic] section content");
  std::string cut(*basicText);
  // The added newline keeps the second header at the start of a line even when the first cut ends
  // without one, as it does at the end of the text.
  if (const auto waypoints = cutSection(text, "[Waypoints]")) cut += "\n" + std::string(*waypoints);
  const IniFile ini = IniFile::fromText(cut);
  const IniSection* basic = ini.getSection("Basic");
  if (!basic) throw MapListError("Map \"" + std::string(fileName) + "\" is missing the [Basic] section after parsing");
  MapManifest manifest;
  manifest.fileName = normalizeGamePath(fileName);
  std::string name = basic->getString("Name");
  if (name.empty()) name = stem(fileName);
  manifest.uiName = "NOSTR:" + name;
  if (const IniSection* waypoints = ini.getSection("Waypoints")) {
    for (const auto& entry : waypoints->entries()) {
      const auto n = ini_text::parseNumber(entry.key, IniTextEncoding::Latin1);
      // Each waypoint numbered 0 to 7 counts as one player slot. The range test comes before the
      // int cast, so the cast cannot overflow, and the last comparison rejects fractions such as
      // 1.5.
      if (n && *n >= 0 && *n < 8 && *n == double(int(*n))) ++manifest.maxSlots;
    }
  }
  manifest.official = basic->getBool("Official");
  manifest.gameModes = modesFor(lowerList(basic->getArray("GameMode", std::nullopt, {"standard"})), modes);
  return manifest;
}

// One listed map without its section throws and rejects the whole package, so callers never merge
// half of one. Collecting into a MapList leaves one manifest per file name, the last one listed.
std::vector<MapManifest> readMissionPackage(const IniFile& package, const GameModes& modes) {
  const IniSection* list = package.getSection("MultiMaps");
  if (!list) throw MapListError("Invalid map list. Missing [MultiMaps] section.");
  MapList maps;
  for (const auto& entry : list->entries()) {
    const std::string name = splitMapValue(entry.value)[0];
    const IniSection* section = package.getSection(name);
    if (!section) throw MapListError("Invalid map list. Missing [" + name + "] section.");
    MapManifest manifest;
    // Without a File entry the name follows from the section: "ARENA" becomes "arena.map".
    manifest.fileName = normalizeGamePath(section->getString("File", asciiLower(name) + ".map"));
    manifest.uiName = mapDescriptionKey(section->getString("Description"));
    manifest.maxSlots = int(section->getNumber("MaxPlayers"));
    manifest.official = true;
    const std::string_view key = section->has("GameModes") ? "GameModes" : "GameMode";
    manifest.gameModes = modesFor(lowerList(section->getArray(key)), modes);
    maps.add(std::move(manifest));
  }
  return maps.getAll();
}

// A title that already shows a count is kept as it is. Otherwise "Arena" with 4 slots becomes
// "Arena (2-4)", and 2 or fewer slots give "Arena (2)".
std::string displayTitleWithSlots(std::string_view title, int maxSlots) {
  if (hasBracketedCount(title)) return std::string(title);
  return std::string(title) + (maxSlots <= 2 ? " (2)" : " (2-" + std::to_string(maxSlots) + ")");
}

// The pointer refers into the list's own storage, so a later add or merge can invalidate it.
const MapManifest* MapList::find(std::string_view fileName) const {
  for (const auto& m : maps_)
    if (mapNamesEqual(m.fileName, fileName)) return &m;
  return nullptr;
}

// A replaced map moves to the end of the list and does not keep its old position.
void MapList::add(MapManifest manifest) {
  std::erase_if(maps_, [&](const MapManifest& m) { return mapNamesEqual(m.fileName, manifest.fileName); });
  maps_.push_back(std::move(manifest));
}

void MapList::merge(const std::vector<MapManifest>& manifests) {
  for (const auto& m : manifests) add(m);
}

namespace {

// False means only that the package was not found; a malformed one throws MapListError before
// `list` or `stats` is touched. Mounted files are tried before loose ones.
bool addPackage(VirtualFileSystem& vfs, std::string_view name, const GameModes& modes, MapList& list,
                MapDiscoveryStats& stats) {
  auto file = vfs.tryOpenFile(name);
  if (!file && vfs.looseFileExists(name)) file = vfs.openFileWithRfs(name);
  if (!file) return false;
  const auto maps = readMissionPackage(IniFile::fromVirtualFile(*file), modes);
  stats.reusedCatalogEntries += maps.size();
  list.merge(maps);
  return true;
}

std::vector<std::string> configuredLists(VirtualFileSystem& vfs, const ContentProfile& profile, EngineType engine) {
  std::vector<std::string> names = {profile.resolveCanonicalFile(
      "missions.pkt", [&](std::string_view n) { return vfs.fileExists(n) || vfs.looseFileExists(n); })};
  (void)engine;
  for (const auto& n : profile.multiplayerMapListFiles) names.push_back(n);
  return names;
}

// Requiring "/" right after the root makes "maps/solo" cover "maps/solo/a.map" but not
// "maps/solo2/a.map". Roots must therefore be given without a trailing slash.
bool underRoot(std::string_view path, const std::vector<std::string>& roots) {
  for (const auto& root : roots)
    if (path.size() > root.size() && path[root.size()] == '/' && mapNamesEqual(path.substr(0, root.size()), root))
      return true;
  return false;
}

bool hasExtension(std::string_view path, std::string_view ext) {
  return path.size() > ext.size() && mapNamesEqual(path.substr(path.size() - ext.size()), ext);
}

}  // namespace

MapList populateMapList(VirtualFileSystem& vfs, const ContentProfile& profile, EngineType engine,
                        const GameModes& modes, MapDiscoveryStats* statsOut) {
  MapList list;
  MapDiscoveryStats stats;
  // The configured lists; when none of the profile's own list files is
  // among them, the deferred archives may hold them: mount those and read
  // the lists again.
  std::vector<std::string> missing;
  auto loadConfigured = [&] {
    bool ownLoaded = false;
    missing.clear();
    for (const auto& name : configuredLists(vfs, profile, engine)) {
      if (addPackage(vfs, name, modes, list, stats)) {
        // Only the profile's own list files count as success, so finding nothing but the missions
        // package still leads to the second attempt.
        ownLoaded |= std::find(profile.multiplayerMapListFiles.begin(), profile.multiplayerMapListFiles.end(), name) !=
                     profile.multiplayerMapListFiles.end();
      } else {
        missing.push_back(name);
      }
    }
    return ownLoaded;
  };
  if (!loadConfigured()) {
    vfs.loadDeferredExtraMixFiles(engine, profile);
    // The second pass reads every configured list again, so the first pass's maps and counts are
    // dropped; otherwise the catalog entries would be counted twice.
    list = MapList{};
    stats = MapDiscoveryStats{};
    loadConfigured();
    vfs.loadDeferredMapArchives(engine);
  }
  for (const auto& name : missing) logWarning("Map list file \"" + name + "\" not found, skipping");
  for (const auto& archive : vfs.listArchives()) {
    const std::size_t dot = archive.find_last_of('.');
    if (dot == std::string::npos) continue;
    // An archive "arena.mix" is paired with "arena.pkt". Most archives need no such package, so a
    // false result is ignored here, and a malformed one costs only its own maps.
    const std::string package = archive.substr(0, dot) + ".pkt";
    try {
      addPackage(vfs, package, modes, list, stats);
    } catch (const MapListError& e) {
      logWarning(e.what());
    }
  }
  std::vector<MapManifest> found;
  if (const RfsEntryIndex* index = vfs.rfsIndex()) {
    for (const RfsIndexedEntry* entry : index->entries()) {
      const std::string& path = entry->effectivePath;
      const bool package = hasExtension(path, ".pkt");
      if (!package && !hasExtension(path, ".map") && !hasExtension(path, ".mpr")) continue;
      // Excluded roots are tested before anything is opened, and they apply to loose packages as
      // well as maps.
      if (underRoot(path, profile.nonMultiplayerMapRoots)) {
        ++stats.excludedFiles;
        continue;
      }
      try {
        if (package) {
          // Maps this package adds are seen by the contains check for later index entries, which
          // then need no parsing.
          addPackage(vfs, path, modes, list, stats);
        } else if (!list.contains(path)) {
          const auto file = vfs.openFileWithRfs(path);
          const auto bytes = file.getBytes();
          found.push_back(readMapManifest(path, std::string(bytes.begin(), bytes.end()), modes));
          ++stats.parsedMaps;
        }
      } catch (const std::exception&) {
        logWarning("Couldn't read file \"" + path + "\" from RFS");
      }
    }
  }
  // Sorting by file name makes the order of the parsed maps independent of the index order. They
  // are merged last and so follow the catalogued maps.
  std::stable_sort(found.begin(), found.end(),
                   [](const MapManifest& a, const MapManifest& b) { return a.fileName < b.fileName; });
  list.merge(found);
  logInfo("[Engine] Map discovery reused " + std::to_string(stats.reusedCatalogEntries) + " catalog entries, parsed " +
          std::to_string(stats.parsedMaps) + " uncatalogued maps, and excluded " + std::to_string(stats.excludedFiles) +
          " non-multiplayer files.");
  if (statsOut) *statsOut = stats;
  return list;
}

}  // namespace kestrum::data
