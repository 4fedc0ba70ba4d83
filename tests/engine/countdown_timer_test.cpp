/*
 * Checks a countdown timer that counts in ticks, the table-driven state code for hashing and
 * restoring, and a queue of callbacks. Timer tests set a time, start the timer and call update
 * with an event bus, which receives one expiry event per run. State tests compare hashes to show
 * that a field counts, that a round trip through JSON loses nothing and that a refused restore
 * changes nothing.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/hash/fnv.h"
#include "sim/game/after_tick.h"
#include "sim/game/countdown_timer.h"
#include "sim/traits/trait_state.h"

using kestrum::data::StateValue;
using kestrum::sim::AfterTickQueue;
using kestrum::sim::CountdownTimer;
using kestrum::sim::EventBus;
using kestrum::sim::GameEvent;
using kestrum::sim::GameEventType;
namespace sim = kestrum::sim;

// One second is 15 ticks and fractions are dropped at each call, so the result depends on how time
// is added: 2.5 s gives 37 and a further 1.1 s gives 16, 53 in all, where 3.6 s at once would give
// 54. Negative results and NaN become 0, and infinity becomes kMaxTicks.
TEST(CountdownTimer, SecondsAreWholeTicksClampedIntoRange) {
  CountdownTimer timer;
  timer.setSeconds(2.5);
  EXPECT_EQ(timer.ticks(), 37);  // floor(15 * 2.5)
  EXPECT_EQ(timer.getSeconds(), 2);
  timer.addSeconds(1.1);  // floor(16.5) = 16
  EXPECT_EQ(timer.ticks(), 53);
  timer.addSeconds(-10);
  EXPECT_EQ(timer.ticks(), 0);
  timer.setSeconds(-1);
  EXPECT_EQ(timer.ticks(), 0);
  timer.setSeconds(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(timer.ticks(), 0);
  // A huge value stays a number a save can hold and the hash can take.
  timer.setSeconds(std::numeric_limits<double>::infinity());
  EXPECT_EQ(timer.ticks(), CountdownTimer::kMaxTicks);
  EXPECT_NO_THROW(timer.getHash());
  EXPECT_FALSE(timer.running());  // setting never starts it
}

TEST(CountdownTimer, RunsDownOncePerUpdateAndExpiresOnce) {
  EventBus bus;
  std::vector<long> expiredAt;
  long tick = 0;
  // The handler reads tick by reference, so the loops below must count with this same variable for
  // the recorded time to be right.
  bus.subscribe(GameEventType::TimerExpire, [&](const GameEvent&) { expiredAt.push_back(tick); });
  CountdownTimer timer;
  timer.setSeconds(0.2);                               // 3 ticks
  for (tick = 0; tick < 2; ++tick) timer.update(bus);  // not running: nothing moves
  EXPECT_EQ(timer.ticks(), 3);
  timer.start();
  // With 3 ticks left, the updates at 0, 1 and 2 bring it to 0 and the third one expires it. The
  // remaining three updates show that the stopped timer does not expire again.
  for (tick = 0; tick < 6; ++tick) timer.update(bus);
  EXPECT_EQ(expiredAt, (std::vector<long>{2}));
  EXPECT_FALSE(timer.running());
  EXPECT_EQ(timer.ticks(), 0);

  // Started at 0, it expires on its next update.
  timer.start();
  tick = 10;
  timer.update(bus);
  EXPECT_EQ(expiredAt, (std::vector<long>{2, 10}));
}

TEST(CountdownTimer, HashBeginsWithItsNameAndCoversEveryField) {
  CountdownTimer timer;
  timer.setSeconds(1);
  timer.start();
  timer.setLabel("Evacuate");
  // The hash takes the name, ticks, running flag as 1 and label in this order, so changing the
  // order changes the hash.
  EXPECT_EQ(timer.getHash(), kestrum::fnv32aStrings({"countdown-timer", 15, 1, "Evacuate"}));
  const auto base = timer.getHash();
  CountdownTimer other = timer;
  other.stop();
  EXPECT_NE(other.getHash(), base);
  // Starting again from the original leaves just one field different in each check.
  other = timer;
  other.setLabel("");
  EXPECT_NE(other.getHash(), base);
  other = timer;
  other.addSeconds(1);
  EXPECT_NE(other.getHash(), base);
}

TEST(CountdownTimer, StateRoundTripsThroughJson) {
  CountdownTimer timer;
  timer.setSeconds(42);
  timer.start();
  timer.setLabel("Reinforcements \"soon\"");
  const StateValue state = timer.captureState();
  // 42 s is 630 ticks. The quotes in the label must be escaped, and restoring from the parsed text
  // covers the escaping both ways.
  EXPECT_EQ(state.toJson(), R"({"version":1,"ticks":630,"running":true,"label":"Reinforcements \"soon\""})");
  CountdownTimer restored;
  restored.restoreState(StateValue::parse(state.toJson()));
  EXPECT_EQ(restored.getHash(), timer.getHash());
  EXPECT_EQ(restored.label(), timer.label());
}

// The version is checked before the fields and must be the number 1, not the string. Ticks must be
// a whole number from 0 up, and 2^53 is already too large. Types are not converted, so 1 is no
// substitute for true.
TEST(CountdownTimer, RestoreIsStrictAndLeavesTheTimerAsItWas) {
  const std::pair<const char*, const char*> cases[] = {
      {"[]", "Invalid countdown timer state: expected an object"},
      {R"({"ticks":1,"running":true,"label":""})", "Unsupported countdown timer state version: undefined"},
      {R"({"version":2,"ticks":1,"running":true,"label":""})", "Unsupported countdown timer state version: 2"},
      {R"({"version":"1","ticks":1,"running":true,"label":""})", "Unsupported countdown timer state version: \"1\""},
      {R"({"version":1,"running":true,"label":""})", "Invalid countdown timer state: ticks"},
      {R"({"version":1,"ticks":-1,"running":true,"label":""})", "Invalid countdown timer state: ticks"},
      {R"({"version":1,"ticks":1.5,"running":true,"label":""})", "Invalid countdown timer state: ticks"},
      {R"({"version":1,"ticks":9007199254740992,"running":true,"label":""})", "Invalid countdown timer state: ticks"},
      {R"({"version":1,"ticks":1,"running":1,"label":""})", "Invalid countdown timer state: running"},
      {R"({"version":1,"ticks":1,"running":false,"label":null})", "Invalid countdown timer state: label"},
  };
  CountdownTimer timer;
  timer.setSeconds(3);
  timer.setLabel("kept");
  const auto before = timer.getHash();
  for (const auto& [json, message] : cases) {
    SCOPED_TRACE(json);
    try {
      timer.restoreState(StateValue::parse(json));
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    // In the last two cases the ticks are acceptable and a later field is not. The hash still
    // matches the original 45 ticks, so nothing may be written before all fields have passed.
    EXPECT_EQ(timer.getHash(), before);
  }
}

namespace {

// A part with a fractional field, to show how numbers enter its hash.
struct Probe {
  double x = 0;
  static const sim::StateTable<Probe>& table() {
    static const std::array<sim::StateField<Probe>, 1> fields = {
        sim::StateField<Probe>::number("x", &Probe::x, -1e9, 1e9)};
    static const sim::StateTable<Probe> t{"probe", "probe", 1, fields};
    return t;
  }
};

}  // namespace

// Equal numbers must hash alike, so -0.0 enters as 0. A fraction enters as its decimal text, with
// enough digits to tell 0.1 + 0.2 from 0.3. NaN has no such form and throws, naming the part and
// the field.
TEST(TraitState, NumbersEnterTheHashCanonically) {
  Probe probe;
  probe.x = -0.0;
  EXPECT_EQ(sim::hashState(Probe::table(), probe), kestrum::fnv32aStrings({"probe", 0}));
  probe.x = 0.1 + 0.2;
  EXPECT_EQ(sim::hashState(Probe::table(), probe), kestrum::fnv32aStrings({"probe", "0.30000000000000004"}));
  probe.x = std::numeric_limits<double>::quiet_NaN();
  try {
    sim::hashState(Probe::table(), probe);
    FAIL();
  } catch (const std::range_error& e) {
    EXPECT_STREQ(e.what(), "Non-finite canonical Float64 in probe.x");
  }
  // Fractions pass a number field's check; the range still applies.
  EXPECT_NO_THROW(sim::restoreState(Probe::table(), probe, StateValue::parse(R"({"version":1,"x":0.5})")));
  EXPECT_EQ(probe.x, 0.5);
  // 2e9 lies above the upper bound of 1e9 given in the table.
  EXPECT_THROW(sim::restoreState(Probe::table(), probe, StateValue::parse(R"({"version":1,"x":2e9})")),
               std::invalid_argument);
}

// Callback 2 adds callback 4 while 3 is already waiting, so 4 runs last but within the same run.
// The queue must therefore cope with growing while it is being worked through.
TEST(AfterTickQueue, RunsInQueueOrderIncludingWorkQueuedWhileRunning) {
  AfterTickQueue queue;
  std::vector<int> ran;
  queue.add([&] { ran.push_back(1); });
  queue.add([&] {
    ran.push_back(2);
    queue.add([&] { ran.push_back(4); });
  });
  queue.add([&] { ran.push_back(3); });
  queue.run();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(queue.empty());
  queue.run();  // run once: nothing left to repeat
  EXPECT_EQ(ran.size(), 4u);
}

// The failing callback leaves the queue before its exception gets out, so the next run continues
// with the third one and does not try the failed one again.
TEST(AfterTickQueue, AThrowingCallbackLeavesOnlyTheUnrunOnesQueued) {
  AfterTickQueue queue;
  std::vector<int> ran;
  queue.add([&] { ran.push_back(1); });
  queue.add([] { throw std::runtime_error("tick failed"); });
  queue.add([&] { ran.push_back(3); });
  EXPECT_THROW(queue.run(), std::runtime_error);
  EXPECT_EQ(queue.size(), 1u);
  queue.run();
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}
