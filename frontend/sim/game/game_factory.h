#pragma once
// The game factory: a Game from the match's content, its options, the game id
// and the start timestamp. What a skirmish, a LAN match, a replay check, the
// headless runner and the page's door all call.
//
// createGame, in order:
// 1. The match rules: a copy of the content's rules, then the game mode's
//    rules override, then each mixin of the selected options, then the map's
//    own sections; the art with the map's art overrides; the rules model with
//    the map's special flags. Outside the campaign the options are clamped to
//    the multiplayer dialog settings of the match rules:
//    credits = floor(clamp(credits, MinMoney, MaxMoney)), game speed =
//    floor(clamp(speed, 0, 6)), unit count = floor(clamp(count, MinUnitCount,
//    MaxUnitCount)); a bound the rules leave unset does not apply.
// 2. The map model, with a generator of its own seeded from (id, timestamp).
// 3. The Game (whose own generator is seeded the same way), the campaign
//    fields, the world traits in slot order.
// 4. The players: in the campaign one per house of the map (the house under
//    player control is human); otherwise the lobby's random choices are drawn
//    (lobby_choices.h, a third generator seeded the same way), then one player
//    per human entry, then per AI entry ("@@AI<slot + 1>@@"), empty slots
//    skipped; country -3 makes an observer. Then the neutral player
//    "@@NEUTRAL@@", last. The fixed-alliance flag comes from the map.
//
// Set-up errors (std::runtime_error unless said otherwise), which abort the
// loading of the match:
//   "Random country should have been resolved by now" (and "color", "start
//   location"), "Unknown multiplayer country index "<i>"", "Out of available
//   colors to choose from", std::out_of_range "Map has fewer starting
//   locations than players", data::GameModeError "No game mode found with id
//   <id>", and "The match content has no map" / "... no theater".
#include <memory>
#include <string>

#include "sim/game/game.h"
#include "sim/game/game_options.h"

namespace kestrum::data {
struct MatchContent;
class MapFile;
}  // namespace kestrum::data

namespace kestrum::sim {

struct GameCreateOptions {
  bool campaign = false;
  // Single-player matches have no stalemate detection.
  bool singlePlayer = true;
};

// The content must carry the match's map and its theater (data::withMap,
// MountedContent::loadTheater).
std::unique_ptr<Game> createGame(std::shared_ptr<const data::MatchContent> content, GameOptions options, std::string id,
                                 double timestamp, GameCreateOptions create = {});

// The lobby's defaults for a map: the game mode's dialog settings over those
// of the content's rules (credits, unit count, speed, crates, short game,
// superweapons, MCV repacks, bridges, multi-engineer), the map's name, title,
// digest and start-position count. No players.
GameOptions lobbyDefaults(const data::MatchContent& content, const data::MapFile& map, std::string mapName,
                          double gameMode = 1);

// The player a local screen plays: the first human non-observer, else the
// first human, else nullptr (a match of bots only).
Player* defaultLocalPlayer(Game& game);

}  // namespace kestrum::sim
