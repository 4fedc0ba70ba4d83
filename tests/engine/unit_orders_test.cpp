// Orders and the unit order tick: validity and allowance over order types and
// unit/target kinds, adding orders (queue mode, the running move, onAdd
// cases), the queue pause, Cheer, the order factory, and the saved order
// state with its strict restore.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "engine/order_test_world.h"
#include "sim/objects/entering/transport_trait.h"
#include "sim/objects/orders/order_events.h"
#include "sim/objects/orders/orders.h"
#include "sim/objects/orders/rally_point_trait.h"
#include "sim/objects/tasks/wait_ticks_task.h"

using namespace kestrum;
using namespace kestrum::sim;
using kestrum::test::StandInMoveTask;
using kestrum::test::TestOrderWorld;

using kestrum::test::OrderFixture;

namespace {

// The three outcomes of the two-step check an order goes through. Invalid means isValid() failed;
// NotAllowed means the order is valid but isAllowed() refused it.
enum class Expect { Invalid, NotAllowed, Ok };

// Words instead of enum values, so a failed row prints something readable.
const char* text(Expect e) { return e == Expect::Ok ? "ok" : e == Expect::Invalid ? "invalid" : "not allowed"; }

}  // namespace

// One table: order type x unit kind x target kind -> invalid / not allowed / ok.
TEST_F(OrderFixture, ValidityAndAllowanceTable) {
  Infantry& rifle = place<Infantry>("KRIFLE", &me, 1, 1);
  Infantry& sapper = place<Infantry>("KSAPPER", &me, 1, 2);
  Infantry& spy = place<Infantry>("KSPY", &me, 1, 3);
  Infantry& guard = place<Infantry>("KGUARD", &me, 1, 4);
  Infantry& thief = place<Infantry>("KTHIEF", &me, 1, 5);
  // The same KRIFLE type as rifle; only the c4 flag below differs. A row where the two get
  // different answers therefore tests the flag, not the unit type.
  Infantry& c4 = place<Infantry>("KRIFLE", &me, 1, 6);
  c4.c4 = true;
  Vehicle& tank = place<Vehicle>("KTANK", &me, 2, 1);
  Vehicle& harv = place<Vehicle>("KHARV", &me, 2, 2);
  Vehicle& ifv = place<Vehicle>("KIFV", &me, 2, 3);
  Vehicle& mcv = place<Vehicle>("KMCV", &me, 2, 4);
  Aircraft& hawk = place<Aircraft>("KHAWK", &me, 2, 5);
  Building& weap = place<Building>("KWEAP", &me, 4, 1);
  Building& fact = place<Building>("KFACT", &me, 4, 4);
  Building& refn = place<Building>("KREFN", &me, 4, 7);
  Building& depot = place<Building>("KDEPOT", &me, 7, 7);
  Building& damaged = place<Building>("KPOWR", &me, 7, 1);
  Building& wall = place<Building>("KWALL", &me, 9, 9);
  Vehicle& tank2 = place<Vehicle>("KTANK", &me, 3, 9);
  Vehicle& allyTank = place<Vehicle>("KTANK", &ally, 3, 10);
  Vehicle& enemyTank = place<Vehicle>("KTANK", &enemy, 5, 10);
  Vehicle& deadTank = place<Vehicle>("KTANK", &enemy, 6, 10);
  Building& enemyPower = place<Building>("KPOWR", &enemy, 9, 1);
  Building& enemyRefn = place<Building>("KREFN", &enemy, 9, 4);
  Building& hut = place<Building>("KHUT", &neutral, 7, 4);
  Vehicle& enemyIfv = place<Vehicle>("KIFV", &enemy, 6, 9);
  // Same type and owner as enemyTank, so the two Attack rows for the rifle differ by this flag:
  // enemyTank is ok, deadTank is invalid.
  deadTank.isDestroyed = true;
  // At 300 of 750 this building can be repaired, while refn gets no entry here and serves as the
  // undamaged counterpart in the Repair rows.
  world.health[&damaged] = {300, 750};
  // At half health, so the refused Dock row for the rifle at the depot cannot be explained by the
  // rifle having nothing to heal.
  world.health[&rifle] = {50, 100};
  Tile& cell = tile(0, 11);
  Tile& hidden = tile(1, 11);
  // Shroud covers this one tile only. It gives three different cases below: the rifle may move
  // there, the hawk may not, and a forced attack on it is valid but not allowed.
  world.shrouded.insert(&hidden);
  OrderSelection selection;
  // tank is selected and tank2 is not, though both are own KTANKs. That is the whole difference
  // between the "selected" and "tank2" Move rows, so adding tank2 here would break the second one.
  selection.set({&rifle, &tank});

  // Rows name their units by key, which keeps the table readable and lets a failure message say
  // which unit was involved.
  std::map<std::string, Techno*> sources = {
      {"rifle", &rifle}, {"sapper", &sapper}, {"spy", &spy},   {"guard", &guard}, {"thief", &thief},
      {"c4", &c4},       {"tank", &tank},     {"harv", &harv}, {"ifv", &ifv},     {"mcv", &mcv},
      {"hawk", &hawk},   {"weap", &weap},     {"fact", &fact}, {"refn", &refn},
  };
  // "none" is an order given without a target. "ore" points at the same tile as "cell" and differs
  // in the final isOre flag, so the Gather rows show that the flag decides, not the tile. Several
  // units serve as both source and target, which permits rows such as the ifv entering itself.
  std::map<std::string, std::optional<Target>> targets = {
      {"none", std::nullopt},
      {"cell", at(cell)},
      {"hidden", at(hidden)},
      {"ore", Target{nullptr, &cell, nullptr, BridgeMode::Auto, true}},
      {"selected", on(tank)},
      {"tank2", on(tank2)},
      {"allyTank", on(allyTank)},
      {"enemyTank", on(enemyTank)},
      {"deadTank", on(deadTank)},
      {"enemyPower", on(enemyPower)},
      {"enemyRefn", on(enemyRefn)},
      {"hut", on(hut)},
      {"wall", on(wall)},
      {"refn", on(refn)},
      {"depot", on(depot)},
      {"damaged", on(damaged)},
      {"ifv", on(ifv)},
      {"enemyIfv", on(enemyIfv)},
  };
  using O = OrderType;
  using E = Expect;
  // One expectation; source and target are keys into the two maps above.
  struct Row {
    OrderType type;
    const char* source;
    const char* target;
    Expect expect;
  };
  // Many rows come in pairs that change one thing, so a wrong answer points at one rule. For
  // example, the c4 rifle against the own damaged building is invalid as Attack but ok as
  // ForceAttack. When adding a rule, add both the row that passes and its nearest neighbour that
  // fails.
  const Row rows[] = {
      {O::Move, "rifle", "cell", E::Ok},
      {O::Move, "rifle", "none", E::Invalid},
      {O::Move, "rifle", "selected", E::Invalid},  // an own selected unit
      {O::Move, "rifle", "tank2", E::Ok},          // own but not selected
      {O::Move, "rifle", "enemyTank", E::Ok},
      {O::Move, "rifle", "wall", E::Ok},
      {O::Move, "rifle", "hidden", E::Ok},  // MoveToShroud defaults to yes
      {O::Move, "hawk", "hidden", E::NotAllowed},
      {O::Move, "guard", "cell", E::Ok},
      {O::Move, "weap", "cell", E::Ok},  // rally point
      {O::Move, "fact", "cell", E::Ok},  // undeploys
      {O::Move, "refn", "cell", E::Invalid},
      {O::ForceMove, "tank", "enemyTank", E::Ok},
      {O::Attack, "rifle", "enemyTank", E::Ok},
      {O::Attack, "rifle", "cell", E::Invalid},
      {O::Attack, "rifle", "tank2", E::Invalid},  // no weapon against a friend
      {O::Attack, "rifle", "allyTank", E::Invalid},
      {O::Attack, "rifle", "deadTank", E::Invalid},
      {O::Attack, "sapper", "enemyTank", E::Invalid},
      {O::Attack, "c4", "enemyPower", E::Ok},    // plants a charge
      {O::Attack, "c4", "damaged", E::Invalid},  // not on an own building unless forced
      {O::ForceAttack, "c4", "damaged", E::Ok},
      {O::ForceAttack, "rifle", "cell", E::Ok},
      {O::ForceAttack, "rifle", "tank2", E::Ok},
      {O::ForceAttack, "rifle", "hidden", E::NotAllowed},
      {O::AttackMove, "tank", "cell", E::Ok},
      {O::AttackMove, "sapper", "cell", E::Invalid},
      {O::AttackMove, "weap", "cell", E::Invalid},
      {O::Guard, "rifle", "none", E::Ok},
      {O::Guard, "weap", "none", E::Invalid},
      {O::GuardArea, "tank", "cell", E::Ok},
      {O::GuardArea, "tank", "none", E::Invalid},
      {O::Capture, "sapper", "enemyPower", E::Ok},
      {O::Capture, "sapper", "hut", E::Ok},
      {O::Capture, "sapper", "damaged", E::Invalid},  // friendly
      {O::Capture, "rifle", "enemyPower", E::Invalid},
      {O::Capture, "thief", "enemyTank", E::Ok},
      {O::Capture, "thief", "allyTank", E::Invalid},
      {O::Occupy, "rifle", "hut", E::Ok},  // garrison
      {O::Occupy, "tank", "hut", E::Invalid},
      {O::Occupy, "spy", "enemyPower", E::Ok},
      {O::Occupy, "spy", "damaged", E::Invalid},
      {O::Occupy, "rifle", "enemyPower", E::Invalid},
      {O::Deploy, "mcv", "none", E::Ok},
      {O::Deploy, "fact", "none", E::Ok},
      {O::Deploy, "weap", "none", E::Ok},  // primary factory
      {O::Deploy, "guard", "none", E::Ok},
      {O::Deploy, "ifv", "none", E::Invalid},  // no passengers
      {O::Deploy, "rifle", "none", E::Invalid},
      {O::DeploySelected, "mcv", "none", E::Ok},
      {O::Stop, "rifle", "none", E::Ok},
      {O::Stop, "weap", "none", E::Ok},
      {O::Cheer, "rifle", "none", E::Ok},
      {O::Cheer, "tank", "none", E::Invalid},
      {O::Dock, "harv", "refn", E::Ok},
      {O::Dock, "tank", "refn", E::Invalid},
      {O::Dock, "harv", "enemyRefn", E::Invalid},
      {O::Dock, "tank", "depot", E::Ok},
      {O::Dock, "rifle", "depot", E::Invalid},
      {O::Gather, "harv", "ore", E::Ok},
      {O::Gather, "harv", "cell", E::Invalid},
      {O::Gather, "tank", "ore", E::Invalid},
      {O::Repair, "sapper", "damaged", E::Ok},
      {O::Repair, "sapper", "refn", E::Invalid},  // not damaged
      {O::Repair, "sapper", "enemyPower", E::Invalid},
      {O::Repair, "rifle", "damaged", E::Invalid},
      {O::Scatter, "rifle", "none", E::Ok},
      {O::Scatter, "weap", "none", E::Invalid},
      {O::EnterTransport, "rifle", "ifv", E::Ok},
      {O::EnterTransport, "rifle", "enemyIfv", E::Invalid},
      {O::EnterTransport, "rifle", "tank2", E::Invalid},
      {O::EnterTransport, "ifv", "ifv", E::Invalid},
      {O::PlaceBomb, "rifle", "enemyTank", E::Invalid},  // not an Ivan bomb weapon
      {O::DetonateBomb, "rifle", "enemyTank", E::Invalid},
  };
  for (const Row& row : rows) {
    // The order is built and questioned but not added to a unit, so one row does not leave work
    // behind for the next. Lookup uses at(), which throws on a misspelled key instead of inserting
    // an empty entry.
    auto o = order(row.type, *sources.at(row.source), targets.at(row.target), &selection);
    // Validity is asked first and allowance only for a valid order, so NotAllowed also proves that
    // isValid() returned true. The hawk sent to the hidden tile is such a case: valid, then
    // refused.
    const Expect got = !o->isValid() ? E::Invalid : !o->isAllowed() ? E::NotAllowed : E::Ok;
    // One side is a std::string so that the characters are compared; two const char* would be
    // compared as pointers.
    EXPECT_EQ(text(got), std::string(text(row.expect)))
        << orderTypeName(row.type) << " by " << row.source << " at " << row.target;
  }
}

TEST_F(OrderFixture, DeployIntoBuildingIsValidButNotAllowedWhereItCannotBePlaced) {
  Vehicle& mcv = place<Vehicle>("KMCV", &me, 2, 4);
  // The same deploy is ok in the table above with the default setting. Changing just this switch
  // shows that a blocked site affects isAllowed() and leaves isValid() true.
  world.placementPossible = false;
  auto o = order(OrderType::Deploy, mcv, std::nullopt);
  EXPECT_TRUE(o->isValid());
  EXPECT_FALSE(o->isAllowed());
}

TEST_F(OrderFixture, FactoryMakesEveryTypeAndRejectsOthers) {
  // Relies on the order types being numbered from 0 without gaps. A new type that the factory does
  // not handle makes create() throw here.
  for (int n = 0; n < kOrderTypeCount; ++n) {
    EXPECT_EQ(factory.create(static_cast<OrderType>(n), nullptr)->orderType, static_cast<OrderType>(n));
  }
  try {
    // 25 has to stay outside the handled types. If kOrderTypeCount grows past 25, the loop above
    // would require this same value to succeed, so the number and the message must move together.
    factory.create(static_cast<OrderType>(25), nullptr);
    // Reached only if create() returned normally; without it, a factory that accepted the value
    // would pass unnoticed.
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Unhandled order type 25");
  }
  // Deploy and DeploySelected differ in this property: the first is meant for a single selected
  // unit, the second is not.
  EXPECT_TRUE(factory.create(OrderType::Deploy, nullptr)->singleSelectionRequired);
  EXPECT_FALSE(factory.create(OrderType::DeploySelected, nullptr)->singleSelectionRequired);
  // Matches the table, where Move without a target is invalid and Stop without one is ok.
  EXPECT_FALSE(factory.create(OrderType::Move, nullptr)->targetOptional);
  EXPECT_TRUE(factory.create(OrderType::Stop, nullptr)->targetOptional);
}

// Ticks `unit` until `done` holds, at most `limit` times; the tick count.
static int tickUntil(UnitOrderTrait& unit, const std::function<bool()>& done, int limit = 50) {
  for (int tick = 1; tick <= limit; ++tick) {
    unit.tick();
    if (done()) return tick;
  }
  return -1;
}

// Finds the first move in the unit's task list that has actually started; a move still waiting
// behind a pause does not count. The pointer is borrowed from the list and is good only while the
// unit keeps that task.
static StandInMoveTask* runningMove(UnitOrderTrait& unit) {
  for (const auto& task : unit.tasks) {
    if (auto* move = dynamic_cast<StandInMoveTask*>(task.get()); move && move->isRunning()) return move;
  }
  return nullptr;
}

TEST_F(OrderFixture, QueuedOrderWaitsForCurrentTasksThenPausesFiveTicks) {
  // The current work: a 3-tick wait that ends in tick 3.
  for (bool queued : {false, true}) {
    // A new unit for each pass, so the queued pass starts with no tasks or orders left from the
    // first.
    Infantry& rifle = place<Infantry>("KRIFLE", &me, 1, 1);
    UnitOrderTrait& unit = orders(rifle);
    unit.addTask(std::make_unique<WaitTicksTask>(3));
    if (queued) {
      ASSERT_TRUE(unit.addOrder(order(OrderType::Move, rifle, at(tile(5, 5))), true));
      // The pause takes ticks 4, 5, 6, 7 and 8, and the move starts within the tick that ends it.
      // That gives 8 rather than 9.
      EXPECT_EQ(tickUntil(unit, [&] { return runningMove(unit) != nullptr; }), 3 + 5)
          << "tick 4 takes the order and starts the pause, which ends in tick 8";
    } else {
      // Without queue mode the wait is cancelled and the move starts at once.
      ASSERT_TRUE(unit.addOrder(order(OrderType::Move, rifle, at(tile(5, 5))), false));
      // A single tick is enough to end the cancelled wait and start the move, and the five-tick
      // pause does not apply.
      EXPECT_EQ(tickUntil(unit, [&] { return runningMove(unit) != nullptr; }), 1);
    }
  }
}

TEST_F(OrderFixture, NewMoveRetargetsTheRunningMove) {
  // Long enough that the first move is still running when the second order arrives; a finished
  // move could not be retargeted.
  world.moveTicks = 10;
  Vehicle& tank = place<Vehicle>("KTANK", &me, 1, 1);
  UnitOrderTrait& unit = orders(tank);
  unit.addOrder(order(OrderType::Move, tank, at(tile(5, 5))), false);
  // The move has to be running, not just queued, before the next order is given.
  unit.tick();
  StandInMoveTask* move = runningMove(unit);
  ASSERT_NE(move, nullptr);
  unit.addTask(std::make_unique<WaitTicksTask>(4));  // work after the move is dropped

  // False means the order was used up on the spot: the running move takes the new target and
  // nothing enters the queue.
  EXPECT_FALSE(unit.addOrder(order(OrderType::Move, tank, at(tile(8, 8))), false));
  // The same task object as before, so the move was redirected and not cancelled and replaced.
  EXPECT_EQ(runningMove(unit), move);
  EXPECT_EQ(move->target.tile, &tile(8, 8));
  EXPECT_EQ(move->retargets, 1);
  // Only the move is left; the four-tick wait added behind it is gone.
  EXPECT_EQ(unit.tasks.size(), 1u);
  EXPECT_TRUE(unit.orders.empty());

  // Queue mode appends instead.
  EXPECT_TRUE(unit.addOrder(order(OrderType::Move, tank, at(tile(9, 9))), true));
  // Still 1 from the earlier order: in queue mode the running move keeps its target and the new
  // order waits its turn.
  EXPECT_EQ(move->retargets, 1);
  EXPECT_EQ(unit.orders.size(), 1u);
}

TEST_F(OrderFixture, CheerStopsMovingAndAttackingUntilTheStanceChanges) {
  Infantry& rifle = place<Infantry>("KRIFLE", &me, 1, 1);
  Vehicle& enemyTank = place<Vehicle>("KTANK", &enemy, 3, 3);
  UnitOrderTrait& unit = orders(rifle);
  unit.addOrder(order(OrderType::Cheer, rifle, std::nullopt), false);
  unit.tick();
  ASSERT_EQ(rifle.stance, StanceType::Cheer);
  // The two refusals differ in kind. Move and Attack stay valid while cheering and fail in
  // isAllowed(), whereas a second Cheer fails in isValid().
  EXPECT_FALSE(order(OrderType::Move, rifle, at(tile(5, 5)))->isAllowed());
  EXPECT_FALSE(order(OrderType::Attack, rifle, on(enemyTank))->isAllowed());
  EXPECT_FALSE(order(OrderType::Cheer, rifle, std::nullopt)->isValid());

  // The tick count does not matter here. If the cheer failed to finish within the limit, the
  // stance check below would report it.
  tickUntil(unit, [&] { return unit.tasks.empty(); });
  EXPECT_EQ(rifle.stance, StanceType::None);
  EXPECT_TRUE(order(OrderType::Move, rifle, at(tile(5, 5)))->isAllowed());
  EXPECT_TRUE(order(OrderType::Attack, rifle, on(enemyTank))->isAllowed());
}

TEST_F(OrderFixture, OrdersSwallowedWhenAdded) {
  // Records event types in order of arrival, so the comparison below checks both which events were
  // sent and their sequence.
  std::vector<GameEventType> seen;
  auto unsubscribe = world.events().subscribe([&](const GameEvent& e) { seen.push_back(e.type()); });

  // A move order on a factory moves its rally point.
  Building& weap = place<Building>("KWEAP", &me, 4, 1);
  // False again means that addOrder dealt with the order itself: the rally point is set without
  // any tick.
  EXPECT_FALSE(orders(weap).addOrder(order(OrderType::Move, weap, at(tile(6, 6))), false));
  EXPECT_EQ(weap.traits.get<RallyPointTrait>().rallyPoint, &tile(6, 6));
  // A deploy order on a factory makes it primary.
  EXPECT_FALSE(orders(weap).addOrder(order(OrderType::Deploy, weap, std::nullopt), false));
  EXPECT_EQ(world.log.back(), "primary KWEAP");
  // An exact match, so neither order may send an additional event.
  EXPECT_EQ(seen, (std::vector{GameEventType::RallyPointChange, GameEventType::PrimaryFactoryChange}));

  // Unloading again while an unload runs forces the complete evacuation.
  Vehicle& ifv = place<Vehicle>("KIFV", &me, 2, 3);
  Infantry& rider = place<Infantry>("KRIFLE", &me, 2, 3);
  // The passenger is what makes Deploy valid here; the empty ifv in the table gets invalid for the
  // same order.
  ifv.traits.get<TransportTrait>().addPassenger(rider);
  UnitOrderTrait& transport = orders(ifv);
  ASSERT_TRUE(transport.addOrder(order(OrderType::Deploy, ifv, std::nullopt), false));
  // The first deploy only becomes a running unload in a tick. Without it, the second order would
  // not meet an unload in progress.
  transport.tick();
  ASSERT_TRUE(ifv.traits.get<TransportTrait>().unloading);
  EXPECT_EQ(ifv.traits.get<TransportTrait>().evacuation, EvacuationMode::OnlyPassengers);
  // Identical to the first deploy order. It is swallowed because the unload is running, and its
  // only trace is the switch from OnlyPassengers to All.
  EXPECT_FALSE(transport.addOrder(order(OrderType::Deploy, ifv, std::nullopt), false));
  EXPECT_EQ(ifv.traits.get<TransportTrait>().evacuation, EvacuationMode::All);

  // A capture order for the building the engineer already walks into, while
  // it stands next to it, changes nothing.
  world.moveTicks = 50;
  Building& enemyPower = place<Building>("KPOWR", &enemy, 8, 1);
  // Tile 7,2 touches the building's tile 8,1 diagonally, which is close enough for the repeated
  // order to be ignored.
  Infantry& sapper = place<Infantry>("KSAPPER", &me, 7, 2);
  UnitOrderTrait& engineer = orders(sapper);
  engineer.addOrder(order(OrderType::Capture, sapper, on(enemyPower)), false);
  engineer.tick();
  Task* working = engineer.getCurrentTask();
  ASSERT_NE(working, nullptr);
  EXPECT_FALSE(engineer.addOrder(order(OrderType::Capture, sapper, on(enemyPower)), false));
  // An unchanged task pointer shows that the work was not cancelled and started afresh.
  EXPECT_EQ(engineer.getCurrentTask(), working);
  // Only the distance changes; unit, target and order type are those of the ignored order, so the
  // different result comes from the position.
  sapper.position.tile = &tile(3, 3);  // farther away: the order goes through
  EXPECT_TRUE(engineer.addOrder(order(OrderType::Capture, sapper, on(enemyPower)), false));
  unsubscribe();
}

TEST_F(OrderFixture, InvalidOrdersAreDroppedAndTheNextValidOneRuns) {
  Infantry& rifle = place<Infantry>("KRIFLE", &me, 1, 1);
  Vehicle& enemyTank = place<Vehicle>("KTANK", &enemy, 3, 3);
  UnitOrderTrait& unit = orders(rifle);
  // Queued while the target is alive, so the order is valid at this point and goes bad only while
  // waiting.
  unit.addOrder(order(OrderType::Attack, rifle, on(enemyTank)), true);
  unit.addOrder(order(OrderType::Move, rifle, at(tile(4, 4))), true);
  enemyTank.isDestroyed = true;  // the attack is no longer valid when its turn comes
  // One tick has to do both: discard the attack and go on to take the move. Stopping after the
  // discard would leave the move in the queue.
  unit.tick();
  EXPECT_TRUE(unit.orders.empty());
  ASSERT_EQ(unit.tasks.size(), 3u);  // the queue pause, the guard reset, the move
  // Index 2 because the tasks stand in the order they will run, with the move behind the pause and
  // the reset.
  EXPECT_NE(dynamic_cast<StandInMoveTask*>(unit.tasks[2].get()), nullptr);
}

TEST_F(OrderFixture, WaypointPathAdvancesAndIsLeftWhenDone) {
  world.moveTicks = 1;
  Infantry& a = place<Infantry>("KRIFLE", &me, 1, 1);
  Infantry& b = place<Infantry>("KRIFLE", &me, 1, 2);
  auto path = std::make_shared<WaypointPath>();
  path->addWaypoint({OrderType::Move, at(tile(3, 3))});
  path->addWaypoint({OrderType::Move, at(tile(5, 5))});
  // The second argument is the index of the waypoint to start from. Following a path also enters
  // the unit in path->units.
  orders(a).followWaypointPath(path, 0);
  orders(b).followWaypointPath(path, 0);
  ASSERT_EQ(path->units.size(), 2u);
  // The queued orders mirror the waypoints, because the test gives them itself next to following
  // the path.
  orders(a).addOrder(order(OrderType::Move, a, at(tile(3, 3))), true);
  orders(a).addOrder(order(OrderType::Move, a, at(tile(5, 5))), true);
  orders(a).tick();
  // The index goes from 0 to 1 when the first order is taken from the queue. The move cannot have
  // finished yet, since the queue pause comes before it.
  EXPECT_EQ(orders(a).currentWaypoint, 1);
  tickUntil(orders(a), [&] { return orders(a).isIdle(); });
  EXPECT_EQ(orders(a).waypointPath, nullptr);
  // Only the finished unit leaves; the path object lives on for the other one.
  EXPECT_EQ(path->units, (std::vector<Techno*>{&b}));
  // A non-queued order leaves the path at once.
  orders(b).addOrder(order(OrderType::Stop, b, std::nullopt), false);
  EXPECT_TRUE(path->units.empty());
}

TEST_F(OrderFixture, OwnerChangeClearsOrdersAndCancelsTasks) {
  Infantry& rifle = place<Infantry>("KRIFLE", &me, 1, 1);
  UnitOrderTrait& unit = orders(rifle);
  // Ten ticks with one used below, so the wait is still in progress when the owner changes.
  unit.addTask(std::make_unique<WaitTicksTask>(10));
  unit.tick();
  unit.addOrder(order(OrderType::Move, rifle, at(tile(5, 5))), true);
  unit.resetForNewOwner();
  EXPECT_TRUE(unit.orders.empty());
  // The task is told to cancel but stays in the list, so code that runs right after an owner
  // change must still expect tasks there.
  EXPECT_EQ(unit.tasks.front()->status, TaskStatus::Cancelling);
}

// ---------------------------------------------------------------- saved state

class UnitOrderStateTest : public OrderFixture {
 protected:
  UnitOrderStateTest() {
    context.findObject = [this](double id) { return findObject(id); };
    // A coordinate at or beyond kSize gives null, which lets restore code see an unknown tile
    // instead of an access past the map.
    context.findTile = [this](double rx, double ry) -> Tile* {
      return rx < kSize && ry < kSize ? &tile(static_cast<int>(rx), static_cast<int>(ry)) : nullptr;
    };
    context.orderFactory = &factory;
    addStandardTaskRestorers(context, world);
  }

  // A unit half way through a queue: the pause running, two orders pending,
  // on a waypoint path shared with a second unit.
  Infantry& busyUnit() {
    Infantry& rifle = place<Infantry>("KRIFLE", &me, 1, 1);
    Infantry& other = place<Infantry>("KRIFLE", &me, 1, 2);
    Vehicle& enemyTank = place<Vehicle>("KTANK", &enemy, 6, 6);
    UnitOrderTrait& unit = orders(rifle);
    auto path = std::make_shared<WaypointPath>();
    path->addWaypoint({OrderType::Move, at(tile(3, 3))});
    path->addWaypoint({OrderType::Attack, on(enemyTank), true});
    unit.followWaypointPath(path, 0);
    // Starts at index 1, which the round-trip test expects back for the partner.
    orders(other).followWaypointPath(path, 1);
    unit.addTask(std::make_unique<WaitTicksTask>(2));
    unit.addOrder(order(OrderType::Cheer, rifle, std::nullopt), true);
    unit.tick();
    unit.tick();
    unit.tick();  // the cheer order became the pause and the cheer
    unit.addOrder(order(OrderType::Move, rifle, at(tile(3, 3))), true);
    unit.addOrder(order(OrderType::Attack, rifle, on(enemyTank)), true);
    return rifle;
  }

  // Restores the text into a new unit and returns the error message. On a rejection it also
  // compares the unit's hash from before and after, so a restore that fails halfway must not have
  // altered anything. Only std::invalid_argument is caught; another exception type fails the test.
  std::string restoreError(const std::string& json) {
    Infantry& fresh = place<Infantry>("KRIFLE", &me, 2, 2);
    const std::uint32_t before = orders(fresh).getHash();
    try {
      orders(fresh).restoreState(data::StateValue::parse(json), context);
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(orders(fresh).getHash(), before) << "a rejected state changes nothing";
      return e.what();
    }
    // Differs from every expected message, so a wrongly accepted state shows up as a mismatch.
    return "(no error)";
  }

  UnitOrderRestoreContext context;
};

TEST_F(UnitOrderStateTest, RoundTripGivesTheSameStateAndHash) {
  Infantry& rifle = busyUnit();
  UnitOrderTrait& unit = orders(rifle);
  ASSERT_EQ(unit.tasks.size(), 3u);
  // Goes through text and back, so writing and parsing the JSON are covered along with the state
  // itself.
  const std::string json = unit.captureState().toJson();

  Infantry& fresh = place<Infantry>("KRIFLE", &me, 1, 1);
  orders(fresh).restoreState(data::StateValue::parse(json), context);
  EXPECT_EQ(orders(fresh).captureState().toJson(), json);
  // The hash covers the orders, the tasks and the waypoint; it equals the
  // original's, and moves with the state.
  EXPECT_EQ(orders(fresh).getHash(), unit.getHash());
  // Ticking only the copy must change its hash; ticking the original once as well must make them
  // equal again. This shows that the restored state also continues in the same way.
  orders(fresh).tick();
  EXPECT_NE(orders(fresh).getHash(), unit.getHash());
  unit.tick();
  EXPECT_EQ(orders(fresh).getHash(), unit.getHash());

  // Units that shared a path share it again after a restore.
  Techno& partner = *unit.waypointPath->units[1];
  Infantry& freshPartner = place<Infantry>("KRIFLE", &me, 1, 2);
  orders(freshPartner).restoreState(orders(partner).captureState(), context);
  // Compares pointers, so an equal but separate path would fail. Both restores use the same
  // context.
  EXPECT_EQ(orders(freshPartner).waypointPath, orders(fresh).waypointPath);
  EXPECT_EQ(orders(freshPartner).currentWaypoint, 1);
}

TEST_F(UnitOrderStateTest, RestoredOreTargetStaysAnOreTarget) {
  Vehicle& harv = place<Vehicle>("KHARV", &me, 2, 2);
  Vehicle& tank = place<Vehicle>("KTANK", &me, 2, 3);
  orders(tank).addTask(std::make_unique<WaitTicksTask>(5));
  orders(harv).addTask(std::make_unique<WaitTicksTask>(5));
  orders(harv).addOrder(order(OrderType::Gather, harv, Target{nullptr, &tile(4, 4), nullptr, BridgeMode::Auto, true}),
                        true);
  // The state moves to a unit of another kind. A tank may not gather according to the table, yet
  // the order is expected in its queue, so restoring does not filter out orders the unit could not
  // be given.
  orders(tank).restoreState(orders(harv).captureState(), context);
  ASSERT_EQ(orders(tank).orders.size(), 1u);
  const Order& restored = *orders(tank).orders.front().order;
  ASSERT_TRUE(restored.target.has_value());
  EXPECT_TRUE(restored.target->isOre);
  EXPECT_TRUE(restored.target->equals(*orders(harv).orders.front().order->target));
}

TEST_F(UnitOrderStateTest, StrictRestoreMessages) {
  const std::string good = orders(busyUnit()).captureState().toJson();
  // Edits a copy of the good state at the first match only. A fragment that is no longer present
  // is reported by name, so a change in the JSON layout does not silently turn a case into a test
  // of the unedited state.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string json = good;
    const auto at = json.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? json : json.replace(at, from.size(), to);
  };
  struct Case {
    std::string json;
    std::string message;
  };
  // Each edit keeps the text parseable, so the restore checks are tested and not the JSON parser.
  // Renaming the old number to "was", for instance, lets ticksLeft become a string without
  // breaking the syntax. The last case uses 2 because the path has two waypoints, so 0 and 1 are
  // the valid indices.
  const Case cases[] = {
      {"[]", "Invalid unit order state"},
      {with("\"orders\":[", "\"orders\":[7,"), "Invalid unit order state"},
      {with("\"orderType\":2", "\"orderType\":20"), "Invalid unit order state"},
      {with("\"isOre\":false", "\"isOre\":0"), "Invalid unit order state"},
      {with("\"version\":2", "\"version\":1"),
       "Unsupported unit order state version: 1 (order restoration requires version 2)"},
      {with("\"tasks\":[", "\"tasks\":[5,"), "Invalid unit order task state"},
      {with("\"ticksLeft\":", "\"ticksLeft\":\"x\",\"was\":"), "Invalid unit order task state"},
      {with("\"type\":\"CheerTask\"", "\"type\":\"MoveTask\""), "Cannot restore unit order task MoveTask"},
      {with("\"label\":\"resetGuardMode\"", "\"label\":\"other\""), "Cannot restore unit order task CallbackTask"},
      {with("\"units\":[", "\"units\":[999,"), "Cannot restore unit order state: waypoint path unit is unresolved"},
      {with("\"currentWaypoint\":1", "\"currentWaypoint\":2"),
       "Cannot restore unit order state: current waypoint index is out of range"},
  };
  // Every case gets its own new unit inside restoreError, and the edited JSON is printed on
  // failure to identify the case.
  for (const Case& c : cases) EXPECT_EQ(restoreError(c.json), c.message) << c.json;
}
