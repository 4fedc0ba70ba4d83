#pragma once
// The match options as a replay header carries them (JSON), so that playback
// and resume rebuild the match from the file alone.
//
// Every member of GameOptions is written, in declaration order; human
// players as { name, countryId, colorId, startPos, teamId }, AI slots as
// null (empty) or { difficulty, countryId, colorId, startPos, teamId }.
// Reading is strict: a member that is missing or of the wrong kind throws
// std::invalid_argument "Invalid game options: ${member}".
#include <string>
#include <string_view>

#include "sim/game/game_options.h"

namespace kestrum::sim::replays {

std::string gameOptionsToJson(const GameOptions& options);
GameOptions gameOptionsFromJson(std::string_view json);

}  // namespace kestrum::sim::replays
