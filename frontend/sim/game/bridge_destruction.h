#pragma once
// Destroying a bridge piece with everything that falls with it: the domino
// pieces (Bridges::findDominoPieces) and the units on the fallen deck.
//
// Model
// - The pieces fall first (the piece, then its domino pieces in walk order),
//   each through Game::destroyObject with the same attacker.
// - A unit that stood on a fallen deck survives only when the bridge was low
//   and the land below lets it stand (a land speed above 0 for its speed
//   type), or it is a paratrooper: it leaves the bridge for the ground below
//   (its zone becomes the cell's own). Every other unit there is destroyed.
// - Units that had only planned to cross (path reservations) are the
//   movement's to re-route.
//
// Repairing a bridge (a repair hut's work, once Bridges::canBeRepaired):
// - An intact piece (value 0; 4 levels up for a high bridge) is spawned on
//   every missing cell (Bridges::planRepair), where the rules have its id.
// - Under a new high piece, units that are TooBigToFitUnderBridge are handed
//   to `moveAway` (the movement's move-away task).
// - On a new low piece, ground units go up onto the deck when its land lets
//   them stand there, and are destroyed otherwise.
// - Every piece of the bridge gets its spec again; BridgeRepair is signalled.
// Demolishing a bridge destroys every piece with the Demolish death type.
#include <functional>

namespace kestrum::sim {

class Game;
class Overlay;
class Unit;
struct AttackerInfo;
struct BridgeSpec;

// Does nothing for an overlay that is not a bridge piece on the map.
void destroyBridgePiece(Game& game, Overlay& piece, const AttackerInfo* attacker = nullptr);

void repairBridge(Game& game, const BridgeSpec& spec, const std::function<void(Unit&)>& moveAway = {});
void demolishBridge(Game& game, const BridgeSpec& spec, const AttackerInfo* attacker = nullptr);

}  // namespace kestrum::sim
