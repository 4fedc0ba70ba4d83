/*
 * Checks that a gate starts callbacks at once up to its bound, queues the rest, and starts the
 * next in line on each release.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/app/request_gate.h"

namespace kestrum::host {
namespace {

TEST(RequestGate, HoldsRequestsPastTheBoundAndStartsThemInArrivalOrder) {
  RequestGate gate(2);
  std::vector<int> started;
  for (int i = 0; i < 5; ++i) gate.admit([&started, i] { started.push_back(i); });
  EXPECT_EQ(started, (std::vector<int>{0, 1}));
  EXPECT_EQ(gate.inFlight(), 2u);
  EXPECT_EQ(gate.waiting(), 3u);
  gate.release();
  EXPECT_EQ(started, (std::vector<int>{0, 1, 2}));
  // Four releases against five requests: the first three let 2, 3 and 4 in, and the fourth finds
  // nobody waiting, so one stays in flight.
  gate.release();
  gate.release();
  gate.release();
  EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(gate.inFlight(), 1u);
  EXPECT_EQ(gate.waiting(), 0u);
}

// A request that finishes while it starts (an error answered at once) hands
// its place on without losing count.
TEST(RequestGate, ARequestThatFinishesAtOnceLetsTheNextOneIn) {
  RequestGate gate(1);
  std::vector<int> started;
  gate.admit([&] { started.push_back(0); });
  for (int i = 1; i < 4; ++i) {
    gate.admit([&gate, &started, i] {
      started.push_back(i);
      gate.release();
    });
  }
  // Freeing request 0 sets off a chain, as 1, 2 and 3 each release from inside their own start.
  gate.release();
  EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(gate.inFlight(), 0u);
}

}  // namespace
}  // namespace kestrum::host
