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
namespace kestrum::sim {

class Game;
class Overlay;
struct AttackerInfo;

// Does nothing for an overlay that is not a bridge piece on the map.
void destroyBridgePiece(Game& game, Overlay& piece, const AttackerInfo* attacker = nullptr);

}  // namespace kestrum::sim
