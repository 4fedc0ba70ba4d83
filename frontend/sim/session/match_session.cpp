/*
 * Builds a match and gives it two ways to advance. In one, pushAction fills a queue for the turn
 * manager, which doGameTurn, runFrame and runBackground drive; in the other, runTick applies the
 * given actions at once and bypasses the queue. Both work on the same turn game, and the snapshot
 * stays as it was until refreshSnapshot is called.
 */
#include "sim/session/match_session.h"

#include <stdexcept>

#include "data/maps/map_file.h"
#include "sim/game/game.h"
#include "sim/game/game_factory.h"
#include "sim/turns/game_turns.h"

namespace kestrum::sim {

MatchSession::MatchSession(const MatchSetup& setup) {
  game_ = createGame(setup.content, setup.options, setup.gameId, setup.timestamp);
  localPlayer_ = defaultLocalPlayer(*game_);
  actions_ = turns::makeActionFactory(localPlayer_ ? std::optional(localPlayer_->name()) : std::nullopt);
  // Listening from before init: the map's objects and the starting units
  // reach the page as spawn events like any later object.
  events_ = std::make_unique<EventBuffer>(*game_);
  game_->init(localPlayer_);
  game_->start();
  turnGame_ = std::make_unique<turns::GameTurns>(*game_);
  turnManager_ = std::make_unique<turns::TurnManager>(*turnGame_, queue_, actions_);
  turnManager_->init();
}

// The manager goes first because it refers to the turn game. The event buffer goes before the game
// is disposed, so it unsubscribes from a live game and records nothing that disposal raises. The
// remaining members then die in reverse order of declaration, the game last.
MatchSession::~MatchSession() {
  if (turnManager_) turnManager_->dispose();
  events_.reset();
  if (game_) game_->dispose();
}

void MatchSession::pushAction(std::uint8_t actionType, std::span<const std::uint8_t> payload) {
  // A type without a maker is no action at all; a payload that does not fit
  // gives an invalid action, which its turn drops.
  if (auto action = actions_.decode(actionType, payload)) queue_.push(std::move(action));
}

bool MatchSession::doGameTurn(double now) { return turnManager_->doGameTurn(now); }

turns::FrameTicker::FrameResult MatchSession::runFrame(double now, const turns::FrameTicker::TimeSource& readTime) {
  return frames_.onFrame(*turnManager_, now, readTime);
}

turns::FrameTicker::FrameResult MatchSession::runBackground(double now) {
  return frames_.onBackgroundTimer(*turnManager_, now);
}

void MatchSession::runTick(std::span<const PlayerAction> actions) {
  // Once the match has ended the actions are ignored, but update below still runs.
  if (!turnGame_->hasEnded()) {
    for (const auto& wire : actions) {
      auto action = actions_.decode(wire.actionType, wire.payload);
      if (!action || !action->isValid()) continue;
      // decode is given no player, so the number from the wire record has to be set before
      // processing.
      action->player = wire.playerNumber;
      turnGame_->processAction(*action);
    }
  }
  turnGame_->update();
}

std::uint32_t MatchSession::getHash() const { return game_->getHash(); }

WorldSnapshot& MatchSession::refreshSnapshot() {
  snapshot_.refresh(*game_);
  return snapshot_;
}

GameOptions skirmishOptions(const data::MatchContent& content, const MatchMap& map,
                            std::vector<HumanPlayerOptions> humans, std::vector<AiPlayerOptions> ais) {
  if (!content.map) throw std::runtime_error("The match content has no map");
  GameOptions options = lobbyDefaults(content, *content.map, map.name);
  options.mapDigest = map.digest;
  options.mapSizeBytes = map.sizeBytes;
  // An empty title or a maxSlots of 0 counts as not given: 0 keeps the lobby default, 4 replaces
  // it.
  if (!map.title.empty()) options.mapTitle = map.title;
  if (map.maxSlots > 0) options.maxSlots = map.maxSlots;
  options.humanPlayers = std::move(humans);
  for (auto& ai : ais) options.aiPlayers.emplace_back(ai);
  return options;
}

}  // namespace kestrum::sim
