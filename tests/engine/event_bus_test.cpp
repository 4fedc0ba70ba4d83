/*
 * Checks the numbering and names of the game event types, then the delivery rules of the event bus
 * and the dispatcher. Labelled handlers append to a log, a constant spawn or destroy event is
 * dispatched, and the complete log is compared, which fixes both who ran and in what order. The
 * handlers point to the log or to locals of the test, so these have to stay alive for as long as
 * events are dispatched. Later tests change subscriptions, dispatch again, throw or destroy the
 * dispatcher from inside a running handler.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/game/event_bus.h"
#include "sim/game/event_dispatcher.h"
#include "sim/game/game_event_type.h"

using kestrum::sim::EventBus;
using kestrum::sim::EventDispatcher;
using kestrum::sim::GameEvent;
using kestrum::sim::GameEventType;
using kestrum::sim::Unsubscribe;
namespace sim = kestrum::sim;

TEST(GameEventType, EightySixTypesNumberedInListOrder) {
  ASSERT_EQ(sim::kGameEventTypeCount, 86u);
  // A set drops duplicates, so 86 entries left means that no two types share a name.
  const std::set<std::string_view> unique(sim::kGameEventTypeNames.begin(), sim::kGameEventTypeNames.end());
  EXPECT_EQ(unique.size(), 86u);
  // Positions other code and recorded data rely on.
  const std::pair<GameEventType, int> pinned[] = {
      {GameEventType::Cheer, 0},
      {GameEventType::ObjectDestroy, 3},
      {GameEventType::ObjectSpawn, 4},
      {GameEventType::PlayerDefeated, 31},
      {GameEventType::SuperWeaponReady, 52},
      {GameEventType::TimerExpire, 64},
      {GameEventType::AresAbduction, 78},
      {GameEventType::AresPreferredTargetingCell, 85},
  };
  for (const auto& [type, number] : pinned) EXPECT_EQ(static_cast<int>(type), number);
  for (std::size_t i = 0; i < sim::kGameEventTypeCount; ++i) {
    const auto type = static_cast<GameEventType>(i);
    // Going from number to name and back catches a name table whose order has slipped against the
    // enum.
    EXPECT_EQ(sim::gameEventTypeFromName(sim::gameEventTypeName(type)), type);
  }
  EXPECT_EQ(sim::gameEventTypeName(GameEventType::TimerExpire), "TimerExpire");
  // The lookup by name is case-sensitive, and a name it does not know gives an empty optional, not
  // an exception.
  EXPECT_EQ(sim::gameEventTypeFromName("timerexpire"), std::nullopt);
  // 86 is one past the last type (85). In this direction a bad value throws.
  EXPECT_THROW(sim::gameEventTypeName(static_cast<GameEventType>(86)), std::out_of_range);
}

namespace {

// Records which handlers ran, by label.
struct Log {
  std::vector<std::string> calls;
  EventBus::Handler handler(std::string label) {
    // The handler keeps a pointer to this Log but its own copy of the label, so the Log must
    // neither move nor die while it is subscribed.
    return [this, label](const GameEvent&) { calls.push_back(label); };
  }
};

const GameEvent kSpawn(GameEventType::ObjectSpawn);
const GameEvent kDestroy(GameEventType::ObjectDestroy);

}  // namespace

TEST(EventBus, AllEventHandlersFirstThenByTypeEachInSubscriptionOrder) {
  EventBus bus;
  Log log;
  bus.subscribe(GameEventType::ObjectSpawn, log.handler("spawn1"));
  bus.subscribe(log.handler("all1"));
  bus.subscribe(GameEventType::ObjectDestroy, log.handler("destroy"));
  bus.subscribe(GameEventType::ObjectSpawn, log.handler("spawn2"));
  bus.subscribe(log.handler("all2"));
  bus.dispatch(kSpawn);
  // "spawn1" was subscribed before "all1" and still runs after "all2": the group decides first,
  // subscription order only within the group.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"all1", "all2", "spawn1", "spawn2"}));
  log.calls.clear();
  bus.dispatch(kDestroy);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"all1", "all2", "destroy"}));
}

TEST(EventBus, UnsubscribeRemovesOnceAndOutlivesTheBus) {
  // Held by pointer so that the bus can be destroyed while an Unsubscribe from it is still in
  // hand.
  auto bus = std::make_unique<EventBus>();
  Log log;
  Unsubscribe offAll = bus->subscribe(log.handler("all"));
  Unsubscribe offSpawn = bus->subscribe(GameEventType::ObjectSpawn, log.handler("spawn"));
  bus->subscribe(GameEventType::ObjectSpawn, log.handler("kept"));
  offAll();
  offAll();  // a second call does nothing, and removes nobody else
  offSpawn();
  bus->dispatch(kSpawn);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"kept"}));
  // Without a type only the all-event handlers are counted, so the typed "kept" does not show
  // here.
  EXPECT_EQ(bus->handlerCount(), 0u);
  EXPECT_EQ(bus->handlerCount(GameEventType::ObjectSpawn), 1u);
  Unsubscribe late = bus->subscribe(log.handler("late"));
  bus.reset();
  late();  // the bus is gone: nothing to do, nothing to crash
}

TEST(EventBus, ChangesDuringADispatchApplyFromTheNextHandlerOrDispatch) {
  EventBus bus;
  Log log;
  // Declared before the first handler, which captures them by reference. They are assigned later,
  // but before the first dispatch calls them.
  Unsubscribe offSelf, offLaterAll, offTyped;
  // The first handler, on the first event only: removes itself, a later
  // all-event handler and a typed handler, and subscribes one of each group.
  offSelf = bus.subscribe([&](const GameEvent&) {
    log.calls.push_back("first");
    offSelf();
    offLaterAll();
    offTyped();
    bus.subscribe(log.handler("newAll"));
    bus.subscribe(GameEventType::ObjectSpawn, log.handler("newSpawn"));
  });
  bus.subscribe(log.handler("all"));
  offLaterAll = bus.subscribe(log.handler("laterAll"));
  offTyped = bus.subscribe(GameEventType::ObjectSpawn, log.handler("spawn"));
  bus.subscribe(GameEventType::ObjectSpawn, log.handler("spawnKept"));

  bus.dispatch(kSpawn);
  // Removal works at once: "laterAll" and "spawn" had not run yet and are passed over. Additions
  // wait: "newSpawn" stays out although the typed group had not started when it was added.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"first", "all", "spawnKept"}));
  log.calls.clear();
  bus.dispatch(kSpawn);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"all", "newAll", "spawnKept", "newSpawn"}));
  // "all" and "newAll" are left of the all-event handlers.
  EXPECT_EQ(bus.handlerCount(), 2u);
}

TEST(EventBus, NestedDispatchAndThrowingHandlers) {
  EventBus bus;
  Log log;
  bus.subscribe(GameEventType::ObjectDestroy, [&](const GameEvent&) {
    log.calls.push_back("destroy");
    bus.dispatch(kSpawn);  // a handler may dispatch in turn
  });
  Unsubscribe offSpawn;
  offSpawn = bus.subscribe(GameEventType::ObjectSpawn, [&](const GameEvent&) {
    log.calls.push_back("spawn");
    offSpawn();
    throw std::runtime_error("boom");
  });
  bus.subscribe(GameEventType::ObjectSpawn, log.handler("afterThrow"));

  // The exception leaves the inner spawn dispatch, then the outer destroy dispatch, and neither
  // swallows it. "afterThrow" is therefore not reached this time.
  EXPECT_THROW(bus.dispatch(kDestroy), std::runtime_error);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"destroy", "spawn"}));
  // The bus is consistent afterwards: the thrower is gone, the rest work.
  log.calls.clear();
  bus.dispatch(kSpawn);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"afterThrow"}));
  EXPECT_EQ(bus.handlerCount(GameEventType::ObjectSpawn), 1u);
}

TEST(EventBus, HandlersSeeTheDerivedEvent) {
  // The cast to a reference in the handler throws std::bad_cast if the bus passes on a sliced
  // GameEvent, so reading the label proves that the original object arrives.
  struct TimerExpire : GameEvent {
    TimerExpire() : GameEvent(GameEventType::TimerExpire) {}
    int label = 7;
  };
  EventBus bus;
  int seen = 0;
  bus.subscribe(GameEventType::TimerExpire,
                [&](const GameEvent& e) { seen = dynamic_cast<const TimerExpire&>(e).label; });
  bus.dispatch(TimerExpire());
  EXPECT_EQ(seen, 7);
}

TEST(EventDispatcher, DestroyingTheOwnerInsideAHandlerIsSafe) {
  auto dispatcher = std::make_unique<EventDispatcher<int>>();
  std::vector<int> seen;
  dispatcher->subscribe([&](int v) {
    seen.push_back(v);
    // Frees the dispatcher while its own dispatch is still on the stack. The second handler must
    // still get the value 1, and records it as 2.
    dispatcher.reset();
  });
  dispatcher->subscribe([&](int v) { seen.push_back(v + 1); });
  dispatcher->dispatch(1);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  EXPECT_EQ(dispatcher, nullptr);
}
