// Behaviour of the traits objects get from the factory: the traits a few
// generated types end up with, idle actions, crashing.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "data/content/match_preparation.h"
#include "data/content/mounted_content.h"
#include "engine/generated_game_support.h"
#include "engine/objects_support.h"
#include "gamegen/writers/game_folder.h"
#include "sim/game/game.h"
#include "sim/game/game_factory.h"
#include "sim/objects/crashable_trait.h"
#include "sim/objects/entering/garrison_trait.h"
#include "sim/objects/entering/transport_trait.h"
#include "sim/objects/health_trait.h"
#include "sim/objects/idle_action_trait.h"
#include "sim/objects/orders/order_trait_attachers.h"
#include "sim/objects/orders/rally_point_trait.h"
#include "sim/objects/suppression_trait.h"
#include "sim/objects/tasks/wait_ticks_task.h"
#include "sim/objects/techno.h"
#include "sim/objects/unit_order_trait.h"

using namespace kestrum;
using sim::ObjectType;

namespace {

// Gives a trait a readable name by trying the known classes in turn, since the trait lists hold
// plain base pointers.
std::string traitName(const sim::Trait* t) {
  if (dynamic_cast<const sim::UnitOrderTrait*>(t)) return "UnitOrderTrait";
  if (dynamic_cast<const sim::SuppressionTrait*>(t)) return "SuppressionTrait";
  if (dynamic_cast<const sim::IdleActionTrait*>(t)) return "IdleActionTrait";
  if (dynamic_cast<const sim::CrashableTrait*>(t)) return "CrashableTrait";
  if (dynamic_cast<const sim::TransportTrait*>(t)) return "TransportTrait";
  if (dynamic_cast<const sim::GarrisonTrait*>(t)) return "GarrisonTrait";
  if (dynamic_cast<const sim::RallyPointTrait*>(t)) return "RallyPointTrait";
  if (dynamic_cast<const sim::HealthTrait*>(t)) return "HealthTrait";
  // A trait outside the list above still yields a text, so an unexpected one shows up as a
  // mismatch in the comparison instead of being dropped. The spelling depends on the compiler, so
  // no expected list can rely on it.
  return typeid(*t).name();
}

TEST(ObjectFactory, GeneratedTypesGetTheirTraitsInOrder) {
  test::GeneratedObjects objects;
  // Has to come before the first create, because the attachers run while an object is being made;
  // objects made earlier would lack their order traits.
  sim::registerOrderTraitAttachers(objects.factory);  // as the game does
  struct Case {
    ObjectType type;
    const char* name;
    std::vector<std::string> traits;
  };
  const std::vector<Case> cases = {
      {ObjectType::Infantry, "KRIFLE", {"UnitOrderTrait", "SuppressionTrait", "IdleActionTrait", "HealthTrait"}},
      {ObjectType::Infantry, "KSAPPER", {"UnitOrderTrait", "IdleActionTrait", "HealthTrait"}},  // Fearless
      {ObjectType::Vehicle, "KTANK", {"UnitOrderTrait", "HealthTrait"}},
      {ObjectType::Aircraft, "KHAWK", {"UnitOrderTrait", "CrashableTrait", "HealthTrait"}},
      {ObjectType::Building, "KBARR", {"UnitOrderTrait", "RallyPointTrait", "HealthTrait"}},
      {ObjectType::Building, "KPOWR", {"UnitOrderTrait", "HealthTrait"}},
      {ObjectType::Terrain, "KTREE01", {"HealthTrait"}},
  };
  for (const Case& c : cases) {
    auto obj = objects.factory.create(c.type, c.name);
    std::vector<std::string> names;
    for (const sim::Trait* t : obj->traits.getAll()) names.push_back(traitName(t));
    // Whole lists are compared, so an extra trait or two swapped ones fail just as an absent one
    // does.
    EXPECT_EQ(names, c.traits) << c.name;
  }
}

// Scripted random numbers; counts how many were drawn.
struct Draws {
  std::deque<double> values;
  int drawn = 0;
  // The returned function keeps a pointer to this object, so the Draws must outlive it. Functions
  // from repeated calls all take from the same queue and add to the same counter.
  std::function<double()> fn() {
    return [this] {
      ++drawn;
      // A draw beyond the script ends the test with an exception, so code that draws once too
      // often cannot go on with a made-up number. The draw is counted before the throw.
      if (values.empty()) throw std::logic_error("no random number left");
      const double v = values.front();
      values.pop_front();
      return v;
    };
  }
};

TEST(IdleActions, CooldownFromTheFrequencyThenAnActionThenAnotherCooldown) {
  test::GeneratedObjects objects;
  auto rifleObj = objects.factory.create(ObjectType::Infantry, "KRIFLE");
  auto& rifle = rifleObj->traits.get<sim::IdleActionTrait>();
  Draws draws{{0.2, 0.9}};
  const double f = 1;  // the frequency the rules' value stands for, in its stored form

  // A tick with tasks neither starts the count nor takes a number: the count of one draw checked
  // further down leaves no room for it.
  rifle.tick(/*hasTasks=*/true, draws.fn(), f);
  EXPECT_FALSE(rifle.counting());
  // (1 - 0.1) * 15 is 13.5, cut to 13.
  rifle.tick(false, draws.fn(), f);  // first idle tick: floor((1 - 0.2 * 0.5) * 15)
  EXPECT_TRUE(rifle.counting());
  EXPECT_EQ(rifle.cooldown(), 13);
  // Twelve ticks bring 13 down to 1 without another draw. The action falls due on the tick after
  // that.
  for (int i = 0; i < 12; ++i) rifle.tick(false, draws.fn(), f);
  EXPECT_EQ(rifle.cooldown(), 1);
  EXPECT_EQ(draws.drawn, 1);
  // Due: not timid, so it plays an animation without a draw; then the next cool-down.
  rifle.tick(false, draws.fn(), f);
  EXPECT_EQ(rifle.idleAnimations(), 1);
  EXPECT_EQ(draws.drawn, 2);
  // (1 - 0.45) * 15 is 8.25, so the new cool-down is 8. It starts in the same tick that played the
  // animation.
  EXPECT_EQ(rifle.cooldown(), std::floor((1 - 0.9 * 0.5) * 15));
  // Any task switches it off; idle again, it draws afresh.
  rifle.tick(true, draws.fn(), f);
  EXPECT_FALSE(rifle.counting());

  // The frequency as the rules give it: IdleActionFrequency=2 is stored as 120.
  EXPECT_EQ(objects.rules->audioVisual.idleActionFrequency, 120);
  // A draw of 0 takes nothing off the frequency, so the cool-down is the full 120 * 15 = 1800
  // ticks.
  Draws one{{0}};
  auto sapper = objects.factory.create(ObjectType::Infantry, "KSAPPER");
  sapper->traits.get<sim::IdleActionTrait>().tick(false, one.fn(), 120);
  EXPECT_EQ(sapper->traits.get<sim::IdleActionTrait>().cooldown(), 1800);
}

TEST(IdleActions, TimidInfantryAndCowsWanderOnAHighDraw) {
  test::GeneratedObjects objects;
  struct Case {
    const char* name;
    double frequency;
    std::vector<double> draws;  // cool-down, then the wander draw, then the next cool-down
    double firstCooldown;
    bool wanders;
  };
  const std::vector<Case> cases = {
      {"KCIV", 1, {1, 0.6, 0}, 7, true},   // floor((1 - 0.5) * 15)
      {"KCIV", 1, {1, 0.5, 0}, 7, false},  // not above 0.5: an animation
      {"COW", 120, {1, 0.7, 0}, 7, true},  // cows use a frequency of at most 1
      {"KRIFLE", 1, {1, 0}, 7, false},     // others never wander, and draw nothing for it
  };
  for (const Case& c : cases) {
    auto obj = objects.factory.create(ObjectType::Infantry, c.name);
    int wanders = 0;
    // A second idle trait is built by hand so that its wander callback can count calls instead of
    // moving the unit. The one the factory gave the object is not ticked here, and so does not
    // disturb the script.
    sim::IdleActionTrait idle(static_cast<sim::Infantry&>(*obj), [&](sim::Infantry&) { ++wanders; });
    Draws draws{{c.draws.begin(), c.draws.end()}};
    // The first draw is 1, which halves the frequency: floor(0.5 * 15) = 7. The cow passes 120,
    // and without its limit of 1 it would get floor(60 * 15) = 900.
    idle.tick(false, draws.fn(), c.frequency);
    EXPECT_EQ(idle.cooldown(), c.firstCooldown) << c.name;
    // Six ticks bring the 7 down to 1 and the seventh acts, then draws the next cool-down.
    for (int i = 0; i < 7; ++i) idle.tick(false, draws.fn(), c.frequency);
    EXPECT_EQ(wanders, c.wanders ? 1 : 0) << c.name;
    EXPECT_EQ(idle.idleAnimations(), c.wanders ? 0 : 1) << c.name;
    // An empty script proves the number of draws: three for the timid infantry and the cow, where
    // the second decides on wandering, and two for the rifleman. One draw fewer would leave a
    // value behind.
    EXPECT_TRUE(draws.values.empty()) << c.name;
  }
}

// A started match on the generated four-player map.
std::unique_ptr<sim::Game> startedMatch() {
  // Mounted on the first call and shared by every later match in the process. The content is not
  // deleted and the folder is static as well, so neither can go away while a match still uses
  // them.
  static data::MountedContent* mounted = [] {
    auto* c = new data::MountedContent();
    static auto folder = gamegen::generateGameFolder();
    c->initVfs(data::contentProfile("ra2"), test::rfsOf(folder));
    c->mountImportedGame({test::engineResources()});
    return c;
  }();
  const auto match = data::prepareMatch(*mounted, "kcross.mpr");
  sim::GameOptions options = sim::lobbyDefaults(*match.content, *match.content->map, match.mapName);
  sim::HumanPlayerOptions human;
  human.name = "Player";
  human.countryId = 0, human.colorId = 0, human.startPos = 0;
  // One human with fixed country, colour and start position, so that nothing about this player is
  // left to chance.
  options.humanPlayers = {human};
  auto game = sim::createGame(match.content, options, "0", 1000);
  // init comes before start, and the caller gets a running match that can be updated at once.
  game->init(sim::defaultLocalPlayer(*game));
  game->start();
  return game;
}

// The cell is dereferenced without a check, so the map must have one at half its width and height.
// The reference is valid only as long as the game is.
sim::Tile& middleCell(sim::Game& game) {
  const auto size = game.map().tiles().getMapSize();
  return *game.map().tiles().getByMapCoords(size.width / 2, size.height / 2);
}

TEST(Crashing, FallsAloneAnnouncedOnceAndIsDestroyedOnTheGround) {
  auto game = startedMatch();
  auto& hawk = static_cast<sim::Aircraft&>(game->createObject(ObjectType::Aircraft, "KHAWK"));
  game->spawnObject(hawk, middleCell(*game));
  auto& orders = hawk.traits.get<sim::UnitOrderTrait>();
  // A wait of 100 ticks is far longer than the handful of updates below, so it cannot run out and
  // be taken off the list before its count is compared.
  orders.addTask(std::make_unique<sim::WaitTicksTask>(100));
  // Must run before the count is read, so that the later comparison is between two states of a
  // wait already under way.
  game->update();  // the wait starts
  const double ground = hawk.position.worldPosition.y;
  hawk.position.setAbsoluteWorldHeight(ground + 12);  // three falls of 5 leptons
  hawk.isCrashing = true;

  int announced = 0, destroyed = 0;
  game->events.subscribe(sim::GameEventType::ObjectCrashing, [&](const sim::GameEvent&) { ++announced; });
  game->events.subscribe(sim::GameEventType::ObjectDestroy, [&](const sim::GameEvent&) { ++destroyed; });
  // Read after the wait has started and before the first crash update, as the mark against which
  // the paused task is checked.
  const auto waited = static_cast<const sim::WaitTicksTask&>(*orders.getTasks().front()).ticksLeft();
  game->update();
  game->update();
  EXPECT_FALSE(hawk.isDestroyed);
  // Two falls of 5 leave 12 - 10 = 2 leptons above the ground, so the aircraft is still in the air
  // and not yet destroyed.
  EXPECT_DOUBLE_EQ(hawk.position.worldPosition.y, ground + 2);
  // Only the crash ran: the unit's tasks stood still.
  EXPECT_EQ(static_cast<const sim::WaitTicksTask&>(*orders.getTasks().front()).ticksLeft(), waited);
  game->update();
  EXPECT_TRUE(hawk.isDestroyed);
  // The third fall would reach 3 leptons below the ground. The height stops at the ground instead,
  // and the object is destroyed in that same update.
  EXPECT_DOUBLE_EQ(hawk.position.worldPosition.y, ground);
  // Three crash updates ran but the announcement came once, so it belongs to the start of the
  // crash and not to each fall.
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(destroyed, 1);
}

TEST(Crashing, LeavingTheHardBoundsDestroysAndOtherLocomotorsCannotCrash) {
  auto game = startedMatch();
  auto& hawk = static_cast<sim::Aircraft&>(game->createObject(ObjectType::Aircraft, "KHAWK"));
  game->spawnObject(hawk, middleCell(*game));
  // Lifted 1000 leptons, so that one fall of 5 cannot reach the ground and only the position
  // outside the bounds can explain the destruction.
  hawk.position.setAbsoluteWorldHeight(hawk.position.worldPosition.y + 1000);
  // The cell lies off the map, so placeholders have to be allowed; without the flag the move
  // itself would throw before the crash was tested.
  hawk.position.moveToTileCoords(-4, -4, /*allowPlaceholders=*/true);
  hawk.isCrashing = true;
  game->update();
  EXPECT_TRUE(hawk.isDestroyed);

  auto& tank = static_cast<sim::Vehicle&>(game->createObject(ObjectType::Vehicle, "KTANK"));
  game->spawnObject(tank, middleCell(*game));
  // The factory gives a tank no crash trait, so one is added by hand to reach the check on the
  // locomotor.
  tank.addTrait(std::make_unique<sim::CrashableTrait>(tank));
  tank.isCrashing = true;
  try {
    game->update();
    ADD_FAILURE() << "a tank crashed";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Crashing logic not implemented for locomotor Vehicle");
  }
}

// Logs the notifications its object forwards, and its ticks.
struct Listener : sim::Trait, sim::NotifyTick, sim::NotifySpawn, sim::NotifyUnspawn, sim::NotifyDestroy {
  Listener(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
  void onTick(sim::Game&) override { log.push_back(name + ":tick"); }
  void onSpawn(sim::GameObject&, sim::Game&) override { log.push_back(name + ":spawn"); }
  void onUnspawn(sim::GameObject&, sim::Game&) override { log.push_back(name + ":unspawn"); }
  void onDestroy(sim::GameObject&, const sim::AttackerInfo*, bool, sim::Game&) override {
    log.push_back(name + ":destroy");
  }
  std::string name;
  // Kept by reference, so the vector must stay alive for as long as the object can still notify
  // this trait.
  std::vector<std::string>& log;
};
// Adds only the marker and no behaviour of its own, so a difference between the two listeners in
// the log can come only from the marker.
struct WarpListener : Listener, sim::TicksWhenWarpedOut {
  using Listener::Listener;
};

TEST(ObjectLifeCycle, NotificationsReachTheTraitsAndWarpedOutTechnosTickOnlyMarkedTraits) {
  auto game = startedMatch();
  std::vector<std::string> log;
  auto& tank = static_cast<sim::Vehicle&>(game->createObject(ObjectType::Vehicle, "KTANK"));
  tank.addTrait(std::make_unique<Listener>("a", log));
  tank.addTrait(std::make_unique<WarpListener>("b", log));
  game->spawnObject(tank, middleCell(*game));
  // The tank is updated directly instead of through the game, so one call gives exactly one round
  // of ticks.
  tank.update(*game);
  // From here the plain listener stays silent and the marked one goes on, which is why "b:tick"
  // stands twice in a row in the expected log.
  tank.warpedOut = true;
  tank.update(*game);
  // Destroying also takes the object off the map: each trait hears of the destruction first and of
  // the unspawn afterwards.
  game->destroyObject(tank);
  EXPECT_EQ(log, (std::vector<std::string>{"a:spawn", "b:spawn", "a:tick", "b:tick", "b:tick", "a:destroy", "b:destroy",
                                           "a:unspawn", "b:unspawn"}));
  EXPECT_TRUE(tank.isDisposed);
}

TEST(Buildings, CentreCellIsTheSpawnCellPlusTheFoundationCentre) {
  auto game = startedMatch();
  sim::Tile& corner = middleCell(*game);
  struct Case {
    const char* name;
    int dx, dy;  // (floor(w / 2 - 0.5), floor(h / 2 - 0.5))
  };
  // For 4 x 3 the offsets are floor(1.5) = 1 and floor(1) = 1, for 2 x 2 both are floor(0.5) = 0.
  // An even side therefore rounds towards the spawn cell.
  for (const Case& c : {Case{"KFACT", 1, 1} /* 4 x 3 */, Case{"KPOWR", 0, 0} /* 2 x 2 */, Case{"KBARR", 0, 0}}) {
    auto& building = static_cast<sim::Building&>(game->createObject(ObjectType::Building, c.name));
    game->spawnObject(building, corner);
    EXPECT_EQ(building.centerTile, game->map().tiles().getByMapCoords(corner.rx + c.dx, corner.ry + c.dy)) << c.name;
    // Taken off the map again, because the next building is spawned on the same corner.
    game->unspawnObject(building);
  }
}

TEST(IdleActions, DrawFromTheGamesGenerator) {
  auto game = startedMatch();
  auto& rifle = static_cast<sim::Infantry&>(game->createObject(ObjectType::Infantry, "KRIFLE"));
  game->spawnObject(rifle, middleCell(*game));
  auto& idle = rifle.traits.get<sim::IdleActionTrait>();
  // Tick the unit alone, so that nobody else draws in between.
  rifle.update(*game);
  // An assertion that stops the test, since the last random number read below means something only
  // if the unit has just drawn one.
  ASSERT_TRUE(idle.counting());
  const double r = *game->prng.getLastRandom();
  // The same formula as with scripted draws, at the stored frequency of 120. A draw of 0.5, for
  // example, gives (120 - 30) * 15 = 1350.
  EXPECT_EQ(idle.cooldown(), std::floor(std::max(0.0, 120 - r * 120 * 0.5) * 15));
}

}  // namespace
