// Game object creation: the object factory, art collection and selections of
// a match, and the two ways objects are made.
#include "sim/game/game.h"
#include "sim/game/game_internals.h"

namespace kestrum::sim {

void GameInternals::createParts(Game&) {}

}  // namespace kestrum::sim
