// The Game on the generated maps: set-up (players, lobby choices, starting
// units, map objects and their skip messages), the tick, the world hash, the
// object life cycle and the end of the game.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/hash/fnv.h"
#include "base/log.h"
#include "data/content/match_preparation.h"
#include "data/content/mounted_content.h"
#include "data/ini/game_modes.h"
#include "data/maps/map_file.h"
#include "data/rules/rules.h"
#include "gamegen/writers/map_writer.h"
#include "generated_game_support.h"
#include "sim/game/game.h"
#include "sim/game/game_events.h"
#include "sim/game/game_factory.h"
#include "sim/game/game_speed.h"
#include "sim/game/world_traits.h"
#include "sim/objects/game_object.h"
#include "sim/objects/selection/unit_selection.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {
namespace {

// Runs `f` and gives the message of its exception. The marker for "no error" lets a missing
// exception show up as a readable mismatch. Exceptions not derived from std::exception pass
// through.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// One mounted generated game for the whole file.
data::MountedContent& mounted() { return test::mountedGeneratedGame(); }

// Prepares the named map against the shared mounted game, so the costly mounting is not repeated
// for each test.
data::PreparedMatch prepared(const std::string& map) { return data::prepareMatch(mounted(), map); }

// The text of a generated map, as the generator writes it.
std::string generatedMapText(const std::string& fileName) {
  for (const auto& map : gamegen::generatedMaps())
    if (map.fileName == fileName) return gamegen::writeMapText(map.spec);
  // A name that no generated map has gives an empty text, not an error.
  return {};
}

// A generated map with more text at its end (its own rules sections override
// the rules of the match) and `edit` applied.
std::shared_ptr<const data::MatchContent> contentWith(const std::string& fileName, const std::string& more,
                                                      const std::function<void(std::string&)>& edit = {}) {
  // The extra text is appended first, so `edit` sees and can change it as well.
  std::string text = generatedMapText(fileName) + more;
  if (edit) edit(text);
  return data::withMap(*prepared(fileName).content,
                       std::make_shared<const data::MapFile>(data::MapFile::fromString(text)));
}

// Whatever is left out stays a random choice, to be drawn when the game is created. Tests that
// compare exact units or places have to give country and start position.
HumanPlayerOptions human(std::string name, double country = kRandomChoice, double color = kRandomChoice,
                         double start = kRandomChoice, double team = -1) {
  HumanPlayerOptions h;
  h.name = std::move(name);
  h.countryId = country, h.colorId = color, h.startPos = start, h.teamId = team;
  return h;
}

// The same for an AI slot, without a name: the game makes up the names of its AI players.
AiPlayerOptions ai(double country = kRandomChoice, double color = kRandomChoice, double start = kRandomChoice,
                   double team = -1) {
  AiPlayerOptions a;
  a.countryId = country, a.colorId = color, a.startPos = start, a.teamId = team;
  return a;
}

// The match the tests start from: a human playing Avalon on start position 0 against an AI playing
// Corvin on position 1. A test changes only the fields it is about, and the fixed id and timestamp
// make every run draw the same random numbers.
struct MatchSetup {
  std::string map = "kcross.mpr";
  std::vector<HumanPlayerOptions> humans = {human("Player", 0, 0, 0)};
  // An empty optional is a slot without a player, and no player is created for it.
  std::vector<std::optional<AiPlayerOptions>> ais = {ai(2, 1, 1)};
  std::string id = "0";
  double timestamp = 1000;
  std::function<void(GameOptions&)> adjust;
  std::string mapSections;  // appended to the map: rules of this match only
};

GameOptions optionsFor(const MatchSetup& s, const data::PreparedMatch& match) {
  GameOptions options = lobbyDefaults(*match.content, *match.content->map, match.mapName);
  options.humanPlayers = s.humans;
  options.aiPlayers = s.ais;
  // Runs last, so it can override the lobby defaults as well as the players.
  if (s.adjust) s.adjust(options);
  return options;
}

// Stops before init, so that errors of creating the game can be told from errors of placing its
// objects.
std::unique_ptr<Game> created(const MatchSetup& s = {}) {
  const auto match = prepared(s.map);
  // The content is rebuilt only when the setup adds map sections. The options below still come
  // from the map as prepared.
  auto content = s.mapSections.empty() ? match.content : contentWith(s.map, s.mapSections);
  return createGame(content, optionsFor(s, match), s.id, s.timestamp);
}

// The order is fixed: init places the objects for the local player, and only after start do
// updates count ticks.
std::unique_ptr<Game> started(const MatchSetup& s = {}) {
  auto game = created(s);
  game->init(defaultLocalPlayer(*game));
  game->start();
  return game;
}

// Entry t is the hash of the state that goes into tick t, after `before` has run. A change made by
// `before` at tick 20 therefore shows in entry 20 already, not first in entry 21.
std::vector<std::uint32_t> hashTrace(Game& game, int ticks, const std::function<void(Game&, int)>& before = {}) {
  std::vector<std::uint32_t> trace;
  for (int t = 0; t < ticks; ++t) {
    if (before) before(game, t);
    trace.push_back(game.getHash());
    game.update();
  }
  return trace;
}

std::map<std::string, int> unitsOf(const Player& player) {
  std::map<std::string, int> counts;
  // `true` includes objects in limbo, so the counts cover everything the player owns.
  for (const GameObject* object : player.getOwnedObjects(true)) ++counts[object->name];
  return counts;
}

// A tick trait that counts its own ticks.
class CountingTrait : public Trait, public NotifyTick {
 public:
  void onTick(Game&) override { ++ticks; }
  int ticks = 0;
};

// A tick trait that, on its first tick, spawns a new object with a counter.
class SpawningTrait : public Trait, public NotifyTick {
 public:
  explicit SpawningTrait(Tile& tile) : tile_(tile) {}
  void onTick(Game& game) override {
    // Spawns once only; later ticks find the pointer set and return.
    if (spawned) return;
    GameObject& object = game.createObject(ObjectType::Vehicle, "KTANK");
    auto counter = std::make_unique<CountingTrait>();
    // The pointer is taken before the trait is moved into the object, which owns it from then on.
    // It may be used only until that object is destroyed.
    counter_ = counter.get();
    // The counter is attached before the spawn, so a tick given to the new object in the current
    // round would be counted.
    game.addObjectTrait(object, std::move(counter));
    static_cast<Techno&>(object).owner = nullptr;
    game.spawnObject(object, tile_);
    spawned = &object;
  }
  GameObject* spawned = nullptr;
  CountingTrait* counter_ = nullptr;

 private:
  Tile& tile_;
};

// A tick trait that destroys its own object and goes on afterwards, as a
// crashing unit or a detonating charge does.
class SelfDestructTrait : public Trait, public NotifyTick {
 public:
  SelfDestructTrait(GameObject& self, std::vector<std::string>& log) : self_(self), log_(log) {}
  void onTick(Game& game) override {
    // Disposes this trait while its own onTick is running. The next line still uses the trait's
    // members, so the game has to keep the memory until the tick is over.
    game.destroyObject(self_);
    log_.push_back("after destroy " + std::to_string(++ticks_));
  }
  void dispose() override { log_.push_back("disposed"); }

 private:
  GameObject& self_;
  std::vector<std::string>& log_;
  int ticks_ = 0;
};

}  // namespace

TEST(Game, PlayersComeInLobbyOrderWithTheNeutralPlayerLast) {
  MatchSetup s;
  s.humans = {human("Alice", 0, 0, 0), human("Watcher", kObserverCountry, kRandomChoice, kRandomChoice)};
  s.ais = {std::nullopt, ai(2, 1, 1), ai(3, 2, 2)};
  auto game = created(s);
  std::vector<std::string> names;
  for (Player* p : game->getAllPlayers()) names.push_back(p->name());
  // The empty AI slot yields no player, so the two AIs follow directly on the two humans.
  EXPECT_EQ(names, (std::vector<std::string>{"Alice", "Watcher", "@@AI2@@", "@@AI3@@", "@@NEUTRAL@@"}));
  EXPECT_TRUE(game->getPlayer(1).isObserver());
  EXPECT_TRUE(game->getPlayer(2).isAi());
  EXPECT_TRUE(game->getPlayer(4).isNeutral());
  // The neutral player also serves as the civilian player that owns the map's objects.
  EXPECT_EQ(game->getCivilianPlayer(), &game->getPlayer(4));
  EXPECT_EQ(defaultLocalPlayer(*game), &game->getPlayer(0));
  EXPECT_EQ(game->getPlayer(3).country()->name, "Dunmark");
  EXPECT_EQ(game->status, GameStatus::NotStarted);
  game->update();  // nothing happens before start
  EXPECT_EQ(game->currentTick(), 0);
  EXPECT_FALSE(game->lastGameEndCheck());
}

TEST(Game, TheTickAdvancesTimeAndRunsAfterTickWorkOnceInOrder) {
  auto game = started();
  std::vector<std::string> order;
  game->afterTick([&] { order.push_back("first " + std::to_string(int(game->currentTick()))); });
  game->afterTick([&] { order.push_back("second " + std::to_string(int(game->currentTick()))); });
  // Zero seconds makes the countdown expire in the first tick.
  game->countdownTimer.setSeconds(0);
  game->countdownTimer.start();
  int expired = 0;
  auto unsubscribe = game->events.subscribe(GameEventType::TimerExpire, [&](const GameEvent&) {
    order.push_back("timer");
    ++expired;
  });
  game->update();
  // The second update shows that neither the queued work nor the expiry happens again.
  game->update();
  // Step 8 runs before the countdown of step 9, with the tick not yet counted.
  EXPECT_EQ(order, (std::vector<std::string>{"first 0", "second 0", "timer"}));
  EXPECT_EQ(game->currentTick(), 2);
  EXPECT_DOUBLE_EQ(game->currentTime(), 2 * 1000.0 / 15);
}

TEST(Game, RandomLobbyChoicesUseTheirOwnGeneratorAndAreDistinct) {
  MatchSetup s;
  s.humans = {human("Player")};
  s.ais = {ai(), ai(), ai()};
  auto game = created(s);
  // The game's generator has not drawn: the lobby had a generator of its own.
  EXPECT_EQ(game->prng.getHash(), Prng::factory("0", 1000).getHash());

  std::vector<double> colors, starts;
  for (Player* p : game->getNonNeutralPlayers()) {
    ASSERT_NE(p->country(), nullptr);
    colors.push_back(p->color());
    starts.push_back(p->startLocation());
  }
  std::sort(colors.begin(), colors.end());
  std::sort(starts.begin(), starts.end());
  // In a sorted list equal colours are neighbours, so finding no equal pair means that all are
  // distinct.
  EXPECT_EQ(std::adjacent_find(colors.begin(), colors.end()), colors.end());
  EXPECT_EQ(starts, (std::vector<double>{0, 1, 2, 3}));  // four players on a four-player map

  // The same id and timestamp give the same choices; the game options keep them.
  auto again = created(s);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(again->getPlayer(double(i)).country()->name, game->getPlayer(double(i)).country()->name);
    EXPECT_EQ(again->getPlayer(double(i)).color(), game->getPlayer(double(i)).color());
    EXPECT_EQ(again->getPlayer(double(i)).startLocation(), game->getPlayer(double(i)).startLocation());
  }
  EXPECT_EQ(game->gameOpts.humanPlayers[0].startPos, game->getPlayer(0).startLocation());
}

TEST(Game, SetUpErrorsSayWhatIsWrong) {
  struct Case {
    const char* what;
    MatchSetup setup;
    std::string message;
  };
  MatchSetup unknownCountry;
  unknownCountry.humans = {human("Player", 9, 0, 0)};
  MatchSetup colors;
  // Nine humans, all with a random colour, are more than the colours go round. They are also too
  // many for the map's four starts, and the expected message shows that colours are drawn first.
  colors.humans = {human("A", 0), human("B", 0), human("C", 0), human("D", 0), human("E", 0),
                   human("F", 0), human("G", 0), human("H", 0), human("I", 0)};
  colors.ais = {};
  MatchSetup seats;
  seats.map = "kduel.map";
  // Three players with fixed colours on the duel map leave the start positions as the only thing
  // that can run out.
  seats.humans = {human("A", 0, 0), human("B", 0, 1)};
  seats.ais = {ai(0, 2)};
  MatchSetup mode;
  mode.adjust = [](GameOptions& o) { o.gameMode = 99; };
  MatchSetup nanMode;
  nanMode.adjust = [](GameOptions& o) { o.gameMode = std::nan(""); };
  MatchSetup noCountries;
  // Only the country is left to chance, while the map sections below take all four countries out
  // of multiplayer, so the draw has no candidates.
  noCountries.humans = {human("Player", kRandomChoice, 0, 0)};
  noCountries.ais = {};
  noCountries.mapSections =
      "[Avalon]\r\nMultiplay=no\r\n[Borealis]\r\nMultiplay=no\r\n"
      "[Corvin]\r\nMultiplay=no\r\n[Dunmark]\r\nMultiplay=no\r\n";
  const std::vector<Case> cases = {
      {"no country to draw from", noCountries, "Random country should have been resolved by now"},
      {"unknown country", unknownCountry, "Unknown multiplayer country index \"9\""},
      {"colours", colors, "Out of available colors to choose from"},
      {"start positions", seats, "Map has fewer starting locations than players"},
      {"game mode", mode, "No game mode found with id 99"},
      {"a game mode that is no number", nanMode, "No game mode found with id NaN"},
  };
  for (const auto& c : cases) {
    // One failing case does not stop the loop, and the trace names the case it belongs to.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(errorOf([&] { created(c.setup); }), c.message);
  }

  MatchSetup nowhere;
  nowhere.map = "kduel.map";
  // Creating the game accepts a fixed start position without looking it up. The error comes from
  // init, when the base unit needs its place.
  nowhere.humans = {human("Player", 0, 0, 7)};
  nowhere.ais = {};
  auto game = created(nowhere);
  EXPECT_EQ(errorOf([&] { game->init(&game->getPlayer(0)); }), "No starting location found for player Player");
  // No integer type can hold 1e300, and C++ leaves such a conversion undefined, so the position
  // has to be refused while it is still a double.
  nowhere.humans = {human("Player", 0, 0, 1e300)};  // a start position from a broken lobby
  auto far = created(nowhere);
  EXPECT_EQ(errorOf([&] { far->init(&far->getPlayer(0)); }), "No starting location found for player Player");

  MatchSetup noBaseUnit;
  // Only Avalon and Borealis may own the base unit now, which leaves Corvin without one.
  noBaseUnit.mapSections = "[KMCV]\r\nOwner=Avalon,Borealis\r\n";
  auto corvin = created(noBaseUnit);  // the AI plays Corvin
  EXPECT_EQ(errorOf([&] { corvin->init(&corvin->getPlayer(0)); }), "No suitable MCV found for player country Corvin");
}

TEST(Game, OptionsAreClampedToTheDialogSettingsOfTheModeRules) {
  // The Battle mode's rules override: MinMoney 2500, MaxMoney 10000; the
  // engine's rules: MinUnitCount 0; no MaxUnitCount.
  struct Case {
    double speed, credits, units;
    double wantSpeed, wantCredits, wantUnits;
  };
  // Speed is clamped to 0..6 and fractions are cut off: 3.7 becomes 3, 12.9 units become 12.
  // Credits of 1234.7 rise to the minimum of 2500 and 99999 fall to 10000, while 500 units stay
  // because no maximum is set.
  for (const Case& c : std::vector<Case>{
           {9.5, 1234.7, -3.2, 6, 2500, 0}, {-1, 99999, 12.9, 0, 10000, 12}, {3.7, 5000.7, 500, 3, 5000, 500}}) {
    SCOPED_TRACE(c.credits);
    MatchSetup s;
    s.adjust = [&](GameOptions& o) {
      o.gameSpeed = c.speed;
      o.credits = c.credits;
      o.unitCount = c.units;
    };
    auto game = created(s);
    EXPECT_EQ(game->gameOpts.gameSpeed, c.wantSpeed);
    EXPECT_EQ(game->gameOpts.credits, c.wantCredits);
    EXPECT_EQ(game->gameOpts.unitCount, c.wantUnits);
    // The running speed comes from the clamped setting, not from the number the lobby sent.
    EXPECT_EQ(game->speed.value(), GameSpeed::computeGameSpeed(c.wantSpeed));
  }
}

TEST(Game, StartingUnitsFollowTheBudget) {
  // Candidates (tech level 10, not base units, owned by a combatant): KRIFLE
  // 100, KSAPPER 500, KHARV 1400, KTANK 900, KSKIM 600 (Avalon and Borealis
  // only): average 700, budget 700 x 10 = 7000.
  // Avalon: vehicles KHARV, KTANK, KSKIM each ceil(2/3 / 3 x 7000 / cost) =
  //   2, 2, 3, leaving 7000 - 2800 - 1800 - 1800 = 600; infantry share 300:
  //   KRIFLE ceil(3) = 3, then 300 left: KSAPPER ceil(0.6) = 1.
  // Corvin: vehicles KHARV, KTANK each ceil(1/3 x 7000 / cost) = 2, 3,
  //   leaving 1500; share 750: KRIFLE 8, then 700 left: KSAPPER 2.
  auto game = started();
  Player& avalon = game->getPlayer(0);
  Player& corvin = game->getPlayer(1);
  EXPECT_EQ(unitsOf(avalon),
            (std::map<std::string, int>{
                {"KMCV", 1}, {"KHARV", 2}, {"KTANK", 2}, {"KSKIM", 3}, {"KRIFLE", 3}, {"KSAPPER", 1}}));
  EXPECT_EQ(unitsOf(corvin),
            (std::map<std::string, int>{{"KMCV", 1}, {"KHARV", 2}, {"KTANK", 3}, {"KRIFLE", 8}, {"KSAPPER", 2}}));

  // The base unit stands on the start location; the others within the
  // spiral, infantry three to a cell at most.
  Tile* start = *game->map().getStartingLocation(0);
  std::map<Tile*, int> infantryPerCell;
  for (GameObject* object : avalon.getOwnedObjects()) {
    ASSERT_TRUE(object->isSpawned);
    Tile* tile = object->position.tile;
    // Only the base unit has an exact place; the rest have to lie within four cells of it in both
    // directions.
    if (object->name == "KMCV") EXPECT_EQ(tile, start);
    EXPECT_LE(std::abs(tile->rx - start->rx), 4);
    EXPECT_LE(std::abs(tile->ry - start->ry), 4);
    if (object->isInfantry()) ++infantryPerCell[tile];
    EXPECT_EQ(static_cast<Techno*>(object)->veteranLevel, VeteranLevel::None);
  }
  for (const auto& [tile, n] : infantryPerCell) EXPECT_LE(n, 3);
  // The starting units are not paid for: the player still has all the credits of the options.
  EXPECT_EQ(avalon.credits(), game->gameOpts.credits);

  MatchSetup none;
  // A unit count of 0 makes the budget 0, which leaves the base unit alone.
  none.adjust = [](GameOptions& o) { o.unitCount = 0; };
  auto bare = started(none);
  EXPECT_EQ(unitsOf(bare->getPlayer(0)), (std::map<std::string, int>{{"KMCV", 1}}));
}

TEST(Game, StartingUnitsFollowTheRulesOfTheMatch) {
  struct Case {
    const char* what;
    std::string more;
    std::function<void(std::string&)> edit;
    double gameMode;
    // An empty map of units means that the case does not check them, not that the player has none.
    std::map<std::string, int> units;  // player 0, Avalon
    std::map<std::string, VeteranLevel> veterancy;
  };
  const auto initialVeteran = [](std::string& text) {
    // Overwrites the 17 characters of the old setting in place. Appending a section would not do
    // for a line that the map text already holds.
    text.replace(text.find("InitialVeteran=no"), 17, "InitialVeteran=yes");
  };
  const std::vector<Case> cases = {
      // A type that costs nothing gets no units (it would never spend the
      // budget). Budget (0 + 500 + 1400 + 900 + 600) / 5 x 10 = 6800;
      // vehicles ceil(1511.1 / cost) = 2, 2, 3, leaving 400; the infantry
      // share is 400 / 2 = 200: KSAPPER ceil(0.4) = 1.
      {"free infantry",
       "[KRIFLE]\r\nCost=0\r\n",
       {},
       1,
       {{"KMCV", 1}, {"KHARV", 2}, {"KTANK", 2}, {"KSKIM", 3}, {"KSAPPER", 1}},
       {}},
      {"the country's veteran units",
       "[Avalon]\r\nVeteranUnits=KTANK\r\n",
       {},
       1,
       {},
       {{"KTANK", VeteranLevel::Veteran}, {"KHARV", VeteranLevel::None}}},
      {"initial veterancy", "", initialVeteran, 1, {}, {{"KTANK", VeteranLevel::Elite}, {"KMCV", VeteranLevel::Elite}}},
      // In the Unholy mode every other base unit comes along, one each; base
      // units are no candidates.
      {"unholy", "[General]\r\nBaseUnit=KMCV,KSKIM\r\n", {}, 4, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Content and options are put together here by hand because a MatchSetup has no field for an
    // edit of the map text.
    auto content = contentWith("kcross.mpr", c.more, c.edit);
    MatchSetup s;
    GameOptions options = optionsFor(s, prepared("kcross.mpr"));
    options.gameMode = c.gameMode;
    auto game = createGame(content, options, "0", 1000);
    game->init(&game->getPlayer(0));
    const auto units = unitsOf(game->getPlayer(0));
    // The exact comparison is made only where a case lists units.
    if (!c.units.empty()) EXPECT_EQ(units, c.units);
    for (const auto& [name, level] : c.veterancy)
      for (GameObject* object : game->getPlayer(0).getOwnedObjects())
        if (object->name == name) EXPECT_EQ(static_cast<Techno*>(object)->veteranLevel, level) << name;
    if (c.gameMode == 4) {
      // The budget alone would give Avalon three KSKIM, as in the usual mode. As a base unit it
      // comes once and is no longer a candidate.
      EXPECT_EQ(units.at("KSKIM"), 1);
      EXPECT_EQ(units.at("KMCV"), 1);
    }
  }
}

TEST(Game, SiloStorageTurnsIntoCredits) {
  // Two silos convert 3 x 2 x the speed factor (4 at speed 6) = 24 of the 30
  // stored a tick, worth 25 credits each; a silo that is destroyed stops.
  auto content = contentWith("kduel.map", "[General]\r\nSiloConversionRate=3\r\n[KPOWR]\r\nSilos=yes\r\n");
  MatchSetup s;
  s.map = "kduel.map";
  auto game = createGame(content, optionsFor(s, prepared("kduel.map")), "0", 1000);
  game->init(&game->getPlayer(0));
  game->start();
  Player& player = game->getPlayer(0);
  std::vector<GameObject*> silos;
  for (int i = 0; i < 2; ++i) {
    GameObject& silo = game->createObject(ObjectType::Building, "KPOWR");
    // The owner is set before the spawn, so each silo is the player's from its first tick.
    game->changeObjectOwner(silo, player);
    game->spawnObject(silo, *game->map().getStartingLocation(1).value());
    silos.push_back(&silo);
  }
  player.tiberiumStorage = 30;
  const double credits = player.credits();
  game->update();
  EXPECT_EQ(player.tiberiumStorage, 6);
  // 24 units at 25 credits each make 600, and 30 - 24 = 6 stay in storage for the next tick.
  EXPECT_EQ(player.credits(), credits + 24 * 25);
  game->destroyObject(*silos[0]);
  game->update();
  // The one silo left could convert 3 x 1 x 4 = 12, but only 6 are stored. Storage stops at 0, and
  // both ticks together have paid 30 x 25 = 750.
  EXPECT_EQ(player.tiberiumStorage, 0);
  EXPECT_EQ(player.credits(), credits + 30 * 25);
}

TEST(Game, MapObjectsWithoutArtAreSkippedWithAWarning) {
  // The capture must exist before the game is started, because the map objects are placed, and the
  // warnings written, during init.
  LogCapture log;
  auto game = started();
  // The generated art describes KPOWR, KTANK and KRIFLE only.
  for (const char* name : {"KPILLB", "KHARV", "KSAPPER", "KHAWK", "KTREE01", "KCRAT01"})
    EXPECT_TRUE(log.contains("Map object '" + std::string(name) + "' has no art section. Skipping.")) << name;
  Player& neutral = *game->getCivilianPlayer();
  // What is left of the neutral player's objects is one of each type that has art.
  EXPECT_EQ(unitsOf(neutral), (std::map<std::string, int>{{"KPOWR", 1}, {"KRIFLE", 1}, {"KTANK", 1}}));
  // A building's centre cell is its corner plus the foundation's centre:
  // (floor(4 / 2 - 0.5), floor(3 / 2 - 0.5)) = (1, 1) for the 4 x 3 KFACT.
  auto& yard = static_cast<Building&>(game->createObject(ObjectType::Building, "KFACT"));
  Tile& corner = *game->map().getStartingLocation(2).value();
  game->spawnObject(yard, corner);
  ASSERT_NE(yard.centerTile, nullptr);
  EXPECT_EQ(yard.centerTile->rx, corner.rx + 1);
  EXPECT_EQ(yard.centerTile->ry, corner.ry + 1);
  auto owned = neutral.getOwnedObjects();
  for (GameObject* object : owned)
    if (object->name == "KTANK") EXPECT_EQ(static_cast<Unit*>(object)->direction, 270);  // map facing 64
}

TEST(Game, BadMapObjectsAreSkippedWithTheirMessages) {
  // The duel map with three more entries: an owner nobody is, a cell off the
  // map, and a unit with no health (dropped without a word).
  std::string text = generatedMapText("kduel.map");
  // The untouched map is parsed first to borrow the cell of a real building, so that two of the
  // three entries have a valid place and fail for their own reason.
  const auto original = data::MapFile::fromString(text);
  const auto& power = original.structures.front();
  const std::string cell = std::to_string(power.rx) + "," + std::to_string(power.ry);
  const std::string structures = "[Structures]\r\n";
  // The entries go directly behind the section header, which keeps them inside the section
  // whatever follows it.
  text.replace(text.find(structures), structures.size(),
               structures + "7=Nobody,KPOWR,256," + cell + ",0,None,1,0,1,Guard,-1,0,None,None,0\r\n" +
                   "8=Neutral,KPOWR,256,900,900,0,None,1,0,1,Guard,-1,0,None,None,0\r\n");
  const std::string units = "[Units]\r\n";
  text.replace(text.find(units), units.size(),
               units + "7=Neutral,KTANK,0," + cell + ",64,Guard,None,0,-1,0,Guard,-1,0\r\n");
  const auto base = prepared("kduel.map");
  auto content = data::withMap(*base.content, std::make_shared<const data::MapFile>(data::MapFile::fromString(text)));
  MatchSetup s;
  s.map = "kduel.map";
  auto game = createGame(content, optionsFor(s, base), "0", 1000);
  // Starting the capture after the game is created is early enough: map objects are placed in
  // init.
  LogCapture log;
  game->init(&game->getPlayer(0));
  EXPECT_TRUE(log.contains("Invalid owner \"Nobody\" for map object"));
  EXPECT_TRUE(log.contains("Invalid map object location (900,900)"));
  // The same counts as without the three entries, so none of them has left an object behind, the
  // silently dropped tank included.
  EXPECT_EQ(unitsOf(*game->getCivilianPlayer()),
            (std::map<std::string, int>{{"KPOWR", 1}, {"KRIFLE", 1}, {"KTANK", 1}}));
}

TEST(Game, TheSameInputsGiveTheSameHashEveryTickAndOneDrawChangesIt) {
  // Two games are built separately from equal input, so anything that depends on memory addresses
  // or on shared state would show up as a difference.
  auto a = started(), b = started();
  const auto traceA = hashTrace(*a, 45);
  const auto traceB = hashTrace(*b, 45);
  EXPECT_EQ(traceA, traceB);

  auto c = started();
  // One extra random number is drawn before the hash of tick 20 is taken. Entries 0 to 19 must
  // still agree, and from 20 on the generators never line up again.
  const auto traceC = hashTrace(*c, 45, [](Game& g, int t) {
    if (t == 20) g.generateRandom();
  });
  EXPECT_TRUE(std::equal(traceA.begin(), traceA.begin() + 20, traceC.begin()));
  for (int t = 20; t < 45; ++t) EXPECT_NE(traceA[t], traceC[t]) << t;

  MatchSetup other;
  // The timestamp is part of the seed, so another one gives another game from the first hash on.
  other.timestamp = 2000;
  auto d = started(other);
  EXPECT_NE(d->getHash(), started()->getHash());
}

TEST(Game, PositionsHashInCanonicalForm) {
  auto game = started();
  GameObject& object = *game->getPlayer(0).getOwnedObjects().front();
  object.position.worldPosition.x = 0.0;
  const auto plus = game->getHash();
  // 0.0 and -0.0 compare equal but differ in their bits. Hashing the raw bits would make two equal
  // worlds look different.
  object.position.worldPosition.x = -0.0;
  EXPECT_EQ(game->getHash(), plus);
  // NaN has no canonical form, so the hash refuses it and names the field instead of giving a
  // number that means nothing.
  object.position.worldPosition.x = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(game->getHash(), std::range_error);
  EXPECT_EQ(errorOf([&] { game->getHash(); }), "Non-finite canonical Float64 in GameObject.position.x");
}

TEST(Game, AnObjectSpawnedDuringATickIsFirstUpdatedInTheNext) {
  auto game = started();
  GameObject& host = *game->getPlayer(0).getOwnedObjects().front();
  Tile& tile = *game->map().getStartingLocation(2).value();
  auto spawning = std::make_unique<SpawningTrait>(tile);
  // The reference is taken before the pointer is moved away; the host object owns the trait
  // afterwards.
  SpawningTrait& spawner = *spawning;
  game->addObjectTrait(host, std::move(spawning));

  game->update();
  ASSERT_NE(spawner.spawned, nullptr);
  EXPECT_TRUE(spawner.spawned->isSpawned);
  // The new object was in the world before this tick ended, yet it was not ticked in the same
  // round. Otherwise the result would depend on where in the list its creator stands.
  EXPECT_EQ(spawner.counter_->ticks, 0);
  game->update();
  EXPECT_EQ(spawner.counter_->ticks, 1);

  // A destroyed object leaves the world and the tick (its traits are gone).
  const auto id = spawner.spawned->id;
  game->destroyObject(*spawner.spawned);
  EXPECT_FALSE(game->world.hasObjectId(id));
  EXPECT_FALSE(game->updatableObjects.contains(id));
  // One more tick would reach a destroyed object if some list still held it.
  game->update();
}

TEST(Game, AnObjectThatDestroysItselfInItsTickIsDisposedSafely) {
  auto game = started();
  GameObject& unit = *game->getPlayer(0).getOwnedObjects().back();
  std::vector<std::string> log;
  game->addObjectTrait(unit, std::make_unique<SelfDestructTrait>(unit, log));
  game->update();
  // The trait finished its tick on live memory after its object was gone.
  EXPECT_EQ(log, (std::vector<std::string>{"disposed", "after destroy 1"}));
  EXPECT_TRUE(unit.isDisposed);
  EXPECT_TRUE(unit.traits.getAll().empty());
  game->update();
  // The second update adds no entry: the trait is not ticked again.
  EXPECT_EQ(log.size(), 2u);
}

TEST(Game, TheEndCheckRunsOnTheFirstTickAndEveryFifteenthAtEverySpeed) {
  for (double speed = 0; speed <= 6; ++speed) {
    SCOPED_TRACE(speed);
    MatchSetup s;
    s.adjust = [speed](GameOptions& o) { o.gameSpeed = speed; };
    auto game = started(s);
    std::vector<int> checks;
    // 61 ticks run from 0 to 60, so the check at tick 60 is still included.
    for (int t = 0; t < 61; ++t) {
      const auto before = game->lastGameEndCheck();
      game->update();
      // A check is noticed by its recorded time changing. Before the first check that time is
      // empty, so tick 0 counts as a change too.
      if (game->lastGameEndCheck() != before) checks.push_back(t);
    }
    EXPECT_EQ(checks, (std::vector<int>{0, 15, 30, 45, 60}));
  }
}

TEST(Game, ALonePlayerDoesNotEndTheGameButTheLastOneStandingDoes) {
  MatchSetup alone;
  alone.ais = {};
  auto game = started(alone);
  // 31 ticks include the end checks of ticks 0, 15 and 30.
  for (int t = 0; t < 31; ++t) game->update();
  EXPECT_EQ(game->status, GameStatus::Started);

  // An observer and one AI: the AI plays alone too.
  MatchSetup watched;
  watched.humans = {human("Watcher", kObserverCountry, kRandomChoice, kRandomChoice)};
  // The setup keeps its one default AI, which is then the only player besides the observer who
  // could win or lose.
  auto watching = started(watched);
  for (int t = 0; t < 31; ++t) watching->update();
  EXPECT_EQ(watching->status, GameStatus::Started);

  auto duel = started();
  int ended = 0;
  auto unsubscribe = duel->onEnd.subscribe([&] { ++ended; });
  Player& enemy = duel->getPlayer(1);
  // Without its base unit the enemy is done in a short game; what it has
  // left is destroyed with it.
  for (GameObject* object : enemy.getOwnedObjects(true))
    if (object->name == "KMCV") duel->destroyObject(*object);
  // The enemy still owns something here, so the zero further down shows that its defeat destroyed
  // the rest.
  EXPECT_GT(enemy.ownedObjectCount(), 0u);
  // 16 ticks cover the end checks of ticks 0 and 15.
  for (int t = 0; t < 16; ++t) duel->update();
  EXPECT_TRUE(enemy.defeated);
  EXPECT_EQ(enemy.ownedObjectCount(), 0u);
  EXPECT_EQ(duel->status, GameStatus::Ended);
  // The end is announced once, although the checks can go on after it.
  EXPECT_EQ(ended, 1);
  const double tick = duel->currentTick();
  duel->update();  // ticks go on after the end
  EXPECT_EQ(duel->currentTick(), tick + 1);
}

TEST(Game, DestroyingCountsKillsLossesAndScore) {
  auto game = started();
  Player& killer = game->getPlayer(0);
  Player& victim = game->getPlayer(1);
  GameObject* tank = nullptr;
  for (GameObject* object : victim.getOwnedObjects())
    if (object->name == "KTANK") tank = object;
  ASSERT_NE(tank, nullptr);
  // No attacking object, only a player: the kill is credited to the player all the same.
  const AttackerInfo attacker{nullptr, &killer};
  int destroyEvents = 0;
  auto unsubscribe = game->events.subscribe(GameEventType::ObjectDestroy, [&](const GameEvent&) { ++destroyEvents; });
  game->destroyObject(*tank, &attacker);
  game->destroyObject(*tank, &attacker);  // once only
  EXPECT_EQ(destroyEvents, 1);
  EXPECT_EQ(killer.counters.killed[std::size_t(ObjectType::Vehicle)], 1);
  EXPECT_EQ(victim.counters.lost[std::size_t(ObjectType::Vehicle)], 1);
  // The tank can still be read after its destruction. The killer's score is the points of its
  // type, counted once despite the second call.
  EXPECT_EQ(killer.score, static_cast<Techno*>(tank)->technoRules().points);
  EXPECT_TRUE(tank->isDestroyed && tank->isDisposed && !tank->isSpawned);
  // Unlike an object in limbo, a destroyed one also leaves its owner.
  EXPECT_FALSE(victim.ownsObject(*tank));
}

TEST(Game, LimboTakesAnObjectOutOfTheWorldButNotFromItsOwnerAndKeepsItsSelection) {
  auto game = started();
  Player& player = game->getPlayer(0);
  Techno* found = nullptr;
  for (GameObject* object : player.getOwnedObjects())
    if (object->name == "KTANK") found = static_cast<Techno*>(object);
  ASSERT_NE(found, nullptr);
  Techno& unit = *found;
  Tile& tile = *unit.position.tile;
  const auto id = unit.id;
  UnitSelection& selection = game->unitSelection();
  // The hash from before selecting is kept for comparison: if the selection entered it, two
  // machines playing the same match would never agree.
  const auto hash = game->getHash();
  selection.addToSelection(unit);
  selection.addUnitsToGroup(3, {&unit}, false);
  EXPECT_EQ(game->getHash(), hash);  // the local selection is not part of the world

  game->limboObject(unit, LimboData{false, std::nullopt, true});
  EXPECT_FALSE(game->world.hasObjectId(id));
  EXPECT_TRUE(player.ownsObject(unit));
  // The plain list leaves out objects in limbo and the list with `true` includes them, so they
  // differ by this one unit.
  EXPECT_EQ(player.getOwnedObjects().size() + 1, player.getOwnedObjects(true).size());
  EXPECT_FALSE(selection.isSelected(unit));
  // A plain spawn would drop what was stored for the unit's return, so it is refused for as long
  // as the limbo data is attached.
  EXPECT_EQ(errorOf([&] { game->spawnObject(unit, tile); }),
            "Object " + unit.name + "#" + std::to_string(id) +
                " is in limbo. Use unlimboObject instead or clear limboData first");
  game->unlimboObject(unit, tile);
  EXPECT_TRUE(game->world.hasObjectId(id));
  EXPECT_TRUE(selection.isSelected(unit));
  EXPECT_EQ(selection.getGroupOf(unit), 3);
  // The return has used up the limbo data, so a second one has nothing to work with.
  EXPECT_EQ(errorOf([&] { game->unlimboObject(unit, tile); }),
            "Object " + unit.name + "#" + std::to_string(id) + " has no limboData attached");

  // Without selecting again: the group stays, the selection does not.
  game->limboObject(unit, LimboData{});
  // The last argument turns off selecting the unit again, and only that: its control group comes
  // back as before.
  game->unlimboObject(unit, tile, true);
  EXPECT_FALSE(selection.isSelected(unit));
  EXPECT_EQ(selection.getGroupOf(unit), 3);

  // Leaving the local player leaves its selection and groups.
  selection.addToSelection(unit);
  int ownerChanges = 0;
  auto unsubscribe =
      game->events.subscribe(GameEventType::ObjectOwnerChange, [&](const GameEvent&) { ++ownerChanges; });
  // Ownership moves from one player's list to the other's in one step. The second call finds the
  // owner unchanged and must stay silent.
  game->changeObjectOwner(unit, game->getPlayer(1));
  game->changeObjectOwner(unit, game->getPlayer(1));  // no change, no event
  EXPECT_EQ(ownerChanges, 1);
  EXPECT_FALSE(selection.isSelected(unit));
  EXPECT_EQ(selection.getGroupOf(unit), std::nullopt);
  EXPECT_TRUE(game->getPlayer(1).ownsObject(unit));
  EXPECT_FALSE(player.ownsObject(unit));
}

TEST(Game, LobbyTeamsBecomeAlliances) {
  MatchSetup s;
  // The human and the first AI share team 1, the second AI is alone on team 0.
  s.humans = {human("Player", 0, 0, 0, 1)};
  s.ais = {ai(2, 1, 1, 1), ai(3, 2, 2, 0)};
  auto game = started(s);
  EXPECT_TRUE(game->alliances.areAllied(game->getPlayer(0), game->getPlayer(1)));
  EXPECT_FALSE(game->alliances.areAllied(game->getPlayer(0), game->getPlayer(2)));
  // Of the three pairs among the players one is allied, which leaves 0 against 2 and 1 against 2.
  EXPECT_EQ(game->getHostilePairs().size(), 2u);
  EXPECT_EQ(game->alliances.getHash(), kestrum::fnv32a({0, 1, 1}));

  // The world hash follows the players and the alliances.
  const auto hash = game->getHash();
  // A single credit is enough to change the hash, so a difference in money between two runs is
  // noticed at once.
  game->getPlayer(2).setCredits(game->getPlayer(2).credits() + 1);
  const auto richer = game->getHash();
  EXPECT_NE(richer, hash);
  int changes = 0;
  auto unsubscribe = game->events.subscribe(GameEventType::AllianceChange, [&](const GameEvent& e) {
    // The cast is unchecked and relies on the subscription being for this event type only.
    changes += static_cast<const AllianceChangeEvent&>(e).formed ? 1 : 0;
  });
  const Alliance& formed = game->alliances.forceAlliance(game->getPlayer(0), game->getPlayer(2));
  game->onAllianceChange(formed, game->getPlayer(2), true);
  // Forcing the alliance and reporting it raise one event together, not one each.
  EXPECT_EQ(changes, 1);
  EXPECT_NE(game->getHash(), richer);
}

TEST(Game, ACampaignMapPlaysItsHouses) {
  const auto match = prepared("kcamp01.map");
  // The options name no players: in a campaign they come from the houses of the map.
  GameOptions options;
  auto game = createGame(match.content, options, "campaign:kcamp01", 0, {.campaign = true});
  std::vector<std::string> names;
  for (Player* p : game->getAllPlayers()) names.push_back(p->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Avalon", "Corvin", "@@NEUTRAL@@"}));
  EXPECT_FALSE(game->getPlayer(0).isAi());
  EXPECT_TRUE(game->getPlayer(1).isAi());
  EXPECT_TRUE(game->campaignMode);
  EXPECT_EQ(game->nextScenario, std::optional<std::string>("kcamp02.map"));
  // House names are found in any letter case, and an unknown one gives null.
  EXPECT_EQ(game->getPlayerByHouseName("avalon"), &game->getPlayer(0));
  EXPECT_EQ(game->getPlayerByHouseName("Nowhere"), nullptr);
  game->init(defaultLocalPlayer(*game));
  game->start();
  // The houses' own credits, and no starting units in the campaign.
  EXPECT_EQ(game->getPlayer(0).credits(), 5000);
  EXPECT_EQ(game->getPlayer(1).credits(), 8000);
  EXPECT_EQ(unitsOf(game->getPlayer(1)).count("KMCV"), 0u);

  // A recorded outcome is final and ends the match.
  game->lose(&game->getPlayer(1));
  ASSERT_TRUE(game->getCampaignResult());
  EXPECT_TRUE(game->getCampaignResult()->victory);  // the enemy lost
  EXPECT_EQ(game->getCampaignResult()->nextScenario, std::optional<std::string>("kcamp02.map"));
  EXPECT_EQ(game->status, GameStatus::Ended);
  // Comes after the outcome is recorded and must not turn it around, though it declares the enemy
  // the winner.
  game->win(&game->getPlayer(1));
  EXPECT_TRUE(game->getCampaignResult()->victory);
}

TEST(Game, ACampaignEndsByItsTriggersWhenTheyScriptTheOutcome) {
  // Without a scripted outcome the last enemy house gone ends the mission;
  // with a trigger action Win (1) on the map the end is the triggers' to say.
  for (const bool scripted : {false, true}) {
    SCOPED_TRACE(scripted);
    auto content = contentWith("kcamp01.map", "", [scripted](std::string& text) {
      // Swaps the 14 characters of the action's beginning, so that action 28 becomes action 1,
      // which is Win. The rest of the line stays.
      if (scripted) text.replace(text.find("01000002=1,28,"), 14, "01000002=1,1,");
    });
    auto game = createGame(content, GameOptions{}, "campaign:kcamp01", 0, {.campaign = true});
    game->init(defaultLocalPlayer(*game));
    game->start();
    Player& enemy = game->getPlayer(1);
    // Done before the first update, so the end check of tick 0 already finds the enemy without
    // objects.
    for (GameObject* object : enemy.getOwnedObjects(true)) game->destroyObject(*object);
    for (int t = 0; t < 16; ++t) game->update();
    // With a scripted outcome the enemy is not even marked as defeated, although it owns nothing.
    EXPECT_EQ(enemy.defeated, !scripted);
    EXPECT_EQ(game->status, scripted ? GameStatus::Started : GameStatus::Ended);
    // Running out of enemies ends the match without recording a result; that takes a win or a
    // loss.
    EXPECT_FALSE(game->getCampaignResult());
  }

  // A mission of one house (the player's, here Corvin with the map's
  // objects) has no enemy to run out of.
  auto content = contentWith("kcamp01.map", "", [](std::string& text) {
    // Both texts have to match the map exactly, line ends included. The first edit leaves Corvin
    // as the only house, the second hands it to the player.
    const std::string houses = "0=Avalon\r\n1=Corvin\r\n", control = "Country=Corvin\r\nPlayerControl=no";
    text.replace(text.find(houses), houses.size(), "0=Corvin\r\n");
    text.replace(text.find(control), control.size(), "Country=Corvin\r\nPlayerControl=yes");
  });
  auto lone = createGame(content, GameOptions{}, "campaign:kcamp01", 0, {.campaign = true});
  ASSERT_EQ(lone->getCombatants().size(), 1u);
  lone->init(defaultLocalPlayer(*lone));
  ASSERT_EQ(lone->localPlayer, &lone->getPlayer(0));
  // The player has to own something, or the game might end because he has nothing left, which is
  // not the case tested here.
  ASSERT_GT(lone->getPlayer(0).ownedObjectCount(), 0u);
  lone->start();
  // Long enough for three end checks, at ticks 0, 15 and 30.
  for (int t = 0; t < 31; ++t) lone->update();
  EXPECT_EQ(lone->status, GameStatus::Started);
}

TEST(Game, UnitsForPlayersAreUnitsOnly) {
  auto game = started();
  const auto& power = static_cast<const data::TechnoRules&>(game->rules().getObject("KPOWR", ObjectType::Building));
  // The rules passed in are valid, but they describe a building, and only units can be created
  // this way.
  EXPECT_EQ(errorOf([&] { game->createUnitForPlayer(power, game->getPlayer(0)); }),
            "Attempted to create an invalid unit type \"Building\"");
  const auto& tank = static_cast<const data::TechnoRules&>(game->rules().getObject("KTANK", ObjectType::Vehicle));
  Techno& unit = game->createUnitForPlayer(tank, game->getPlayer(0));
  EXPECT_EQ(unit.owner, &game->getPlayer(0));
  // The price comes from the type's rules: 900 for a KTANK.
  EXPECT_EQ(unit.purchaseValue, 900);
  EXPECT_FALSE(unit.isSpawned);
  // Creating a unit does not put it into the world. Until it is spawned it cannot be found by its
  // id, so the caller has to keep the reference.
  EXPECT_EQ(errorOf([&] { game->getObjectById(unit.id); }),
            "Object with id " + std::to_string(unit.id) + " doesn't exist");
  EXPECT_FALSE(game->world.hasObjectId(unit.id));

  const std::string state = game->debugGetState();
  // The game has been started but not updated, so it is still at tick 0.
  EXPECT_NE(state.find("tick 0\n"), std::string::npos);
  EXPECT_NE(state.find("player 0 Player credits"), std::string::npos);
  game->dispose();
  // Disposing of the game also reaches objects that were created but never spawned.
  EXPECT_TRUE(unit.isDisposed);
}

TEST(Game, WorldTraitSlotsAreInTheirOrder) {
  std::vector<std::string> names;
  for (const auto& slot : worldTraitSlots()) names.emplace_back(slot.name);
  // The whole list is compared, so a slot that is added, renamed or moved fails here and the order
  // has to be changed on purpose.
  EXPECT_EQ(names, (std::vector<std::string>{"PowerTrackingTrait", "SellTrait", "RadarTrait", "ProductionTrait",
                                             "MapShroudTrait", "MapRadiationTrait", "MapLightingTrait",
                                             "SuperWeaponsTrait", "DisguiseDetectionTrait", "SensorDetectionTrait",
                                             "LowPowerDegradeTrait", "CrateGeneratorTrait", "StalemateDetectTrait"}));
  // The last slot, StalemateDetectTrait, is marked as multiplayer only.
  EXPECT_TRUE(worldTraitSlots().back().multiplayerOnly);
}

}  // namespace kestrum::sim
