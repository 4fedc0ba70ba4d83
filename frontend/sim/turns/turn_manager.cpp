/*
 * Advances a match one turn at a time and keeps the turn length in step with the game's speed. The
 * base class notes a change of the desired speed in a flag, and each turn applies it after its
 * update. The live manager has two modes: while a save is being resumed, its recorded actions
 * drive the game and local input is discarded; afterwards queued local actions are stamped,
 * recorded, announced and processed. The switch happens once the saved tick is reached and the
 * saved states have been restored.
 */
#include "sim/turns/turn_manager.h"

#include <cmath>

#include "base/log.h"
#include "sim/game/game_speed.h"

namespace kestrum::sim::turns {

// --- TurnManagerBase ---

TurnManagerBase::~TurnManagerBase() {
  // The subscribed callback captures this object, so it must not stay registered after
  // destruction.
  if (unwatchSpeed_) unwatchSpeed_();
}

void TurnManagerBase::init() {
  computeGameTurn(game_->speed().value());
  watchSpeed();
}

void TurnManagerBase::dispose() {
  if (unwatchSpeed_) unwatchSpeed_();
  unwatchSpeed_ = {};
}

void TurnManagerBase::setGame(TurnGame* game) {
  // The subscription belongs to the old game and is released before the pointer changes. Nothing
  // watches the new game until init runs.
  dispose();
  game_ = game;
  // A change asked of the old game must not be applied to the new one.
  speedChangePending_ = false;
}

void TurnManagerBase::watchSpeed() {
  // Drops an earlier subscription, so calling init twice does not stack callbacks.
  if (unwatchSpeed_) unwatchSpeed_();
  unwatchSpeed_ =
      game_->desiredSpeed().onChange.subscribe([this](const double&, const double&) { speedChangePending_ = true; });
}

void TurnManagerBase::computeGameTurn(double speed) { turnMillis_ = GameSpeed::turnLengthMs(speed); }

// Several changes between two updates collapse into one, as only the latest desired value is read.
void TurnManagerBase::applyPendingSpeedChange() {
  if (!speedChangePending_) return;
  speedChangePending_ = false;
  game_->speed().setValue(game_->desiredSpeed().value());
  computeGameTurn(game_->speed().value());
}

void TurnManagerBase::pause() {
  // A second pause would otherwise store the paused speed as the one to return to.
  if (paused_) return;
  paused_ = true;
  speedBeforePause_ = game_->desiredSpeed().value();
  game_->desiredSpeed().setValue(kPausedSpeed);
}

void TurnManagerBase::resume(double now) {
  if (!paused_) return;
  paused_ = false;
  game_->desiredSpeed().setValue(speedBeforePause_);
  // The restored speed takes effect only at the end of a turn, so one is run at once instead of
  // waiting out the paused turn length.
  doGameTurn(now);
}

// --- TurnManager ---

TurnManager::TurnManager(TurnGame& game, ActionQueue& queue, const ActionFactory& factory,
                         replays::ReplayRecorder* recorder, const ActionLogger* logger)
    : TurnManagerBase(&game), queue_(queue), factory_(factory), recorder_(recorder), logger_(logger) {}

void TurnManager::resumeFrom(replays::Replay save) {
  resume_ = std::move(save);
  // Built from the stored replay, since the parameter has just been moved from.
  resumeTicks_ = replays::ReplayTicks<replays::ReplayActionRecord>(resume_->actions);
}

bool TurnManager::doGameTurn(double) {
  if (getErrorState()) return false;
  // Covers a save whose tick is already reached, such as one made at tick 0; the same call then
  // goes on as a live turn.
  if (resume_ && game().currentTick() >= resume_->header.finishedTick) finishResume();
  if (resume_) {
    replaySavedTick();
    // Restores in the same call that ran the last saved tick. With finishedTick 300, the turn that
    // runs tick 299 also ends the resume.
    if (resume_ && game().currentTick() >= resume_->header.finishedTick) finishResume();
    return true;
  }
  if (!game().hasEnded()) processLocalActions();
  game().update();
  applyPendingSpeedChange();
  return true;
}

void TurnManager::replaySavedTick() {
  queue_.dequeueAll();  // input waits until the match stands where it was saved
  const auto tick = game().currentTick();
  for (const auto* record : resumeTicks_.take(tick)) {
    auto action = factory_.decode(record->actionType, record->payload);
    if (!action) {
      logWarning("[TurnManager] Dropped saved action of unknown type " + std::to_string(record->actionType));
      continue;
    }
    action->player = record->playerNumber;
    try {
      game().processAction(*action);
    } catch (const std::exception&) {
      logWarning("[TurnManager] Dropped action that failed to process: " + std::string(action->typeName()));
    }
  }
  // Runs even when saved actions were dropped, so the tick counter still reaches the saved tick.
  game().update();
  applyPendingSpeedChange();
}

void TurnManager::finishResume() {
  // Moved into a local because the reset below destroys the stored replay while its states are
  // still needed.
  const replays::Replay save = std::move(*resume_);
  resume_.reset();
  try {
    if (save.worldState) {
      if (!game().restoresWorldState()) throw std::runtime_error("Saved world state cannot be restored");
      game().restoreWorldState(*save.worldState);
    }
    if (save.extensionState) {
      if (!game().restoresExtensionState()) throw std::runtime_error("Saved extension state cannot be restored");
      game().restoreExtensionState(*save.extensionState);
    }
  } catch (...) {
    // Blocks further turns, so the match does not continue from a state that was not fully
    // restored.
    setErrorState(true);
    throw;
  }
}

namespace {

// The local player's own resign or drop: processing skips it live (the local
// screen handles its own leaving), but playback has no local name and would
// process it, so it is kept out of the replay.
bool isOwnLeaving(const TurnGame& game, const Action& action) {
  const std::optional<std::string>* name = nullptr;
  switch (action.actionType()) {
    case ActionType::ResignGame:
      name = &static_cast<const ResignGameAction&>(action).localPlayerName;
      break;
    case ActionType::DropPlayer:
      name = &static_cast<const DropPlayerAction&>(action).localPlayerName;
      break;
    default:
      return false;
  }
  if (!*name || !action.player) return false;
  // An unknown name yields no number, which never equals the player number checked above.
  return game.playerNumber(**name) == action.player;
}

}  // namespace

void TurnManager::processLocalActions() {
  auto queued = queue_.dequeueAll();
  const auto local = game().localPlayerNumber();
  // Stamped before anything else, because isOwnLeaving, the recorder and the log all use the
  // player.
  for (auto& action : queued) action->player = local;
  std::vector<const Action*> issued;
  issued.reserve(queued.size());
  for (const auto& action : queued) issued.push_back(action.get());
  if (!queued.empty()) {
    if (recorder_) {
      std::vector<const Action*> recorded;
      recorded.reserve(issued.size());
      for (const Action* action : issued) {
        // The filter affects only the recording; listeners and processing still get the action.
        if (!isOwnLeaving(game(), *action)) recorded.push_back(action);
      }
      recorder_->recordActions(game().currentTick(), recorded);
    }
    // Recording and sending come before processing, so an action that fails below has already been
    // recorded and announced. The pointers refer to actions owned by this function's queue, so a
    // listener must not keep them.
    onActionsSent.dispatch(issued);
  } else {
    // A turn without input still processes one action, but this one is neither recorded nor
    // announced.
    queued.push_back(std::make_unique<NoAction>());
    queued.back()->player = local;
  }
  for (auto& action : queued) {
    // Each action has its own try, so one failure does not cost the rest of the turn.
    try {
      game().processAction(*action);
      logAction(*action);
    } catch (const std::exception&) {
      logWarning("[TurnManager] Dropped action that failed to process: " + std::string(action->typeName()));
    }
  }
}

void TurnManager::logAction(const Action& action) const {
  // A game without a local player leaves the number empty, and its actions are not logged.
  if (!logger_ || !action.player) return;
  logger_->log(game().currentTick(), game().actionNames().playerName(*action.player), action, game().actionNames());
}

replays::Replay TurnManager::createCheckpointReplay(SaveKind kind, std::optional<std::string> mapName,
                                                    double timestamp) const {
  if (!recorder_) throw std::logic_error("A match without a replay cannot be saved");
  const auto tick = game().currentTick();
  replays::Replay save = recorder_->finish(tick, timestamp);
  // The two captures fail independently, and the save is still returned. On resume a missing state
  // is skipped, leaving the world as the recorded actions made it.
  try {
    save.extensionState = game().captureExtensionState();
  } catch (const std::exception& e) {
    logWarning(std::string("[TurnManager] Extension state left out of the save: ") + e.what());
  }
  try {
    save.worldState = game().captureWorldState();
  } catch (const std::exception& e) {
    logWarning(std::string("[TurnManager] World state left out of the save: ") + e.what());
  }
  save.header.name = saveName(kind, std::move(mapName), tick);
  return save;
}

std::string saveName(SaveKind kind, std::optional<std::string> mapName, std::uint32_t tick) {
  const std::string prefix = kind == SaveKind::User ? "[SAVE] " : "[AUTO] ";
  const std::string map = mapName && !mapName->empty() ? *mapName : "Skirmish";
  // Whole division counts 900 ticks as a minute and rounds down: tick 2699 gives 2 and 2700 gives
  // 3. A user save at tick 2699 with no map name becomes "[SAVE] Skirmish - 2min".
  return prefix + map + " - " + std::to_string(tick / 900) + "min";
}

}  // namespace kestrum::sim::turns
