/*
 * Runs the lobby's random choices of colour, country and start position from fixed seeds and
 * checks the options they leave behind. The colour test, the country test and the square-map part
 * of the start test replay the draws on a second Prng with the same seed, so the order of entries
 * and the number of draws are tested too. Humans are resolved before AI players, and an entry with
 * nothing to draw must not advance the generator. The remaining checks cover observers and the
 * errors for too few colours or positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/game/lobby_choices.h"

namespace sim = kestrum::sim;
using sim::GameOptions;
using sim::kObserverCountry;
using sim::kRandomChoice;
using sim::Prng;

namespace {

// Gives a fixed text when nothing is thrown, so a missing error fails the comparison readably.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

sim::HumanPlayerOptions human(double country, double color, double start) {
  sim::HumanPlayerOptions h;
  h.name = "p";
  h.countryId = country, h.colorId = color, h.startPos = start;
  return h;
}

sim::AiPlayerOptions ai(double country, double color, double start) {
  sim::AiPlayerOptions a;
  a.countryId = country, a.colorId = color, a.startPos = start;
  return a;
}

// The index generateRandomInt(0, n - 1) gives for the next draw of `r`.
std::size_t pick(Prng& r, std::size_t n) { return static_cast<std::size_t>(std::floor(r.generateRandom() * n)); }

}  // namespace

TEST(LobbyChoices, RandomColoursComeFromTheFreeOnesInEntryOrderAndSkipObservers) {
  GameOptions options;
  options.humanPlayers = {human(0, 3, 0), human(1, kRandomChoice, 1), human(kObserverCountry, kRandomChoice, -1)};
  // The empty slot must be passed over without a draw, or the AI colour would no longer match the
  // replay.
  options.aiPlayers = {std::nullopt, ai(2, kRandomChoice, 2)};
  Prng random = Prng::factory("0", 1000);
  sim::generateColors(options, 8, random);

  Prng expected = Prng::factory("0", 1000);
  // Colour 3 of the 8 is already chosen, so the replay's list starts without it.
  std::vector<double> free = {0, 1, 2, 4, 5, 6, 7};
  // Each colour taken leaves the list, so later draws use a shorter range: index 3 first gives
  // colour 4, and the next draw is over 6 entries.
  auto take = [&] {
    const auto i = pick(expected, free.size());
    const double c = free[i];
    free.erase(free.begin() + static_cast<long>(i));
    return c;
  };
  // Declarators are evaluated left to right, which keeps the human's draw ahead of the AI's.
  const double second = take(), ai = take();
  EXPECT_EQ(options.humanPlayers[0].colorId, 3);
  EXPECT_EQ(options.humanPlayers[1].colorId, second);
  EXPECT_EQ(options.humanPlayers[2].colorId, kRandomChoice);  // the observer
  EXPECT_EQ(options.aiPlayers[1]->colorId, ai);
  EXPECT_EQ(random.generateRandom(), expected.generateRandom());  // exactly two draws

  GameOptions crowded;
  // The single colour belongs to the first player, which leaves none to draw from.
  crowded.humanPlayers = {human(0, 0, 0), human(0, kRandomChoice, 1)};
  Prng r2 = Prng::factory("0", 1);
  EXPECT_EQ(errorOf([&] { sim::generateColors(crowded, 1, r2); }), "Out of available colors to choose from");
}

TEST(LobbyChoices, CountriesAreDrawnByWholeWeights) {
  struct Case {
    const char* what;
    std::vector<double> weights;
    // The country for each draw k = 1..total.
    std::vector<double> byDraw;
  };
  // Worked through for the first row: the weights floor to 0, 2, 0 and 3, total 5, so draws 1 and
  // 2 give country 1 and draws 3 to 5 give country 3.
  const std::vector<Case> cases = {
      {"fractions are floored, zero weights never drawn", {0.5, 2, 0, 3.7}, {1, 1, 3, 3, 3}},
      {"equal weights", {1, 1, 1}, {0, 1, 2}},
      {"no positive weight: every country counts once", {0, 0.9}, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameOptions options;
    // Country 7 lies outside every weight list here; a chosen country is kept and uses no draw.
    options.humanPlayers = {human(kRandomChoice, 0, 0), human(7, 1, 1), human(kObserverCountry, -1, -1)};
    options.aiPlayers = {ai(kRandomChoice, 2, 2)};
    Prng random = Prng::factory("x", 0);
    sim::generateCountries(options, c.weights, random);

    Prng expected = Prng::factory("x", 0);
    // The table has one entry per possible draw, so its length is also the upper bound of the
    // draw.
    const double total = static_cast<double>(c.byDraw.size());
    const auto k1 = static_cast<std::size_t>(expected.generateRandomInt(1, total));
    const auto k2 = static_cast<std::size_t>(expected.generateRandomInt(1, total));
    EXPECT_EQ(options.humanPlayers[0].countryId, c.byDraw[k1 - 1]);
    EXPECT_EQ(options.humanPlayers[1].countryId, 7);
    EXPECT_EQ(options.humanPlayers[2].countryId, kObserverCountry);
    EXPECT_EQ(options.aiPlayers[0]->countryId, c.byDraw[k2 - 1]);
  }
}

TEST(LobbyChoices, StartPositionsSpreadTheFirstRandomPlayersOut) {
  // Four corners of a square: 0 and 3 are opposite, 1 and 2 are opposite.
  const std::vector<sim::StartPosition> corners = {{0, 0}, {10, 0}, {0, 10}, {10, 10}};

  // One chosen position: the first random player goes to the opposite
  // corner; 1 and 2 tie for the next slot and the later one in the shuffled
  // list wins.
  GameOptions options;
  options.humanPlayers = {human(0, 0, 0), human(0, 1, kRandomChoice), human(0, 2, kRandomChoice)};
  options.aiPlayers = {ai(0, 3, kRandomChoice)};
  Prng random = Prng::factory("0", 42);
  sim::generateStartLocations(options, corners, random);

  Prng expected = Prng::factory("0", 42);
  // Replays the shuffle of the positions nobody chose: draws go on until one is left, and that one
  // is added without a draw.
  std::vector<double> free = {1, 2, 3}, shuffled;
  while (free.size() > 1) {
    const auto i = pick(expected, free.size());
    shuffled.push_back(free[i]);
    free.erase(free.begin() + static_cast<long>(i));
  }
  shuffled.push_back(free[0]);
  // Position 3 goes to the first random player, so only the order of 1 and 2 still matters.
  std::erase(shuffled, 3.0);
  EXPECT_EQ(options.humanPlayers[0].startPos, 0);
  EXPECT_EQ(options.humanPlayers[1].startPos, 3);
  EXPECT_EQ(options.humanPlayers[2].startPos, shuffled[1]);
  EXPECT_EQ(options.aiPlayers[0]->startPos, shuffled[0]);

  // Three positions on a line: nobody chose, so the second slot goes to the
  // end farthest from the first, the third to the one left.
  const std::vector<sim::StartPosition> line = {{0, 0}, {5, 0}, {10, 0}};
  GameOptions open;
  open.humanPlayers = {human(0, 0, kRandomChoice), human(0, 1, kRandomChoice), human(kObserverCountry, -1, -2)};
  Prng r2 = Prng::factory("0", 7);
  sim::generateStartLocations(open, line, r2);
  const double first = open.humanPlayers[0].startPos, second = open.humanPlayers[1].startPos;
  if (first != 1) {
    // The ends are 0 and 2, so 2 - first is the opposite end.
    EXPECT_EQ(second, 2 - first);
  } else {
    EXPECT_TRUE(second == 0 || second == 2);  // a tie from the middle
  }
  EXPECT_EQ(open.humanPlayers[2].startPos, kRandomChoice);  // observers take no position

  GameOptions tooMany;
  tooMany.humanPlayers = {human(0, 0, kRandomChoice), human(0, 1, kRandomChoice)};
  Prng r3 = Prng::factory("0", 1);
  // Two players cannot fit one position whatever is drawn; the first call checks the exception
  // type, the second its message.
  EXPECT_THROW(sim::generateStartLocations(tooMany, {{0, 0}}, r3), std::out_of_range);
  EXPECT_EQ(errorOf([&] {
              sim::generateStartLocations(tooMany, {{0, 0}}, r3);
            }),
            "Map has fewer starting locations than players");
}
