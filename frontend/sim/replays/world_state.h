#pragma once
// World and extension state: the snapshot of a match that a save carries, as
// JSON, with a strict restore.
//
// World state (version 1): { version, tick, time, nextObjectId, status, prng,
// players: [{ credits, defeated, resigned, dropped, observing, score,
// cheerCooldownTicks, tiberiumStorage, firestorm flags }] in player-list
// order, alliances: [{ first, second, status }], fixedAlliance, objects:
// [object state] sorted by id, spawned and in limbo alike }.
// Extension state (version 1): { version, countdownTimer, players: [ one
// record per player, in list order ] }; a player whose list index is not its
// slot cannot be captured ("Cannot capture extension state: player slot ${i}
// is not canonical"). The per-player records fill as production, build
// limits and superweapons are built.
//
// Restoring happens on a world rebuilt by replaying the save's actions, so
// the same players and objects exist: restore puts every hashed value back.
// It is strict: the whole record is checked before anything changes, and a
// record that does not fit throws std::invalid_argument naming the part
// ("Invalid world state: players[1].credits", "Unsupported world state
// version: 2", "Invalid world state: object 12 does not exist in this
// world"). Objects check their own records (object_state.h).
#include <string>
#include <string_view>

namespace kestrum::sim {
class Game;
}

namespace kestrum::sim::replays {

std::string captureWorldState(const Game& game);
void restoreWorldState(Game& game, std::string_view json);

std::string captureExtensionState(const Game& game);
void restoreExtensionState(Game& game, std::string_view json);

}  // namespace kestrum::sim::replays
