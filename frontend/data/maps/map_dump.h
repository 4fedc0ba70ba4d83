#pragma once
// Text forms of a parsed map for the inspector and the golden tests. Both
// builds must write the same bytes for the same map, so numbers go through
// the JSON writer (JavaScript's number texts).
//
// - mapInfoJson: one compact JSON object with size, localSize, theater,
//   tileCount, maxTileNum, waypoints (number -> [rx, ry]), startingLocations,
//   overlayCount, maxOverlayId, the object counts, tags, triggers, digest,
//   title and maxSlots.
// - mapTilesText: one line per tile in storage order "DX DY RX RY Z TILENUM SUBTILE".
// - mapOverlaysText: one line per overlay in reading order "RX RY ID VALUE".
#include <string>

#include "data/maps/map_file.h"

namespace kestrum::data {

struct MapInfoExtras {
  std::string digest;
  std::string title;
  int maxSlots = 0;
};

std::string mapInfoJson(const MapFile& map, const MapInfoExtras& extras);
std::string mapTilesText(const MapFile& map);
std::string mapOverlaysText(const MapFile& map);

}  // namespace kestrum::data
