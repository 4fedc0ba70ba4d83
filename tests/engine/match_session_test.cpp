// The match session the page's door and the headless runner drive: its
// snapshot describes the world row by row, its events outlive their objects
// and reach the page only once, and queued actions wait for the next turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "data/content/match_preparation.h"
#include "data/content/mounted_content.h"
#include "data/maps/map_file.h"
#include "data/rules/object_rules.h"
#include "generated_game_support.h"
#include "sim/game/game.h"
#include "sim/game/game_event_type.h"
#include "sim/map/tile_collection.h"
#include "sim/objects/game_object.h"
#include "sim/objects/health_trait.h"
#include "sim/objects/techno.h"
#include "sim/players/player.h"
#include "sim/session/match_session.h"

namespace kestrum::sim {
namespace {

data::MountedContent& mounted() { return test::mountedGeneratedGame(); }

// Builds a skirmish of one human and one AI player on the given map. Two calls with the same map
// get the same options, which the comparison of hashes further down depends on.
std::unique_ptr<MatchSession> session(const std::string& map = "kduel.map") {
  const auto prepared = data::prepareMatch(mounted(), map);
  MatchSetup setup;
  setup.content = prepared.content;
  HumanPlayerOptions human;
  human.name = "Player";
  setup.options = skirmishOptions(*prepared.content, {prepared.mapName, prepared.mapDigest, prepared.mapTitle, 0, 0},
                                  {human}, {AiPlayerOptions{}});
  return std::make_unique<MatchSession>(setup);
}

// Walks the world's objects in their order and compares owners by address. It throws when the
// player has no unit, so the caller need not test the returned reference.
Techno& firstUnitOf(Game& game, const Player& player) {
  for (auto* object : game.world.getAllObjects()) {
    if (!object->isUnit()) continue;
    auto& techno = static_cast<Techno&>(*object);
    if (techno.owner == &player) return techno;
  }
  throw std::runtime_error("the player has no unit");
}

TEST(MatchSession, TheSnapshotDescribesEverySpawnedObjectInSpawnOrder) {
  auto match = session();
  // Five turns at 0, 100, 200, 300 and 400 milliseconds let the world run before it is described.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(match->doGameTurn(i * 100.0));
  Game& game = match->game();
  auto& unit = firstUnitOf(game, *match->localPlayer());
  // Health and rank are set after the last turn, so no turn can change them before the snapshot is
  // taken.
  unit.traits.get<HealthTrait>().setHitPoints(unit.traits.get<HealthTrait>().maxHitPoints() / 4);
  unit.veteranLevel = VeteranLevel::Elite;

  const WorldSnapshot& s = match->refreshSnapshot();
  // Taken with no turn in between, so row i of the snapshot and object i of the list are the same
  // object.
  const auto objects = game.world.getAllObjects();
  ASSERT_EQ(s.size(), objects.size());
  // Keeps the loop from passing on a world that is empty or nearly so.
  ASSERT_GT(s.size(), 10u);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const GameObject& o = *objects[i];
    SCOPED_TRACE(o.name);
    EXPECT_EQ(s.id[i], o.id);
    EXPECT_EQ(s.kind[i], static_cast<std::uint8_t>(o.type));
    EXPECT_EQ(s.typeIndex[i], o.rules.index);
    EXPECT_EQ(s.x[i], o.position.worldPosition.x);
    EXPECT_EQ(s.y[i], o.position.worldPosition.y);
    EXPECT_EQ(s.z[i], o.position.worldPosition.z);
    // An object that is no techno and a techno without an owner both appear as -1 in the owner
    // column.
    const int owner = o.isTechno() && static_cast<const Techno&>(o).owner
                          ? static_cast<const Techno&>(o).owner->playerListIndex()
                          : -1;
    EXPECT_EQ(s.owner[i], owner);
  }
  // Turns the unit's id into its row number, since the columns are parallel arrays with one entry
  // per object.
  const auto row = std::find(s.id.begin(), s.id.end(), unit.id) - s.id.begin();
  EXPECT_FLOAT_EQ(s.health[row], 0.25f);
  // Compares the whole value: Elite is stored as 2 in the veterancy bits, and no other flag may be
  // set for this unit.
  EXPECT_EQ(s.flags[row], 2 << WorldSnapshot::kVeterancyShift);
  EXPECT_EQ(s.owner[row], match->localPlayer()->playerListIndex());
}

TEST(MatchSession, EventsOutliveTheirObjectsAndAreDrainedOnce) {
  auto match = session();
  Game& game = match->game();
  std::vector<BufferedEvent> events;
  // Empties the buffer of the spawns from init, so the later drain holds just what happened after
  // this point.
  match->events().drainInto(events);
  // The map's objects and the starting units were spawned inside init, which
  // the buffer already heard.
  const auto spawns = std::count_if(events.begin(), events.end(), [](const BufferedEvent& e) {
    return e.type == static_cast<std::uint32_t>(GameEventType::ObjectSpawn);
  });
  EXPECT_EQ(static_cast<std::size_t>(spawns), game.world.size());

  match->doGameTurn();
  Techno& unit = firstUnitOf(game, *match->localPlayer());
  // Copied before the object is destroyed: the reference must not be read once the following turns
  // have removed the unit.
  const auto id = unit.id;
  const auto where = unit.position.worldPosition;
  const auto owner = unit.owner->playerListIndex();
  const auto type = unit.rules.index;
  game.destroyObject(unit);
  match->doGameTurn();
  match->doGameTurn();

  match->events().drainInto(events);
  const auto destroyed = std::find_if(events.begin(), events.end(), [](const BufferedEvent& e) {
    return e.type == static_cast<std::uint32_t>(GameEventType::ObjectDestroy);
  });
  // ASSERT, because the lines below read through the iterator and must not run on end().
  ASSERT_NE(destroyed, events.end());
  EXPECT_EQ(destroyed->objectId, id);
  EXPECT_EQ(destroyed->player, owner);
  EXPECT_EQ(destroyed->objectType, type);
  // One turn ran before the unit was destroyed, so the event carries tick 1 although it is read
  // two turns later.
  EXPECT_EQ(destroyed->tick, 1u);
  EXPECT_EQ(destroyed->x, where.x);
  EXPECT_EQ(destroyed->y, where.y);
  EXPECT_FALSE(game.world.hasObjectId(id));
  const auto& s = match->refreshSnapshot();
  EXPECT_EQ(std::find(s.id.begin(), s.id.end(), id), s.id.end());

  // The vector still holds the events of the last drain, so finding it empty shows two things:
  // drainInto replaces the old contents, and nothing is delivered twice.
  match->events().drainInto(events);
  EXPECT_TRUE(events.empty());
}

TEST(MatchSession, TheRunnerTurnAndThePageTurnRunTheSameMatch) {
  auto page = session("kcross.mpr");
  auto runner = session("kcross.mpr");
  // Queued: a type without a maker is dropped at once, a payload that does
  // not fit and an id no object has are invalid; none changes the world.
  page->pushAction(200, {});
  const std::vector<std::uint8_t> noSuchObject = {0xff, 0xff, 0, 0};
  page->pushAction(6, noSuchObject);
  page->pushAction(6, std::vector<std::uint8_t>{1});
  for (int t = 0; t < 30; ++t) {
    // Compared before each turn, so a difference stops the test at the first tick where the two
    // matches part.
    ASSERT_EQ(page->getHash(), runner->getHash()) << "tick " << t;
    ASSERT_TRUE(page->doGameTurn(t));
    // The runner is handed the invalid action on each tick, while the page queued it once before
    // the first. Equal hashes therefore also show that a refused action leaves no trace in the
    // hashed state.
    runner->runTick(std::vector<PlayerAction>{{1, 6, noSuchObject}});
  }
  EXPECT_EQ(page->game().currentTick(), 30);
  EXPECT_EQ(page->getHash(), runner->getHash());
}

TEST(MatchSession, AFrameRunsTheTicksDueAtItsTime) {
  auto match = session();
  // Times are given in turns, so the numbers below hold whatever the turn length is.
  const double turn = match->turnManager().getTurnMillis();
  const auto clock = [] { return 0.0; };                // the frame's budget is never spent
  EXPECT_EQ(match->runFrame(1000, clock).ticksRun, 0);  // the first frame starts the count
  // 10.5 turns after the start, ten ticks are due and the remaining half turn becomes the
  // interpolation, 0.5.
  const auto frame = match->runFrame(1000 + 10.5 * turn, clock);
  EXPECT_EQ(frame.ticksRun, 10);
  EXPECT_NEAR(frame.interpolation, 0.5, 1e-9);
  EXPECT_EQ(match->game().currentTick(), 10);
  // At 10.9 turns still ten ticks are due and all of them have run, so this frame runs none. The
  // background call at 13.2 turns then owes 13 - 10 = 3.
  EXPECT_EQ(match->runFrame(1000 + 10.9 * turn, clock).ticksRun, 0);
  // Hidden: the background timer catches up on every due tick.
  EXPECT_EQ(match->runBackground(1000 + 13.2 * turn).ticksRun, 3);
  EXPECT_EQ(match->game().currentTick(), 13);
}

}  // namespace
}  // namespace kestrum::sim
