// map passability: where a mover can go on a map as the game starts it.
//
//   map passability FOLDER NAME SPEEDTYPE [--infantry] [--profile P]
//
// The map is loaded as a match would load it (the match rules, the map's own
// objects, no players' units) and its passability graphs are built; then one
// line per cell in storage order: RX RY SPEED ISLAND, SPEED being the land
// speed multiplier for the mover on the ground (0: impassable) and ISLAND the
// region id of the cell's ground node in the mover's graph (0: no node, and
// always 0 for Winged, which has no graph).
#include <cctype>
#include <iostream>
#include <string>

#include "base/js_number.h"
#include "commands.h"
#include "data/content/match_preparation.h"
#include "data/content/mounted_content.h"
#include "data/rules/rules_enums.h"
#include "game-mount/game_mount.h"
#include "sim/game/game.h"
#include "sim/game/game_factory.h"
#include "sim/map/game_map.h"
#include "sim/map/terrain.h"

namespace kestrum::tools {
namespace {

constexpr std::string_view kValueOptions[] = {"--profile", "--engine-res"};
constexpr std::string_view kFlagOptions[] = {"--infantry"};

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A speed type by name (any case) or number.
data::SpeedType speedTypeFromArgument(const std::string& word) {
  for (const auto& member : data::kSpeedTypeMembers)
    if (lowered(member.name) == lowered(word) || std::to_string(int(member.value)) == word)
      return data::SpeedType(member.value);
  throw UsageError("Unknown speed type \"" + word +
                   "\" (Foot, Track, Wheel, Hover, Float, FloatBeach, Amphibious, Winged or 0-7)");
}

int runMapPassability(const std::vector<std::string>& words) {
  Arguments args(words, kValueOptions, kFlagOptions);
  args.expectCount(3, 3);
  const data::SpeedType speed = speedTypeFromArgument(args.positional()[2]);
  const bool infantry = args.flag("--infantry");
  const data::ContentProfile& profile = profileFromOption(args.option("--profile"));
  data::MountedContent content;
  mountGameFolder(content, args.positional()[0], profile, args.option("--engine-res"));
  const data::PreparedMatch match = data::prepareMatch(content, args.positional()[1]);
  sim::GameOptions options = sim::lobbyDefaults(*match.content, *match.content->map, match.mapName);
  auto game = sim::createGame(match.content, options, "0", 0);
  game->init(nullptr);

  sim::Terrain& terrain = game->map().terrain();
  const sim::PassabilityGraph* graph =
      sim::Terrain::hasGraphFor(speed) ? &terrain.getPassabilityGraph(speed, infantry) : nullptr;
  std::string out;
  for (const sim::Tile* tile : game->map().tiles().getAll()) {
    const double multiplier = terrain.getPassableSpeed(*tile, speed, infantry, false);
    const int island = graph ? graph->getIsland({tile->index, sim::NodeLayer::Ground}) : 0;
    out += std::to_string(tile->rx) + ' ' + std::to_string(tile->ry) + ' ' + numberToString(multiplier) + ' ' +
           std::to_string(island) + '\n';
  }
  std::cout << out;
  return 0;
}

const CommandRegistration mapPassability{
    {"map passability", "map passability FOLDER NAME SPEEDTYPE [--infantry] [--profile P]",
     "one line per cell in storage order: RX RY SPEED ISLAND, on the map as loaded with its own objects",
     runMapPassability,
     "  SPEEDTYPE   Foot, Track, Wheel, Hover, Float, FloatBeach, Amphibious or Winged (any case), or 0-7\n"
     "  --infantry  the infantry graph of the speed type (trees that fill only part of a cell and\n"
     "              the passable rows of buildings differ for infantry)\n"
     "  SPEED       the land speed multiplier on the cell's ground for the mover (0: impassable)\n"
     "  ISLAND      the region of the cell's ground node (0: no node; always 0 for Winged)\n"
     "  --profile P       the content profile: ra2 (the default), yr or mental-omega\n"
     "  --engine-res DIR  read the engine's own files from DIR instead of the built-in copy\n"}};

}  // namespace
}  // namespace kestrum::tools
