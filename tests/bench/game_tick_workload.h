#pragma once
// The match the tick benchmarks run: the generated four-player map with one
// human and three AI players on fixed countries and start positions, their
// starting units (the lobby's unit count), started; optionally with `extra`
// more tanks spawned round-robin for the four players on the playable cells
// in storage order.
#include <memory>
#include <string>

#include "data/content/match_preparation.h"
#include "data/content/mounted_content.h"
#include "data/rules/rules.h"
#include "engine/generated_game_support.h"
#include "sim/game/game.h"
#include "sim/game/game_factory.h"
#include "sim/map/game_map.h"
#include "sim/objects/techno.h"

namespace kestrum::bench {

inline data::MountedContent& benchContent() { return test::mountedGeneratedGame(); }

inline std::unique_ptr<sim::Game> makeTickBenchGame(int extra) {
  const auto match = data::prepareMatch(benchContent(), "kcross.mpr");
  sim::GameOptions options = sim::lobbyDefaults(*match.content, *match.content->map, match.mapName);
  sim::HumanPlayerOptions human;
  human.name = "Player";
  human.countryId = 0, human.colorId = 0, human.startPos = 0;
  options.humanPlayers = {human};
  for (int i = 1; i < 4; ++i) {
    sim::AiPlayerOptions ai;
    ai.countryId = i, ai.colorId = i, ai.startPos = i;
    options.aiPlayers.push_back(ai);
  }
  auto game = sim::createGame(match.content, options, "0", 1000);
  game->init(sim::defaultLocalPlayer(*game));
  game->start();

  const auto& tank = game->rules().getObject("KTANK", data::ObjectType::Vehicle);
  const auto& tiles = game->map().tiles().getAll();
  std::size_t at = 0;
  for (int i = 0; i < extra; ++i) {
    while (!game->map().isWithinBounds(*tiles[at % tiles.size()])) ++at;
    sim::Player& owner = game->getPlayer(i % 4);
    auto& unit = game->createUnitForPlayer(static_cast<const data::TechnoRules&>(tank), owner);
    game->spawnObject(unit, *tiles[at++ % tiles.size()]);
  }
  return game;
}

}  // namespace kestrum::bench
