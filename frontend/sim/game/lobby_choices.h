#pragma once
// The lobby's random choices: colours, countries and start positions that an
// entry left as "random" (kRandomChoice, -2) are drawn before the players are
// created, from a generator of their own (seeded like the game's, so that the
// game's generator is untouched by how many choices were random).
//
// Entries are the human entries, then the AI entries, empty AI slots skipped;
// an observer (country kObserverCountry, -3) takes neither a colour nor a
// start position. The three steps run in this order and each changes the
// options in place:
// - generateColors: the free colours are the multiplayer colour indexes that
//   no entry chose, ascending; each random entry takes
//   free[generateRandomInt(0, n - 1)] out of that list. std::runtime_error
//   "Out of available colors to choose from" when none is left.
// - generateCountries: the candidates are the multiplayer countries whose
//   floor(RandomSelectionWeight) is above 0 (when none is, every multiplayer
//   country with weight 1), in list order; an entry draws
//   k = generateRandomInt(1, total weight) and takes the first candidate at
//   which k minus the running sum of weights is 0 or less.
// - generateStartLocations: the positions nobody chose are shuffled (drawn out
//   one at a time, no draw for the last), the chosen ones go in front in entry
//   order, the next one or two slots are spread out (see lobby_choices.cpp),
//   and each random entry takes the next position. std::out_of_range
//   "Map has fewer starting locations than players" when they run out.
#include <vector>

#include "sim/game/game_options.h"
#include "sim/random/prng.h"

namespace kestrum::sim {

struct StartPosition {
  double x = 0, y = 0;  // the start cell (rx, ry)
};

struct LobbyChoiceInputs {
  int colorCount = 0;                         // size of the multiplayer colour list
  std::vector<double> countryWeights;         // RandomSelectionWeight of each multiplayer country, list order
  std::vector<StartPosition> startPositions;  // the map's start positions, by index
};

void generateColors(GameOptions& options, int colorCount, Prng& random);
void generateCountries(GameOptions& options, const std::vector<double>& countryWeights, Prng& random);
void generateStartLocations(GameOptions& options, const std::vector<StartPosition>& positions, Prng& random);

// All three, in order.
void resolveLobbyChoices(GameOptions& options, const LobbyChoiceInputs& inputs, Prng& random);

}  // namespace kestrum::sim
