#pragma once
// MatchSession: one match as the page drives it, and as the headless runner
// does. It owns the Game built by the game factory from the prepared content
// and the match options (initialised and started), the local player's action
// queue and the turn that drains it, the snapshot of the world and the buffer
// of its events.
//
// Model and invariants
// - Nothing outside changes the world except through actions: pushAction puts
//   the local player's action, in its wire bytes, on the queue; the next turn
//   of the single-player turn manager (turns/turn_manager.h) processes every
//   queued action for the local player and then runs one tick. The runner,
//   which plays every side, hands each tick's actions with their player
//   numbers to runTick instead; both reach the world through the same
//   processing (turns/action_processing.h).
// - An action that does not decode, names an id that is not in the world or a
//   cell outside the map does nothing; it never ends the match.
// - After a turn the page refreshes the snapshot and drains the events; both
//   only read the world.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/match/match_content.h"
#include "sim/game/game_options.h"
#include "sim/session/event_buffer.h"
#include "sim/session/world_snapshot.h"
#include "sim/turns/action_factory.h"
#include "sim/turns/action_queue.h"
#include "sim/turns/frame_ticker.h"
#include "sim/turns/game_turns.h"
#include "sim/turns/turn_manager.h"

namespace kestrum::sim {

class Game;
class Player;

struct MatchSetup {
  std::shared_ptr<const data::MatchContent> content;  // with the map (data/content/match_preparation.h)
  GameOptions options;
  std::string gameId = "0";
  double timestamp = 0;
};

// One action of one player, in its wire form.
struct PlayerAction {
  std::uint8_t playerNumber = 0;
  std::uint8_t actionType = 0;
  std::vector<std::uint8_t> payload;
};

class MatchSession {
 public:
  // Builds, initialises and starts the game; the factory's set-up errors
  // (unknown country, too few start positions, ...) propagate.
  explicit MatchSession(const MatchSetup& setup);
  ~MatchSession();
  MatchSession(const MatchSession&) = delete;
  MatchSession& operator=(const MatchSession&) = delete;

  Game& game() { return *game_; }
  const Game& game() const { return *game_; }
  Player* localPlayer() const { return localPlayer_; }

  // The local player's next action.
  void pushAction(std::uint8_t actionType, std::span<const std::uint8_t> payload);
  // One turn at the page's time `now` (ms): the queued actions for the local
  // player, then one tick. False when the game has not advanced.
  bool doGameTurn(double now = 0);
  turns::TurnManager& turnManager() { return *turnManager_; }
  // One display frame of the page's frame loop (turns/frame_ticker.h): the
  // ticks due at `now` (ms), within the frame's budget measured by
  // `readTime`, and the interpolation factor for drawing. A turn that throws
  // puts the manager into its error state; the result carries the message.
  turns::FrameTicker::FrameResult runFrame(double now, const turns::FrameTicker::TimeSource& readTime = {});
  // The hidden page's 1-second timer: every due tick.
  turns::FrameTicker::FrameResult runBackground(double now);
  // The game as the turn managers and the replay recorder see it.
  const turns::TurnGame& turnGame() const { return *turnGame_; }
  // The runner's turn: `actions` with their own players, then one tick.
  void runTick(std::span<const PlayerAction> actions);

  std::uint32_t getHash() const;

  WorldSnapshot& refreshSnapshot();
  const WorldSnapshot& snapshot() const { return snapshot_; }
  EventBuffer& events() { return *events_; }

 private:
  std::unique_ptr<Game> game_;
  Player* localPlayer_ = nullptr;
  turns::ActionFactory actions_;
  std::unique_ptr<turns::GameTurns> turnGame_;
  turns::ActionQueue queue_;
  std::unique_ptr<turns::TurnManager> turnManager_;
  turns::FrameTicker frames_;
  WorldSnapshot snapshot_;
  std::unique_ptr<EventBuffer> events_;
};

// The map a match is played on, as its options name it.
struct MatchMap {
  std::string name;
  std::string digest;
  std::string title;
  double sizeBytes = 0;
  double maxSlots = 0;
};

// The options a skirmish starts from, as the skirmish set-up makes them
// without stored preferences: the lobby defaults of game mode 1
// (lobbyDefaults in game_factory.h), the map's digest and size, and the
// players given.
GameOptions skirmishOptions(const data::MatchContent& content, const MatchMap& map,
                            std::vector<HumanPlayerOptions> humans, std::vector<AiPlayerOptions> ais);

}  // namespace kestrum::sim
