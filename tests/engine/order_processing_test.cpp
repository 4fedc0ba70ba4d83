// From SelectUnits and OrderUnits to the units' orders, over the order test
// world: which ids become a selection, which orders a selection gets (the
// fallbacks, the limit of 128), and what holds between the orders of one
// action (the cheer cool-down, the shared waypoint path in queue mode).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/order_test_world.h"
#include "sim/game/world.h"
#include "sim/objects/orders/order_events.h"
#include "sim/turns/order_processing.h"

namespace kestrum::sim::turns {
namespace {

// Holds the players, cells and two worlds each test works with. selectUnits looks ids up in
// `world`, while the order factory asks `orderWorld` for its answers. Members are built in
// declaration order, so `rules` must stay ahead of `orderWorld` and the players, which read it
// while they are constructed.
class OrderProcessing : public ::testing::Test {
 protected:
  OrderProcessing()
      : rules(rulesIni()),
        orderWorld(rules),
        factory(orderWorld),
        me(PlayerSetup{"me", rules.getMultiplayerCountries()[0]}),
        enemy(PlayerSetup{"enemy", rules.getMultiplayerCountries()[0]}) {
    // Cells lie row by row, so an index maps back to a cell by division: tiles[30] is rx 6, ry 2,
    // and tiles[50] is rx 2, ry 4.
    for (int ry = 0; ry < kSize; ++ry) {
      for (int rx = 0; rx < kSize; ++rx) {
        Tile& t = tiles[rx + ry * kSize];
        t.rx = rx;
        t.ry = ry;
        t.index = rx + ry * kSize;
      }
    }
  }

  static data::IniFile rulesIni() {
    data::IniFile ini = data::IniFile::fromText(gamegen::generatedRulesIni(true));
    // Merged second, so the extra types and keys come on top of the generated rules.
    ini.mergeWith(data::IniFile::fromText(test::kOrderTestRules));
    return ini;
  }

  Infantry& infantry(const std::string& name, Player& owner, int rx = 1, int ry = 1) {
    const auto& r = static_cast<const data::TechnoRules&>(rules.getObject(name, data::ObjectType::Infantry));
    // Ids come from the order world's counter, which starts at 1000, so no two units of a test
    // share one.
    auto unit = std::make_unique<Infantry>(orderWorld.nextId++, name, r, art);
    unit->addTraitToFront(std::make_unique<UnitOrderTrait>(*unit));
    unit->owner = &owner;
    unit->isSpawned = true;
    unit->position.tile = &tiles[rx + ry * kSize];
    // selectUnits receives bare ids, so a unit has to be in this world before an id can lead to
    // it.
    world.spawnObject(*unit);
    objects.push_back(std::move(unit));
    // The vector owns the unit through a pointer, so the returned reference stays good when later
    // calls make the vector grow.
    return static_cast<Infantry&>(*objects.back());
  }

  // Turns each order into type and source id, such as "Move@1000", so one comparison checks which
  // units got orders, of what type and in what order.
  std::vector<std::string> ordersOf(const std::vector<std::unique_ptr<Order>>& orders) {
    std::vector<std::string> out;
    for (const auto& o : orders) out.push_back(orderTypeName(o->orderType) + "@" + std::to_string(o->sourceObject->id));
    return out;
  }

  static constexpr int kSize = 12;
  data::Rules rules;
  test::TestOrderWorld orderWorld;
  OrderFactory factory;
  Player me, enemy;
  Tile tiles[kSize * kSize];
  ObjectArt art;
  World world;
  std::vector<std::unique_ptr<Techno>> objects;
  OrderSelection selection;
};

TEST_F(OrderProcessing, SelectionTakesOwnUnitsOrTheLastForeignOne) {
  auto& a = infantry("KRIFLE", me);
  auto& b = infantry("KRIFLE", me);
  auto& dead = infantry("KRIFLE", me);
  dead.isDestroyed = true;
  auto& foe1 = infantry("KRIFLE", enemy);
  auto& foe2 = infantry("KRIFLE", enemy);
  // Object ids are signed and the request's ids unsigned; the cast keeps the value because test
  // ids count up from 1000.
  const auto id = [](const GameObject& o) { return static_cast<std::uint32_t>(o.id); };

  // The unknown id 424242 and the destroyed unit drop out, the repeated b counts once, and the
  // order of the request is kept, which gives b before a.
  const std::vector<std::uint32_t> own = {id(b), 424242, id(a), id(dead), id(b)};
  selectUnits(world, me, own, selection);
  EXPECT_EQ(selection.getSelection(), (std::vector<GameObject*>{&b, &a}));

  // A single foreign unit in the request displaces the player's own, and of two foreign ones the
  // later stays, so only foe2 is left.
  const std::vector<std::uint32_t> mixed = {id(a), id(foe1), id(b), id(foe2)};
  selectUnits(world, me, mixed, selection);
  EXPECT_EQ(selection.getSelection(), (std::vector<GameObject*>{&foe2}));

  // An empty request is not ignored: it clears the foreign unit selected just before.
  selectUnits(world, me, {}, selection);
  EXPECT_EQ(selection.size(), 0u);
}

TEST_F(OrderProcessing, OrdersForTheOwnedUnitsWithFallbacksAndAtMost128) {
  auto& rifle = infantry("KRIFLE", me);
  auto& engineer = infantry("KSAPPER", me);
  auto& foe = infantry("KRIFLE", enemy);
  selection.set({&rifle, &engineer, &foe});
  EventBus events;

  // A move to a cell: one per own unit, the enemy's unit gets none.
  OrderRequest move{sim::OrderType::Move, Target{nullptr, &tiles[30]}, false};
  EXPECT_EQ(ordersOf(buildOrders(selection, me, move, factory, events)),
            (std::vector<std::string>{"Move@" + std::to_string(rifle.id), "Move@" + std::to_string(engineer.id)}));

  // Capture of a cell fits no unit: with a target, the Move fallback.
  OrderRequest capture{sim::OrderType::Capture, Target{nullptr, &tiles[30]}, false};
  EXPECT_EQ(ordersOf(buildOrders(selection, me, capture, factory, events)),
            (std::vector<std::string>{"Move@" + std::to_string(rifle.id), "Move@" + std::to_string(engineer.id)}));

  // A deploy without a target for units that cannot deploy: nothing at all.
  OrderRequest deploy{sim::OrderType::Deploy, std::nullopt, false};
  EXPECT_TRUE(buildOrders(selection, me, deploy, factory, events).empty());

  std::vector<GameObject*> many;
  // With 130 eligible units, two more than the limit, the result must be cut to the limit rather
  // than refused.
  for (int i = 0; i < 130; ++i) many.push_back(&infantry("KRIFLE", me));
  selection.set(many);
  EXPECT_EQ(buildOrders(selection, me, move, factory, events).size(), kMaxOrdersPerAction);
}

TEST_F(OrderProcessing, CheerWaitsForItsCooldownAndQueuedOrdersShareOnePath) {
  auto& a = infantry("KRIFLE", me);
  auto& b = infantry("KRIFLE", me);
  selection.set({&a, &b});
  // Takes the order world's own bus, so the counter sees a cheer whether it is sent through the
  // argument or through the world.
  EventBus& events = orderWorld.events();
  int cheers = 0;
  events.subscribe(GameEventType::Cheer, [&](const GameEvent&) { ++cheers; });
  double cooldown = 0;
  const OrderRequest cheer{sim::OrderType::Cheer, std::nullopt, false};
  // Both orders are issued, yet the event fires once for the whole action, and the cool-down
  // variable goes from 0 to the 42 passed along with it.
  EXPECT_EQ(issueOrders(buildOrders(selection, me, cheer, factory, events), cheer, {&cooldown, 42}, events), 2u);
  EXPECT_EQ(cooldown, 42);
  EXPECT_EQ(cheers, 1);
  // The variable still holds 42, so the same request now issues nothing and sends no event.
  EXPECT_EQ(issueOrders(buildOrders(selection, me, cheer, factory, events), cheer, {&cooldown, 42}, events), 0u);
  EXPECT_EQ(cheers, 1);

  const auto& ordersA = a.traits.get<UnitOrderTrait>();
  const auto& ordersB = b.traits.get<UnitOrderTrait>();
  // Two queued moves for two units make four orders but only two waypoints, since each action adds
  // one to the path both units share. The running cheer cool-down does not hold moves back.
  for (int cell : {40, 50}) {
    const OrderRequest queued{sim::OrderType::Move, Target{nullptr, &tiles[cell]}, true};
    issueOrders(buildOrders(selection, me, queued, factory, events), queued, {&cooldown, 42}, events);
  }
  ASSERT_NE(ordersA.waypointPath, nullptr);
  EXPECT_EQ(ordersA.waypointPath, ordersB.waypointPath);
  ASSERT_EQ(ordersA.waypointPath->waypoints.size(), 2u);
  EXPECT_EQ(ordersA.waypointPath->waypoints[1].target->tile, &tiles[50]);
  EXPECT_EQ(ordersA.waypointPath->units.size(), 2u);
}

}  // namespace
}  // namespace kestrum::sim::turns
