#pragma once
// The recorder's step from processed actions to replay action records.
//
// Every action except the NoAction filler is recorded, including the ones
// with an empty payload (DropPlayer, ObserveGame, ResignGame): playback
// processes each record, and leaving those out would make a match in which a
// player resigned or dropped diverge when it is played back.
// - An action without a player number cannot be recorded: ReplayFormatError
//   "Replay player is not registered in the canonical PlayerList".
// - An action whose payload cannot be written is skipped with a warning.
#include <cstdint>
#include <span>

#include "sim/replays/replay.h"
#include "sim/turns/actions.h"

namespace kestrum::sim::replays {

// Appends one record per recordable action of `tick`; returns how many.
std::size_t appendActionRecords(Replay& replay, std::uint32_t tick, std::span<const turns::Action* const> actions);

// The player number of an action as a record carries it (0..255); `number`
// is the player's index in the match's player list.
std::uint8_t recordedPlayerNumber(std::int64_t number);

}  // namespace kestrum::sim::replays
