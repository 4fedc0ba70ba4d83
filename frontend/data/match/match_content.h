#pragma once
// MatchContent: what one match reads from the mounted game, fixed when the
// rules were loaded (MountedContent::loadRules).
//
// Every part is immutable and shared. Loading the rules again, re-mounting or
// switching the profile builds new objects and never changes these, so a
// match, a replay check or a worker keeps exactly the content it started
// with for as long as it holds this, whatever its MountedContent does next.
// The theater is the one loaded last (MountedContent::loadTheater), or none;
// the map joins when the match set-up has loaded and checked it (withMap).
//
// It names no file system and no facade, so the simulation may take it.
#include <cstdint>
#include <memory>
#include <string>

#include "base/containers/ordered_map.h"

namespace kestrum::data {

class IniFile;
class GameModes;
class MapFile;
struct ContentProfile;
namespace theaters {
class Theater;
}
enum class EngineType;  // data/vfs/content_profile.h

struct MatchContent {
  EngineType engine{};                      // the engine the rules were loaded for
  const ContentProfile* profile = nullptr;  // never null; profiles live for the program
  std::shared_ptr<const IniFile> rules;     // base rules, the profile's, then the engine's own patches
  std::shared_ptr<const IniFile> art;
  std::shared_ptr<const IniFile> ai;
  std::shared_ptr<const GameModes> mpModes;
  std::shared_ptr<const theaters::Theater> theater;  // null until a theater is loaded
  std::uint32_t contentHash = 0;                     // getModHash of the content these were loaded from
  std::shared_ptr<const MapFile> map;                // null until a match set-up adds its map
  // The rules files a match merges over `rules`: every game mode's rules
  // override and every option mixin that exists, by lower-cased file name.
  OrderedMap<std::string, std::shared_ptr<const IniFile>> matchRulesFiles;
};

// The same content with the match's map (the original is not changed).
inline std::shared_ptr<const MatchContent> withMap(const MatchContent& content, std::shared_ptr<const MapFile> map) {
  auto copy = std::make_shared<MatchContent>(content);
  copy->map = std::move(map);
  return copy;
}

}  // namespace kestrum::data
