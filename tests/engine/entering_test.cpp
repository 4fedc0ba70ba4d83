// Entering buildings, engineer capture, spy effects, boarding and unloading
// transports, and deploying: the tasks the orders make, with the unit placed
// next to its target (the walk itself is movement's).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/order_test_world.h"
#include "sim/objects/entering/deploy.h"
#include "sim/objects/entering/enter_tasks.h"
#include "sim/objects/entering/spy_effects.h"
#include "sim/objects/orders/order_events.h"
#include "sim/objects/tasks/wait_ticks_task.h"

using namespace kestrum;
using namespace kestrum::sim;
using kestrum::test::OrderFixture;

namespace {

// Puts two records side by side: world.log, the text lines of the test world, and events, the
// types of the events it published. The event list is not emptied during a test, so a type once
// seen stays seen; tests that repeat an action clear world.log first.
class EnteringTest : public OrderFixture {
 protected:
  EnteringTest() {
    unsubscribe = world.events().subscribe([this](const GameEvent& e) { events.push_back(e.type()); });
  }

  // Gives the order and ticks the unit until it has nothing left to do.
  void run(Techno& unit, OrderType type, std::optional<Target> target) {
    auto o = order(type, unit, target);
    // A failed ASSERT returns from this helper alone and the calling test goes on, so later
    // failures there may only follow from this one.
    ASSERT_TRUE(o->isValid() && o->isAllowed()) << orderTypeName(type);
    orders(unit).addOrder(std::move(o), false);
    // Only this unit is ticked; the orders of others stand still meanwhile. The limit turns an
    // order that never ends into a failure instead of a hang.
    for (int i = 0; i < 200 && !orders(unit).isIdle(); ++i) orders(unit).tick();
    ASSERT_TRUE(orders(unit).isIdle());
  }

  // Compares whole lines, so a part of an entry does not count as a match.
  bool logged(const std::string& line) const {
    return std::find(world.log.begin(), world.log.end(), line) != world.log.end();
  }
  bool saw(GameEventType type) const { return std::find(events.begin(), events.end(), type) != events.end(); }

  std::vector<GameEventType> events;
  Unsubscribe unsubscribe;
};

}  // namespace

TEST_F(EnteringTest, FirstOccupantTakesANeutralGarrison) {
  Building& hut = place<Building>("KHUT", &neutral, 5, 5);
  Infantry& first = place<Infantry>("KRIFLE", &me, 4, 5);
  Infantry& second = place<Infantry>("KRIFLE", &me, 4, 6);
  run(first, OrderType::Occupy, on(hut));
  EXPECT_TRUE(logged("limbo KRIFLE"));
  EXPECT_TRUE(logged("captured+ me"));
  EXPECT_EQ(hut.owner, &me);
  EXPECT_TRUE(saw(GameEventType::EnterObject));
  EXPECT_TRUE(saw(GameEventType::BuildingGarrison));
  // The garrison keeps the former owner, to whom the building goes back at the end of this test.
  EXPECT_EQ(hut.traits.get<GarrisonTrait>().trueOwner, &neutral);

  // Without this, the line logged for the first occupant would still be found below.
  world.log.clear();
  run(second, OrderType::Occupy, on(hut));
  EXPECT_FALSE(logged("captured+ me")) << "only the first occupant takes the building";
  // Occupants are listed in the order of entry, which the way out reverses.
  EXPECT_EQ(hut.traits.get<GarrisonTrait>().occupants, (std::vector<Techno*>{&first, &second}));
  // Full now: a third cannot enter, and an enemy never could.
  Infantry& third = place<Infantry>("KRIFLE", &me, 4, 7);
  EXPECT_FALSE(order(OrderType::Occupy, third, on(hut))->isValid());

  // Deploying the garrison lets the occupants out, the last one first.
  world.exits[{hut.position.tile->index, 4}] = &tile(5, 8);
  // Exits are keyed by a tile index and a direction in eighths of a turn, 0 being north and 4
  // south. The entry above opens one way out, to (5, 8).
  run(hut, OrderType::Deploy, std::nullopt);
  EXPECT_TRUE(hut.traits.get<GarrisonTrait>().occupants.empty());
  EXPECT_EQ(second.position.tile, &tile(5, 8));
  EXPECT_EQ(hut.owner, &neutral) << "back to its true owner once empty";
}

TEST_F(EnteringTest, EntryRefusedOnArrivalWalksBackOut) {
  // Makes the walk last long enough for the owner to change between the order and the arrival.
  world.moveTicks = 2;
  Building& hut = place<Building>("KHUT", &neutral, 5, 5);
  Infantry& rifle = place<Infantry>("KRIFLE", &me, 3, 5);
  orders(rifle).addOrder(order(OrderType::Occupy, rifle, on(hut)), false);
  orders(rifle).tick();  // the walk starts
  // The order was valid when it was given, so only a second check on arrival can refuse the entry.
  hut.owner = &enemy;    // taken by someone else on the way
  for (int i = 0; i < 20 && !orders(rifle).isIdle(); ++i) orders(rifle).tick();
  EXPECT_FALSE(logged("limbo KRIFLE"));
  EXPECT_EQ(rifle.position.tile, &tile(3, 5)) << "back on its last cell outside";
}

TEST_F(EnteringTest, EngineerCaptureWithAndWithoutMultiEngineer) {
  struct Case {
    bool multiEngineer;
    double hitPoints;
    std::string expected;
  };
  // Strength 750, EngineerDamage 0.437: one engineer does floor(0.437 x 750)
  // = 327, but leaves at least floor((1 - 2 x 0.437) x 750) = 94; at or
  // below 25 % health the building is taken.
  const Case cases[] = {
      {false, 750, "captured"},
      {true, 750, "warhead KDemoWH 327 KPOWR"},
      {true, 400, "warhead KDemoWH 306 KPOWR"},
      {true, 187.5, "captured"},
  };
  // From 750 hit points the full 327 leaves 423. From 400 it would leave 73, less than the 94 that
  // must remain, so the damage is cut to 400 - 94 = 306. 187.5 is exactly 25 % of 750 and shows
  // that the limit itself counts as a capture.
  for (const Case& c : cases) {
    world.log.clear();
    world.multiEngineerOn = c.multiEngineer;
    // Each pass puts a fresh building on the same cell; the order aims at the object, so the
    // earlier ones do not matter.
    Building& power = place<Building>("KPOWR", &enemy, 5, 5);
    world.health[&power] = {c.hitPoints, 750};
    Infantry& sapper = place<Infantry>("KSAPPER", &me, 4, 5);
    run(sapper, OrderType::Capture, on(power));
    // The engineer is used up whether he captures the building or only damages it.
    EXPECT_TRUE(logged("remove KSAPPER"));
    if (c.expected == "captured") {
      EXPECT_EQ(power.owner, &me) << c.hitPoints;
      EXPECT_TRUE(logged("captured+ me"));
    } else {
      EXPECT_EQ(power.owner, &enemy) << c.hitPoints;
      EXPECT_TRUE(logged(c.expected)) << c.hitPoints;
    }
  }
  // The events of all four passes are pooled, so this tells only that at least one of them
  // announced a capture.
  EXPECT_TRUE(saw(GameEventType::BuildingCapture));
}

TEST_F(EnteringTest, SpyEffectByBuilding) {
  // The odd sum shows the rounding: half of 1001 is taken as 500, which leaves 501.
  enemy.setCredits(1001);
  struct Case {
    const char* building;
    Player* owner;
    SpyEffect effect;
    std::string logged;
  };
  // KPOWR is listed twice because the owner matters: the same building has no effect when an ally
  // owns it. KREFN has no log line to look for, as its effect shows in the credits after the loop.
  const Case cases[] = {
      {"KRADAR", &enemy, SpyEffect::ResetRadar, "shroud enemy"},
      {"KPOWR", &enemy, SpyEffect::PowerBlackout, "blackout enemy 1000"},
      {"KFACT", &enemy, SpyEffect::StolenTech, "tech me -1"},
      {"KREFN", &enemy, SpyEffect::StealMoney, ""},
      {"KBARR", &enemy, SpyEffect::VeteranProduction, "veteran me"},
      {"KPOWR", &ally, SpyEffect::None, ""},
  };
  for (const Case& c : cases) {
    world.log.clear();
    Building& building = place<Building>(c.building, c.owner, 5, 5);
    // Called without a spy or an order, so this part covers only the choice of effect and what it
    // does.
    EXPECT_EQ(applySpyEffect(world, me, building), c.effect) << c.building;
    if (!c.logged.empty()) EXPECT_TRUE(logged(c.logged)) << c.building;
  }
  EXPECT_EQ(enemy.credits(), 501);
  EXPECT_EQ(me.credits(), 500);

  // Through the order: the spy is removed and the infiltration announced.
  Building& radar = place<Building>("KRADAR", &enemy, 8, 8);
  Infantry& spy = place<Infantry>("KSPY", &me, 7, 8);
  // A spy goes in by the same Occupy order that garrison troops and hospital patients use.
  run(spy, OrderType::Occupy, on(radar));
  EXPECT_TRUE(logged("remove KSPY"));
  EXPECT_TRUE(saw(GameEventType::BuildingInfiltration));
}

TEST_F(EnteringTest, C4AndEngineerRepairAndHospital) {
  Infantry& c4 = place<Infantry>("KRIFLE", &me, 4, 5);
  // With this flag set, the Attack order below plants a charge on the building.
  c4.c4 = true;
  Building& enemyPower = place<Building>("KPOWR", &enemy, 5, 5);
  run(c4, OrderType::Attack, on(enemyPower));
  EXPECT_TRUE(logged("c4 KPOWR 90")) << "60 x C4Delay 0.1 x 15 ticks";
  EXPECT_TRUE(c4.isSpawned) << "the planter stays outside";

  Building& ownPower = place<Building>("KPOWR", &me, 8, 8);
  world.health[&ownPower] = {100, 750};
  Infantry& sapper = place<Infantry>("KSAPPER", &me, 7, 8);
  // Repairing uses up the engineer, as capturing does. The log names types and not objects, so
  // "heal KPOWR" alone does not say which of the two power plants was meant.
  run(sapper, OrderType::Repair, on(ownPower));
  EXPECT_TRUE(logged("remove KSAPPER"));
  EXPECT_TRUE(logged("heal KPOWR"));

  Building& hospital = place<Building>("KHOSP", &me, 1, 8);
  Infantry& hurt = place<Infantry>("KRIFLE", &me, 3, 8);
  world.health[&hurt] = {10, 125};
  run(hurt, OrderType::Occupy, on(hospital));
  EXPECT_TRUE(logged("heal KRIFLE"));
}

TEST_F(EnteringTest, BoardingAndUnloadingATransport) {
  Vehicle& ifv = place<Vehicle>("KIFV", &me, 5, 5);
  Infantry& a = place<Infantry>("KRIFLE", &me, 5, 6);
  Infantry& b = place<Infantry>("KRIFLE", &me, 4, 5);
  Infantry& c = place<Infantry>("KRIFLE", &me, 6, 5);
  run(a, OrderType::EnterTransport, on(ifv));
  run(b, OrderType::EnterTransport, on(ifv));
  auto& transport = ifv.traits.get<TransportTrait>();
  // Passengers are listed in boarding order, and each has left the load queue by then. Two fill
  // this transport, which is why c is refused below.
  EXPECT_EQ(transport.passengers, (std::vector<Techno*>{&a, &b}));
  EXPECT_TRUE(transport.loadQueue.empty());
  EXPECT_TRUE(saw(GameEventType::EnterTransport));
  EXPECT_FALSE(order(OrderType::EnterTransport, c, on(ifv))->isValid()) << "full";

  // Facing north (0): the search starts south (4), then 3 and 5; only 5 is
  // open. The transport turns away from the exit first.
  ifv.direction = 0;
  // Direction 5 is south-west, from (5, 5) to (4, 6). The next entry continues the same way from
  // there to (3, 7).
  world.exits[{ifv.position.tile->index, 5}] = &tile(4, 6);
  world.exits[{tile(4, 6).index, 5}] = &tile(3, 7);
  run(ifv, OrderType::Deploy, std::nullopt);
  EXPECT_TRUE(transport.passengers.empty());
  // The exit lies at 5 x 45 = 225 degrees, and facing away from it means 225 - 180 = 45.
  EXPECT_EQ(ifv.direction, 45);
  EXPECT_TRUE(logged("unlimbo KRIFLE 4_6"));
  // Both passengers come out on the same cell, so their lines are alike; this one checks that
  // nothing is logged after the last of them.
  EXPECT_EQ(world.log.back(), "unlimbo KRIFLE 4_6");
  EXPECT_FALSE(transport.unloading);

  // No exit at all: a soft unload gives up after its retries, nobody leaves.
  world.exits.clear();
  run(a, OrderType::EnterTransport, on(ifv));
  // The check for idleness inside run matters here: it fails if the transport goes on waiting for
  // an exit.
  run(ifv, OrderType::Deploy, std::nullopt);
  EXPECT_EQ(transport.passengers, (std::vector<Techno*>{&a}));
}

TEST_F(EnteringTest, DeployingIntoABuildingAndRefusal) {
  Vehicle& mcv = place<Vehicle>("KMCV", &me, 5, 5);
  // Set by hand, so that the building below can be seen to take the value over from the vehicle.
  mcv.purchaseValue = 2500;
  run(mcv, OrderType::Deploy, std::nullopt);
  EXPECT_TRUE(logged("morph KMCV KFACT"));
  ASSERT_EQ(world.morphed.size(), 1u);
  EXPECT_EQ(world.morphed[0]->purchaseValue, 2500);
  EXPECT_EQ(mcv.direction, 180);
  EXPECT_TRUE(saw(GameEventType::ObjectMorph));

  // Placement became impossible after the order was given: nothing happens.
  Vehicle& other = place<Vehicle>("KMCV", &me, 8, 8);
  orders(other).addOrder(order(OrderType::Deploy, other, std::nullopt), false);
  // Has to change between giving the order and the first tick. The helper run does both in one go,
  // so the steps are written out here.
  world.placementPossible = false;
  for (int i = 0; i < 5; ++i) orders(other).tick();
  EXPECT_EQ(world.morphed.size(), 1u);

  // Deployer infantry toggle their stance.
  Infantry& guard = place<Infantry>("KGUARD", &me, 2, 2);
  run(guard, OrderType::Deploy, std::nullopt);
  EXPECT_EQ(guard.stance, StanceType::Deployed);
  // While deployed, the soldier may not move; a second Deploy order has to undo the stance first.
  EXPECT_FALSE(order(OrderType::Move, guard, at(tile(3, 3)))->isAllowed());
  run(guard, OrderType::Deploy, std::nullopt);
  EXPECT_EQ(guard.stance, StanceType::None);
}

TEST_F(EnteringTest, UnloadAndEntryStatesComeBackFromASave) {
  UnitOrderRestoreContext context;
  // Saved state refers to objects by id and to tiles by coordinates, and these callbacks turn both
  // back into pointers. A coordinate of kSize or more gives nullptr instead of a lookup beyond the
  // map.
  context.findObject = [this](double id) { return findObject(id); };
  context.findTile = [this](double rx, double ry) -> Tile* {
    return rx < kSize && ry < kSize ? &tile(static_cast<int>(rx), static_cast<int>(ry)) : nullptr;
  };
  context.orderFactory = &factory;
  addStandardTaskRestorers(context, world);

  Vehicle& ifv = place<Vehicle>("KIFV", &me, 5, 5);
  Infantry& a = place<Infantry>("KRIFLE", &me, 5, 5);
  Infantry& b = place<Infantry>("KRIFLE", &me, 5, 5);
  // Loaded directly through the trait, so the test can begin with the unloading and needs no
  // boarding orders.
  ifv.traits.get<TransportTrait>().addPassenger(a);
  ifv.traits.get<TransportTrait>().addPassenger(b);
  world.exits[{ifv.position.tile->index, 4}] = &tile(5, 6);
  UnitOrderTrait& unit = orders(ifv);
  unit.addOrder(order(OrderType::Deploy, ifv, std::nullopt), false);
  unit.tick();  // the first passenger is out, the pause before the next runs
  ASSERT_EQ(ifv.traits.get<TransportTrait>().passengers.size(), 1u);
  // Taken halfway, with one passenger out and one still aboard, so the saved state must include
  // how far the unloading has come.
  const data::StateValue saved = unit.captureState();
  const std::uint32_t hash = unit.getHash();
  // Removes the running order, so that what the unit does next has to come from the saved state.
  unit.dropAll();
  unit.restoreState(saved, context);
  // The equal hash shows that the restored state matches; the ticks after it show that the unit
  // can also carry on from there and finish.
  EXPECT_EQ(unit.getHash(), hash);
  for (int i = 0; i < 30 && !unit.isIdle(); ++i) unit.tick();
  EXPECT_TRUE(ifv.traits.get<TransportTrait>().passengers.empty());

  // An entry whose walk is still running waits for movement's tasks to be
  // restorable.
  world.moveTicks = 20;
  Building& hut = place<Building>("KHUT", &neutral, 8, 8);
  Infantry& walker = place<Infantry>("KRIFLE", &me, 6, 8);
  orders(walker).addOrder(order(OrderType::Occupy, walker, on(hut)), false);
  // One tick into a walk set to 20, so the state is captured with the movement unfinished.
  orders(walker).tick();
  const std::string walking = orders(walker).captureState().toJson();
  // The target is saved by its id, the same kind of reference that findObject resolves.
  EXPECT_NE(walking.find("\"building\":" + std::to_string(hut.id)), std::string::npos);
  try {
    orders(walker).restoreState(data::StateValue::parse(walking), context);
    ADD_FAILURE() << "restored a running walk";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Cannot restore unit order task EnterBuildingTask");
  }
}

TEST_F(EnteringTest, BoardingEndsWhenTheTransportIsBusy) {
  Vehicle& ifv = place<Vehicle>("KIFV", &me, 5, 5);
  Infantry& rifle = place<Infantry>("KRIFLE", &me, 5, 6);
  // The helper run ticks only the rifleman, so the transport's wait does not count down and it
  // stays busy for the whole test.
  orders(ifv).addTask(std::make_unique<WaitTicksTask>(20));
  run(rifle, OrderType::EnterTransport, on(ifv));
  EXPECT_TRUE(ifv.traits.get<TransportTrait>().passengers.empty());
  // A unit that gives up must also leave the queue, since others wait there for their turn.
  EXPECT_TRUE(ifv.traits.get<TransportTrait>().loadQueue.empty());
}

TEST_F(EnteringTest, ATransportOnWaterComesToTheUnitFirst) {
  Vehicle& boat = place<Vehicle>("KIFV", &me, 5, 5);
  // Just the transport's own cell is water; the rifleman stands three cells away.
  world.water.insert(&tile(5, 5));
  Infantry& rifle = place<Infantry>("KRIFLE", &me, 5, 8);
  auto& unit = orders(rifle);
  unit.addOrder(order(OrderType::EnterTransport, rifle, on(boat)), false);
  for (int i = 0; i < 30 && !unit.isIdle(); ++i) {
    unit.tick();
    // The transport moves by its own orders, so both units need ticks; run would leave it
    // standing.
    orders(boat).tick();
  }
  EXPECT_EQ(boat.position.tile, &tile(5, 8)) << "the transport came over";
  EXPECT_EQ(boat.traits.get<TransportTrait>().passengers, (std::vector<Techno*>{&rifle}));
}

TEST_F(EnteringTest, BoardingWaitsItsTurnInTheQueue) {
  // A longer walk keeps a on its way while b arrives in the queue behind it.
  world.moveTicks = 4;
  Vehicle& ifv = place<Vehicle>("KIFV", &me, 5, 5);
  Infantry& a = place<Infantry>("KRIFLE", &me, 5, 6);
  Infantry& b = place<Infantry>("KRIFLE", &me, 4, 5);
  orders(a).addOrder(order(OrderType::EnterTransport, a, on(ifv)), false);
  orders(b).addOrder(order(OrderType::EnterTransport, b, on(ifv)), false);
  // The first unit gets its order and its tick before the second and so stands at the head of the
  // queue.
  orders(a).tick();
  orders(b).tick();
  // The state can be read only from the concrete task type. The ASSERT after the cast ends the
  // test if b is doing something else, before the pointer is used.
  const auto* boarding = dynamic_cast<EnterTransportTask*>(orders(b).getCurrentTask());
  ASSERT_NE(boarding, nullptr);
  EXPECT_EQ(boarding->state(), BoardingState::WaitForTurn);
  EXPECT_EQ(ifv.traits.get<TransportTrait>().loadQueue, (std::vector<Techno*>{&a, &b}));
  for (int i = 0; i < 30 && !(orders(a).isIdle() && orders(b).isIdle()); ++i) {
    orders(a).tick();
    orders(b).tick();
  }
  // Same order as in the queue: b boarded after a although both were ticked in turn all along.
  EXPECT_EQ(ifv.traits.get<TransportTrait>().passengers, (std::vector<Techno*>{&a, &b}));
  EXPECT_TRUE(ifv.traits.get<TransportTrait>().loadQueue.empty());
}
