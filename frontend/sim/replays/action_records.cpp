/*
 * Copies a tick's actions into the replay in the order given, which is the order playback will
 * find them in. A payload that fails to serialize costs only its own record, while a missing
 * player number aborts the call.
 */
#include "sim/replays/action_records.h"

#include "base/log.h"

namespace kestrum::sim::replays {

namespace {
constexpr const char* kUnregistered = "Replay player is not registered in the canonical PlayerList";
}

std::uint8_t recordedPlayerNumber(std::int64_t number) {
  if (number < 0 || number > 255) throw ReplayFormatError(kUnregistered);
  return static_cast<std::uint8_t>(number);
}

std::size_t appendActionRecords(Replay& replay, std::uint32_t tick, std::span<const turns::Action* const> actions) {
  std::size_t added = 0;
  for (const auto* action : actions) {
    if (action->actionType() == turns::ActionType::NoAction) continue;
    // Records appended for earlier actions stay in the replay when this throws.
    if (!action->player) throw ReplayFormatError(kUnregistered);
    ReplayActionRecord record;
    try {
      // The record is local until push_back, so a failed serialize leaves nothing half-written in
      // the replay.
      record.payload = action->serialize();
    } catch (const std::exception& e) {
      logWarning("[ReplayRecorder] Skipped " + std::string(action->typeName()) +
                 " action that cannot be written: " + e.what());
      continue;
    }
    record.tick = tick;
    record.playerNumber = *action->player;
    record.actionType = static_cast<std::uint8_t>(action->actionType());
    replay.actions.push_back(std::move(record));
    ++added;
  }
  return added;
}

}  // namespace kestrum::sim::replays
