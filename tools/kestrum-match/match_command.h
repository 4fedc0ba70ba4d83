#pragma once
// The command line of kestrum-match:
//
//   kestrum-match FOLDER MAP [--profile P] [--player NAME:COUNTRY:COLOR:START]...
//                 [--ai COUNTRY:COLOR:START]... [--game-id ID] [--timestamp MS]
//                 [--ticks N] [--hash-every K] [--actions FILE] [--dump-objects]
//                 [--record OUT]
//   kestrum-match FOLDER --replay FILE [--profile P] [--hash-every K]
//
// COUNTRY, COLOR and START are multiplayer indexes or "random". Without
// --player the match has one human player "Player", without --ai one AI, all
// choices random. Every value is checked here; what only the game can check
// (an index the rules do not have) fails when the match is built, with the
// game's own message.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/game/game_options.h"

namespace kestrum::tools {

struct MatchCommand {
  std::string folder;
  std::string map;
  std::optional<std::string> profile;
  std::vector<sim::HumanPlayerOptions> players;
  std::vector<sim::AiPlayerOptions> ais;
  std::string gameId = "0";
  double timestamp = 0;
  std::uint32_t ticks = 900;  // one minute of game time
  std::uint32_t hashEvery = 1;
  std::optional<std::string> actionsFile;
  bool dumpObjects = false;
  std::optional<std::string> recordFile;  // write the run's replay here
  std::optional<std::string> replayFile;  // play this replay back instead of a new match
  bool help = false;
};

// UsageError with a one-line message for anything it cannot take.
MatchCommand parseMatchCommand(std::span<const std::string> words);

extern const std::string_view kMatchUsage;

}  // namespace kestrum::tools
