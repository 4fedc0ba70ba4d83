/*
 * Readies the mounted content for a match, then reads the named map, loads its theater and joins
 * them into one PreparedMatch.
 */
#include "data/content/match_preparation.h"

#include "data/content/mounted_content.h"
#include "data/ini/game_modes.h"
#include "data/maps/map_digest.h"
#include "data/maps/map_file_loader.h"
#include "data/maps/map_list.h"

namespace kestrum::data {

PreparedMatch prepareMatch(MountedContent& content, std::string_view mapName) {
  content.prepareMatchContent();
  // prepareMatchContent builds the rules only if a loader is installed; without one they are
  // loaded here.
  if (!content.hasMatchContent()) content.loadRules();
  LoadedMap loaded = content.loadMap(mapName);
  content.loadTheater(loaded.map.theaterType);

  PreparedMatch out;
  out.mapName = loaded.name;
  out.mapDigest = MapDigest::compute(loaded.bytes);
  out.mapSizeBytes = loaded.bytes.size();
  try {
    const std::string_view text(reinterpret_cast<const char*>(loaded.bytes.data()), loaded.bytes.size());
    const MapManifest manifest = readMapManifest(loaded.name, text, GameModes{});
    out.mapTitle = manifest.uiName;
    out.maxSlots = manifest.maxSlots;
  } catch (const MapListError&) {
    // A map without [Basic] still plays; it only lacks a title.
  }
  // Comes last because loaded.map is moved away, and after loadTheater so that the content
  // includes the map's theater.
  out.content = withMap(*content.getMatchContent(), std::make_shared<const MapFile>(std::move(loaded.map)));
  return out;
}

}  // namespace kestrum::data
