/*
 * Writes a parsed map as text that can be compared byte by byte. The JSON form is a fixed sequence
 * of member calls, so reordering them changes the output; digest, title and slot count are
 * supplied by the caller. The two plain forms bypass the JSON writer, because their fields are
 * integers and std::to_string gives those the same text on each platform.
 */
#include "data/maps/map_dump.h"

#include "data/rules/json_writer.h"

namespace kestrum::data {
namespace {

void writeRect(JsonWriter& json, std::string_view name, const MapRect& r) {
  json.member(name, std::vector<int>{r.x, r.y, r.width, r.height});
}

// A double holds whole numbers exactly up to 2^53, far beyond the length of these lists.
void writeCount(JsonWriter& json, std::string_view name, std::size_t count) { json.member(name, double(count)); }

}  // namespace

std::string mapInfoJson(const MapFile& map, const MapInfoExtras& extras) {
  JsonWriter json;
  json.beginObject();
  writeRect(json, "size", map.fullSize);
  writeRect(json, "localSize", map.localSize);
  json.member("theater", mapTheaterName(map.theaterType));
  writeCount(json, "tileCount", map.tiles.size());
  json.member("maxTileNum", map.maxTileNum);
  json.key("waypoints");
  json.beginObject();
  for (const auto& w : map.waypoints) json.member(std::to_string(w.number), std::vector<int>{w.rx, w.ry});
  json.endObject();
  json.key("startingLocations");
  json.beginArray();
  for (const auto& c : map.startingLocations) json.value(std::vector<int>{c.rx, c.ry});
  json.endArray();
  writeCount(json, "overlayCount", map.overlays.size());
  json.member("maxOverlayId", map.maxOverlayId);
  writeCount(json, "structures", map.structures.size());
  writeCount(json, "vehicles", map.vehicles.size());
  writeCount(json, "infantries", map.infantries.size());
  writeCount(json, "aircrafts", map.aircrafts.size());
  writeCount(json, "terrains", map.terrains.size());
  writeCount(json, "smudges", map.smudges.size());
  writeCount(json, "tags", map.tags.size());
  writeCount(json, "triggers", map.triggers.size());
  json.member("digest", extras.digest);
  json.member("title", extras.title);
  json.member("maxSlots", extras.maxSlots);
  json.endObject();
  return json.take();
}

std::string mapTilesText(const MapFile& map) {
  std::string out;
  // Only an estimate of the line length, to save reallocations; longer lines still fit.
  out.reserve(map.tiles.size() * 24);
  for (const auto& t : map.tiles) {
    for (int v : {t.dx, t.dy, t.rx, t.ry, t.z, t.tileNum}) {
      out += std::to_string(v);
      out += ' ';
    }
    // Kept out of the loop so that the line ends without a trailing space, as in "1 1 2 4 0 0 0".
    out += std::to_string(t.subTile);
    out += '\n';
  }
  return out;
}

std::string mapOverlaysText(const MapFile& map) {
  std::string out;
  for (const auto& o : map.overlays)
    out += std::to_string(o.rx) + " " + std::to_string(o.ry) + " " + std::to_string(o.id) + " " +
           std::to_string(o.value) + "\n";
  return out;
}

}  // namespace kestrum::data
