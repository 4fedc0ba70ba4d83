#pragma once
// Preparing one match from a mounted game: the content every match reads (the
// deferred archives, the rules, art and AI), the map by name, and the map's
// theater, joined into the MatchContent the game factory takes.
//
// The page's match session and the headless runner both start here, so that
// a match on the same folder, map and options is the same match in either.
// The mounted content keeps whatever this loads (the theater stays active).
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "data/match/match_content.h"

namespace kestrum::data {

class MountedContent;

struct PreparedMatch {
  std::shared_ptr<const MatchContent> content;  // with the map and its theater
  std::string mapName;                          // as the file system names it
  std::string mapDigest;                        // MapDigest of the file as read
  std::string mapTitle;                         // the map's [Basic] Name, or "" without one
  int maxSlots = 0;                             // start positions of the map ([Basic] and waypoints)
  std::size_t mapSizeBytes = 0;                 // the file's size
};

// FileNotFoundError "Map "<name>" not found in imported game resources",
// MapFormatError for a map that does not parse, and the rules' and theater's
// own errors.
PreparedMatch prepareMatch(MountedContent& content, std::string_view mapName);

}  // namespace kestrum::data
