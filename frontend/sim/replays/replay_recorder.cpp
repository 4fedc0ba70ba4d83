/*
 * Gathers a running match into one Replay, which stays in memory until finish hands out a
 * completed copy. Actions arrive per tick, either as engine objects or in wire form, and both ways
 * end in the same checkpoint rule. Hashes and player numbers come from the game held by pointer,
 * so that game must outlive the recorder.
 */
#include "sim/replays/replay_recorder.h"

#include "sim/replays/action_records.h"

namespace kestrum::sim::replays {

namespace {

// Removes one prefix at most: "[SAVE] [AUTO] x" becomes "[AUTO] x".
std::string withoutSavePrefix(const std::string& name) {
  for (const std::string_view prefix : {"[SAVE] ", "[AUTO] "}) {
    if (name.starts_with(prefix)) return name.substr(prefix.size());
  }
  return name;
}

}  // namespace

ReplayRecorder::ReplayRecorder(const turns::TurnGame& game, ReplayHeader header) : game_(&game) {
  replay_.header = std::move(header);
}

// The two state strings are not copied and so stay absent. The finished tick goes back to 0 until
// finish sets it.
ReplayRecorder ReplayRecorder::continuing(const turns::TurnGame& game, const Replay& save) {
  ReplayRecorder recorder(game, save.header);
  Replay& replay = recorder.replay_;
  replay.actions = save.actions;
  replay.events = save.events;
  replay.checkpoints = save.checkpoints;
  replay.header.name = withoutSavePrefix(save.header.name);
  replay.header.finishedTick = 0;
  return recorder;
}

void ReplayRecorder::recordActions(std::uint32_t tick, std::span<const turns::Action* const> actions) {
  appendActionRecords(replay_, tick, actions);
  // Tick 0 needs its own test, since 0 % 300 is also 0.
  if (tick > 0 && tick % kCheckpointInterval == 0) addCheckpoint(replay_, tick);
}

void ReplayRecorder::recordWireActions(std::uint32_t tick, std::span<const ReplayActionRecord> records) {
  for (const auto& record : records) {
    if (record.actionType == static_cast<std::uint8_t>(turns::ActionType::NoAction)) continue;
    replay_.actions.push_back(record);
    // The caller's tick replaces whatever tick the record arrived with.
    replay_.actions.back().tick = tick;
  }
  if (tick > 0 && tick % kCheckpointInterval == 0) addCheckpoint(replay_, tick);
}

void ReplayRecorder::recordChatMessage(std::uint32_t tick, std::string_view playerName, std::string_view text) {
  replay_.events.push_back({tick, ReplayEventType::Chat, senderNumber(playerName), std::string(text)});
}

void ReplayRecorder::recordTaunt(std::uint32_t tick, std::string_view playerName, int number) {
  replay_.events.push_back({tick, ReplayEventType::Taunt, senderNumber(playerName), std::to_string(number)});
}

Replay ReplayRecorder::finish(std::uint32_t tick, double timestamp) const {
  // Works on a copy, so recording can go on afterwards and finish can be called again for a later
  // tick.
  Replay replay = replay_;
  replay.header.finishedTick = tick;
  replay.header.timestamp = timestamp;
  addCheckpoint(replay, tick);
  return replay;
}

std::uint8_t ReplayRecorder::senderNumber(std::string_view playerName) const {
  const auto number = game_->playerNumber(playerName);
  // A name without a player is passed on as -1, which recordedPlayerNumber has to refuse.
  return recordedPlayerNumber(number ? *number : -1);
}

void ReplayRecorder::addCheckpoint(Replay& replay, std::uint32_t tick) const {
  // Compares with the last checkpoint only, which is enough while ticks rise. Finishing at tick
  // 600 after actions were recorded there keeps one checkpoint for 600.
  if (!replay.checkpoints.empty() && replay.checkpoints.back().tick == tick) return;
  replay.checkpoints.push_back({tick, game_->getHash()});
}

}  // namespace kestrum::sim::replays
