/*
 * Saves a running Game as JSON text and puts such text back into a Game that already has the same
 * players and objects. Capturing builds a StateValue tree and prints it. Restoring parses the
 * text, checks members through Reader, which names the bad member by its path, and then writes to
 * the game. Nothing is created or removed on restore: players are matched by list index and
 * objects by id. The world state carries the simulation itself, the extension state just the
 * countdown timer and a player count.
 */
#include "sim/replays/world_state.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "data/rules/state_value.h"
#include "sim/game/game.h"
#include "sim/objects/game_object.h"
#include "sim/objects/object_state.h"

namespace kestrum::sim::replays {

namespace {

using data::StateValue;

// A double because StateValue numbers are doubles, so checkVersion can compare directly.
constexpr double kVersion = 1;

StateValue number(double v) { return StateValue{v}; }
StateValue flag(bool v) { return StateValue{v}; }

StateValue object(StateValue::Object members) {
  StateValue v;
  v.value = std::move(members);
  return v;
}

StateValue array(StateValue::Array items) {
  StateValue v;
  v.value = std::move(items);
  return v;
}

// Being noreturn, it lets the callers below use a pointer or a variant alternative straight after
// the test that guards it.
[[noreturn]] void invalid(const std::string& part, const std::string& what) {
  throw std::invalid_argument("Invalid " + part + " state: " + what);
}

// Reads checked members of one record.
class Reader {
 public:
  // An empty path means the top-level record, whose error reads "expected an object"; a nested one
  // is reported by its path. Constructing a Reader is itself the check that the value is an
  // object.
  Reader(const StateValue& value, std::string part, std::string path = {})
      : value_(value), part_(std::move(part)), path_(std::move(path)) {
    if (!value_.isObject()) invalid(part_, path_.empty() ? "expected an object" : path_);
  }

  const StateValue& member(std::string_view name) const {
    const StateValue* v = value_.member(name);
    if (!v) invalid(part_, where(name));
    return *v;
  }
  // Both bounds are inclusive. The isfinite test is needed because NaN would pass the two
  // comparisons. With whole set, 2.5 is refused since its floor is 2.
  double num(std::string_view name, double min = -1e300, double max = 1e300, bool whole = false) const {
    const StateValue& v = member(name);
    if (!v.isNumber()) invalid(part_, where(name));
    const double d = std::get<double>(v.value);
    if (!std::isfinite(d) || d < min || d > max || (whole && std::floor(d) != d)) invalid(part_, where(name));
    return d;
  }
  bool boolean(std::string_view name) const {
    const StateValue& v = member(name);
    if (!std::holds_alternative<bool>(v.value)) invalid(part_, where(name));
    return std::get<bool>(v.value);
  }
  const StateValue::Array& list(std::string_view name) const {
    const StateValue& v = member(name);
    if (!v.isArray()) invalid(part_, where(name));
    return std::get<StateValue::Array>(v.value);
  }
  // Builds the name used in messages: "credits" under the path "players[2]" becomes
  // "players[2].credits".
  std::string where(std::string_view name) const {
    return path_.empty() ? std::string(name) : path_ + "." + std::string(name);
  }

 private:
  // A reference, not a copy: the parsed tree must outlive the Reader and the lists taken from it.
  const StateValue& value_;
  std::string part_;
  std::string path_;
};

// Looks the member up directly instead of through Reader, so that a missing or non-numeric version
// gets the "Unsupported" message as well. Only an exact match passes.
void checkVersion(const Reader& r, const StateValue& value, const std::string& part) {
  const StateValue* v = value.member("version");
  if (!v || !v->isNumber() || std::get<double>(v->value) != kVersion) {
    throw std::invalid_argument("Unsupported " + part + " state version: " + (v ? v->toJson() : "undefined"));
  }
  (void)r;
}

StateValue capturePrng(const Prng& prng) {
  const PrngState s = prng.captureState();
  StateValue::Array words;
  words.reserve(s.state.size());
  for (double w : s.state) words.push_back(number(w));
  // Keeps its default value when the generator has no last number. The member is written in either
  // case, because readPrng requires it to be there.
  StateValue last;
  if (s.lastRandom) last = number(*s.lastRandom);
  return object({{"version", number(s.version)},
                 {"index", number(s.index)},
                 {"state", array(std::move(words))},
                 {"lastRandom", last}});
}

// Checks only the shape: numbers where numbers belong. Whether the state fits a generator is found
// out by restoreState.
PrngState readPrng(const StateValue& value) {
  const Reader r(value, "world", "prng");
  PrngState s;
  s.version = r.num("version");
  s.index = r.num("index");
  for (const auto& w : r.list("state")) {
    if (!w.isNumber()) invalid("world", "prng.state");
    s.state.push_back(std::get<double>(w.value));
  }
  const StateValue& last = r.member("lastRandom");
  if (last.isNumber()) {
    s.lastRandom = std::get<double>(last.value);
  } else if (!std::holds_alternative<std::nullptr_t>(last.value)) {
    invalid("world", "prng.lastRandom");
  }
  return s;
}

// The member names must match those in readPlayer, which demands each of them; a field added here
// needs a place in PlayerRecord, readPlayer and restoreWorldState too.
StateValue capturePlayer(const Player& p) {
  return object({{"credits", number(p.credits())},
                 {"defeated", flag(p.defeated)},
                 {"resigned", flag(p.resigned)},
                 {"dropped", flag(p.dropped)},
                 {"observing", flag(p.observing)},
                 {"score", number(p.score)},
                 {"cheerCooldownTicks", number(p.cheerCooldownTicks)},
                 {"tiberiumStorage", number(p.tiberiumStorage)},
                 {"firestormActive", flag(p.firestormActive)},
                 {"firestormSuperWeaponActive", flag(p.firestormSuperWeaponActive)},
                 {"firestormTriggerActive", flag(p.firestormTriggerActive)}});
}

// Holds one player's checked values until the whole world state has been read, so a bad later
// record is found before any player is changed.
struct PlayerRecord {
  double credits, score, cheerCooldownTicks, tiberiumStorage;
  bool defeated, resigned, dropped, observing, firestorm, firestormSw, firestormTrigger;
};

PlayerRecord readPlayer(const StateValue& value, std::size_t i) {
  const Reader r(value, "world", "players[" + std::to_string(i) + "]");
  // Fills PlayerRecord by position, so the order must follow its declaration: the four numbers,
  // then the seven flags. Swapping two of the same type would still compile. Credits may not be
  // negative; the other numbers have no such limit.
  return {r.num("credits", 0),
          r.num("score"),
          r.num("cheerCooldownTicks"),
          r.num("tiberiumStorage"),
          r.boolean("defeated"),
          r.boolean("resigned"),
          r.boolean("dropped"),
          r.boolean("observing"),
          r.boolean("firestormActive"),
          r.boolean("firestormSuperWeaponActive"),
          r.boolean("firestormTriggerActive")};
}

// Gives each object once, in rising id order. Capture uses the order for its output, and
// restoreWorldState needs it for a binary search.
std::vector<GameObject*> objectsById(const Game& game) {
  std::vector<GameObject*> objects = game.world.getAllObjects();
  // Objects in limbo are out of the world but still their owners'.
  for (const Player* player : game.playerList.getAll()) {
    for (GameObject* owned : player->getOwnedObjects(true)) {
      // An owned object may already be in the world list, so it is added only if its pointer is
      // not there yet.
      if (std::find(objects.begin(), objects.end(), owned) == objects.end()) objects.push_back(owned);
    }
  }
  std::stable_sort(objects.begin(), objects.end(),
                   [](const GameObject* a, const GameObject* b) { return a->id < b->id; });
  return objects;
}

}  // namespace

// Players are written in list order, so a player's position in the array is the index
// restoreWorldState uses for it. Alliances name their two players by that list index too.
std::string captureWorldState(const Game& game) {
  StateValue::Array players;
  for (const Player* p : game.playerList.getAll()) players.push_back(capturePlayer(*p));
  StateValue::Array alliances;
  for (const Alliance& a : game.alliances.entries()) {
    alliances.push_back(object({{"first", number(a.first->playerListIndex())},
                                {"second", number(a.second->playerListIndex())},
                                {"status", number(static_cast<double>(a.status))}}));
  }
  StateValue::Array objects;
  for (const GameObject* o : objectsById(game)) objects.push_back(captureObjectState(*o));
  return object({{"version", number(kVersion)},
                 {"tick", number(game.currentTick())},
                 {"time", number(game.currentTime())},
                 {"nextObjectId", number(game.nextObjectId.value())},
                 {"status", number(static_cast<double>(game.status))},
                 {"prng", capturePrng(game.prng)},
                 {"players", array(std::move(players))},
                 {"alliances", array(std::move(alliances))},
                 {"fixedAlliance", flag(game.alliances.isFixedAlliance())},
                 {"objects", array(std::move(objects))}})
      .toJson();
}

// Reads and checks its own members first and collects them in locals; the changes to the game
// start with the object restore. Keep new checks in the first half, so that a refused text is
// refused before the game has been touched.
void restoreWorldState(Game& game, std::string_view json) {
  StateValue state;
  try {
    state = StateValue::parse(json);
  } catch (const std::invalid_argument& e) {
    invalid("world", e.what());
  }
  const Reader r(state, "world");
  checkVersion(r, state, "world");
  // The upper bounds are the largest 32-bit unsigned value for the tick and the largest 32-bit
  // signed value for object ids. The time needs no whole number.
  const double tick = r.num("tick", 0, 4294967295.0, true);
  const double time = r.num("time", 0);
  const double nextObjectId = r.num("nextObjectId", 1, 2147483647.0, true);
  const double status = r.num("status", 0, 2, true);
  const PrngState prng = readPrng(r.member("prng"));
  const auto& players = r.list("players");
  // Records are applied by index, so a different number of players would leave some without a
  // record or records without a player.
  if (players.size() != game.playerList.size()) invalid("world", "players (another player list)");
  std::vector<PlayerRecord> playerRecords;
  for (std::size_t i = 0; i < players.size(); ++i) playerRecords.push_back(readPlayer(players[i], i));
  std::vector<std::pair<int, int>> formed;
  const auto& alliances = r.list("alliances");
  for (std::size_t i = 0; i < alliances.size(); ++i) {
    const Reader a(alliances[i], "world", "alliances[" + std::to_string(i) + "]");
    // The highest valid list index: with two players, 0 and 1 pass and 2 is refused. The bounds
    // make the later getPlayer calls valid.
    const double max = static_cast<double>(game.playerList.size()) - 1;
    const int first = static_cast<int>(a.num("first", 0, max, true));
    const int second = static_cast<int>(a.num("second", 0, max, true));
    // A status outside 0 to 1 is refused by num with the plain path; a status in range that is not
    // Formed gets the longer explanation.
    if (a.num("status", 0, 1, true) != static_cast<double>(AllianceStatus::Formed)) {
      invalid("world", a.where("status") + " (alliance requests are not restored)");
    }
    formed.emplace_back(first, second);
  }
  const bool fixedAlliance = r.boolean("fixedAlliance");
  const auto& objects = r.list("objects");
  const std::vector<GameObject*> existing = objectsById(game);
  std::vector<GameObject*> targets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const Reader o(objects[i], "world", "objects[" + std::to_string(i) + "]");
    const double id = o.num("id", 1, 2147483647.0, true);
    // lower_bound gives the first object whose id is not below the one sought, so equality still
    // has to be tested. With ids 3 and 7, a search for 5 lands on 7 and is refused; a search for 9
    // lands on the end.
    const auto found = std::lower_bound(existing.begin(), existing.end(), id,
                                        [](const GameObject* object, double value) { return object->id < value; });
    if (found == existing.end() || (*found)->id != id) {
      invalid("world", "object " + std::to_string(static_cast<long long>(id)) + " does not exist in this world");
    }
    targets.push_back(*found);
  }
  // Catches world objects that the text does not mention: ids 3 and 7 in the world but a record
  // for 3 alone gives 1 against 2.
  if (targets.size() != existing.size()) invalid("world", "objects (this world has others)");
  // A generator state that does not fit is refused before anything changes.
  {
    Prng check(0);
    check.restoreState(prng);
  }

  // The lookups restoreObjectState uses to turn saved coordinates and player indexes into
  // pointers. An index outside the list yields nullptr and does not reach getPlayer. The lambdas
  // hold the game by reference, so this object must not outlive the call.
  const ObjectStateWorld objectWorld{[&game](int rx, int ry) { return game.map().tiles().getByMapCoords(rx, ry); },
                                     [&game](int index) {
                                       return index >= 0 && static_cast<std::size_t>(index) < game.playerList.size()
                                                  ? &game.getPlayer(index)
                                                  : nullptr;
                                     }};
  // targets[i] belongs to objects[i], because the loop above pushed one target per record in the
  // same order.
  for (std::size_t i = 0; i < targets.size(); ++i) restoreObjectState(*targets[i], objects[i], objectWorld);
  // Set after the objects, so that anything their restoring does to the generator, the clock or
  // the id counter is overwritten by the saved values.
  game.prng.restoreState(prng);
  game.clock.restore(tick, time);
  game.nextObjectId.setValue(nextObjectId);
  game.status = static_cast<GameStatus>(static_cast<int>(status));
  for (std::size_t i = 0; i < playerRecords.size(); ++i) {
    Player& p = game.getPlayer(static_cast<double>(i));
    const PlayerRecord& rec = playerRecords[i];
    p.setCredits(rec.credits);
    p.score = rec.score;
    p.cheerCooldownTicks = rec.cheerCooldownTicks;
    p.tiberiumStorage = rec.tiberiumStorage;
    p.defeated = rec.defeated;
    p.resigned = rec.resigned;
    p.dropped = rec.dropped;
    p.observing = rec.observing;
    p.firestormActive = rec.firestorm;
    p.firestormSuperWeaponActive = rec.firestormSw;
    p.firestormTriggerActive = rec.firestormTrigger;
  }
  // Loops over a copy of the entries, as breakAlliance may change the list being walked. All
  // present alliances go first, so that just the saved ones remain.
  for (const Alliance& a : std::vector<Alliance>(game.alliances.entries()))
    game.alliances.breakAlliance(*a.first, *a.second);
  for (const auto& [first, second] : formed)
    game.alliances.forceAlliance(game.getPlayer(first), game.getPlayer(second));
  game.alliances.setFixedAlliance(fixedAlliance);
}

// Writes one empty object per player; restoreExtensionState uses their number to recognise a
// different player list. Throws if a player's list index differs from its position, since entries
// are matched by position.
std::string captureExtensionState(const Game& game) {
  StateValue::Array players;
  const auto all = game.playerList.getAll();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i]->playerListIndex() != static_cast<int>(i)) {
      throw std::runtime_error("Cannot capture extension state: player slot " + std::to_string(i) +
                               " is not canonical");
    }
    players.push_back(object({}));
  }
  return object({{"version", number(kVersion)},
                 {"countdownTimer", game.countdownTimer.captureState()},
                 {"players", array(std::move(players))}})
      .toJson();
}

void restoreExtensionState(Game& game, std::string_view json) {
  StateValue state;
  try {
    state = StateValue::parse(json);
  } catch (const std::invalid_argument& e) {
    invalid("extension", e.what());
  }
  const Reader r(state, "extension");
  checkVersion(r, state, "extension");
  const auto& players = r.list("players");
  if (players.size() != game.playerList.size()) invalid("extension", "players (another player list)");
  // The temporary Reader is built for its constructor's check alone: each entry must be an object,
  // and its members are not looked at.
  for (std::size_t i = 0; i < players.size(); ++i)
    Reader(players[i], "extension", "players[" + std::to_string(i) + "]");
  // Comes last, so the timer changes only after version and players have passed. A missing
  // countdownTimer throws in member, before restoreState runs.
  game.countdownTimer.restoreState(r.member("countdownTimer"));
}

}  // namespace kestrum::sim::replays
