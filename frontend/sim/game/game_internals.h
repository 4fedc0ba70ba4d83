#pragma once
// The parts of a Game that only its factory and init touch.
#include <utility>
#include <vector>

#include "sim/game/game.h"

namespace kestrum::sim {

struct GameInternals {
  static std::vector<LobbyTeamEntry>& lobbyTeams(Game& game) { return game.lobbyTeams_; }
  static std::vector<std::pair<Player*, double>>& campaignCredits(Game& game) { return game.campaignCredits_; }
  // The object factory, art collection and selections of a new game.
  static void createParts(Game& game);
  // The number of players the match started with (humans plus AI), which
  // decides whether the last one standing ends it.
  static void setStartingPlayerCount(Game& game, bool campaign);
};

}  // namespace kestrum::sim
