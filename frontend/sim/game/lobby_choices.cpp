/*
 * Fills in the random lobby choices by looking at human and AI entries through one list of
 * pointers, so each result is written straight into the options. All three steps draw from the
 * same generator, which makes the number and order of draws part of the result: adding, dropping
 * or moving one changes the later choices for the same seed.
 */
#include "sim/game/lobby_choices.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "sim/math/det_math.h"

namespace kestrum::sim {

namespace {

// Points into the options, so the player vectors must not grow or shrink while entries are held.
struct Entry {
  double* country;
  double* color;
  double* start;
  bool observer() const { return *country == kObserverCountry; }
};

std::vector<Entry> entriesOf(GameOptions& options) {
  std::vector<Entry> entries;
  for (auto& human : options.humanPlayers) entries.push_back({&human.countryId, &human.colorId, &human.startPos});
  for (auto& ai : options.aiPlayers) {
    if (ai) entries.push_back({&ai->countryId, &ai->colorId, &ai->startPos});
  }
  return entries;
}

bool contains(const std::vector<double>& values, double value) {
  for (double v : values)
    if (v == value) return true;
  return false;
}

// Takes values[generateRandomInt(0, n - 1)] out of the list.
double drawFrom(std::vector<double>& values, Prng& random) {
  const double at = random.generateRandomInt(0, static_cast<double>(values.size()) - 1);
  const auto index = static_cast<std::size_t>(at);
  const double value = values[index];
  values.erase(values.begin() + static_cast<std::ptrdiff_t>(index));
  return value;
}

double distance(const StartPosition& a, const StartPosition& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return det::sqrt(dx * dx + dy * dy);
}

// Takes the value out and puts it back in, so the ones between shift by one: moving index 3 to 1
// turns 0 1 2 3 into 0 3 1 2.
void moveTo(std::vector<double>& list, std::size_t from, std::size_t to) {
  if (from == to) return;
  const double value = list[from];
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), value);
}

}  // namespace

void generateColors(GameOptions& options, int colorCount, Prng& random) {
  auto entries = entriesOf(options);
  std::vector<double> chosen;
  // Observers are included here, so a colour set on an observer's entry is not handed to anyone
  // else. The -2 of random entries matches no colour index and does no harm.
  for (const auto& e : entries) chosen.push_back(*e.color);
  std::vector<double> free;
  for (int i = 0; i < colorCount; ++i)
    if (!contains(chosen, i)) free.push_back(i);
  for (auto& e : entries) {
    if (e.observer() || *e.color != kRandomChoice) continue;
    // Entries handled before this throw keep the colours they have drawn.
    if (free.empty()) throw std::runtime_error("Out of available colors to choose from");
    *e.color = drawFrom(free, random);
  }
}

void generateCountries(GameOptions& options, const std::vector<double>& countryWeights, Prng& random) {
  struct Candidate {
    double index, weight;
  };
  std::vector<Candidate> candidates;
  for (std::size_t i = 0; i < countryWeights.size(); ++i) {
    // Weights are cut to whole numbers: 2.7 counts as 2, and 0.9 drops the country from the draw.
    const double weight = std::floor(countryWeights[i]);
    if (weight > 0) candidates.push_back({static_cast<double>(i), weight});
  }
  if (candidates.empty()) {
    for (std::size_t i = 0; i < countryWeights.size(); ++i) candidates.push_back({static_cast<double>(i), 1});
  }
  double total = 0;
  for (const auto& c : candidates) total += c.weight;
  for (auto& e : entriesOf(options)) {
    // Observers hold -3, not -2, and so are passed over. With an empty country list there is
    // nothing to draw, and random entries keep their -2.
    if (*e.country != kRandomChoice || candidates.empty()) continue;
    // With weights 2 and 3, k runs from 1 to 5: 1 and 2 fall to the first candidate, 3 to 5 to the
    // second. Candidates are not used up, so several entries can get the same country.
    const double k = random.generateRandomInt(1, total);
    double sum = 0;
    for (const auto& c : candidates) {
      sum += c.weight;
      if (k - sum <= 0) {
        *e.country = c.index;
        break;
      }
    }
  }
}

void generateStartLocations(GameOptions& options, const std::vector<StartPosition>& positions, Prng& random) {
  auto entries = entriesOf(options);
  std::vector<double> chosen;
  for (const auto& e : entries) {
    // A position chosen twice goes in once, so chosen.size() counts distinct positions rather than
    // entries.
    if (*e.start >= 0 && !contains(chosen, *e.start)) chosen.push_back(*e.start);
  }
  std::vector<double> free;
  for (std::size_t i = 0; i < positions.size(); ++i)
    if (!contains(chosen, static_cast<double>(i))) free.push_back(static_cast<double>(i));

  std::vector<double> list = chosen;
  while (!free.empty()) {
    if (free.size() == 1) {
      list.push_back(free.back());
      free.clear();
    } else {
      list.push_back(drawFrom(free, random));
    }
  }

  // Spread the first random players out: the slot after the chosen ones goes
  // to the position farthest from those before it.
  // A chosen position the map lacks stands nowhere (init reports it).
  auto at = [&](std::size_t i) -> const StartPosition& {
    static const StartPosition kNowhere{};
    if (!(list[i] < static_cast<double>(positions.size()))) return kNowhere;
    return positions[static_cast<std::size_t>(list[i])];
  };
  if (list.size() >= 3) {
    for (std::size_t e = 1; e <= 2; ++e) {
      // Slots held by chosen positions are not rearranged: with none or one chosen, slots 1 and 2
      // are both filled here, with two chosen only slot 2.
      if (chosen.size() >= e + 1) continue;
      std::size_t best = e;
      double bestSum = -1;
      for (std::size_t i = e; i < list.size(); ++i) {
        double sum = 0;
        // Sums the distances to all earlier slots. For positions at x = 0, 5 and 9 in that order,
        // slot 1 compares 5 with 9 and takes the last, giving 0, 9, 5.
        for (std::size_t j = 0; j < e; ++j) sum += distance(at(i), at(j));
        if (sum >= bestSum) bestSum = sum, best = i;  // the last on ties
      }
      moveTo(list, best, e);
    }
  }
  // The fourth slot is measured against the third alone, and here the first of equal distances
  // wins.
  if (list.size() >= 4 && chosen.size() <= 3) {
    std::size_t best = 3;
    double bestDistance = -1;
    for (std::size_t i = 3; i < list.size(); ++i) {
      const double d = distance(at(i), at(2));
      if (d > bestDistance) bestDistance = d, best = i;
    }
    moveTo(list, best, 3);
  }

  // Random entries are served from behind the chosen positions; entries with a fixed start keep
  // theirs.
  std::size_t next = chosen.size();
  for (auto& e : entries) {
    if (e.observer() || *e.start != kRandomChoice) continue;
    if (next >= list.size()) throw std::out_of_range("Map has fewer starting locations than players");
    *e.start = list[next++];
  }
}

void resolveLobbyChoices(GameOptions& options, const LobbyChoiceInputs& inputs, Prng& random) {
  generateColors(options, inputs.colorCount, random);
  generateCountries(options, inputs.countryWeights, random);
  generateStartLocations(options, inputs.startPositions, random);
}

}  // namespace kestrum::sim
