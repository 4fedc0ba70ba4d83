#pragma once
// ActionQueue: the actions a participant has issued and no turn has taken yet.
//
// The HUD, world interaction and bots push; only a turn manager drains the
// queue (dequeueAll), once per turn, so every action reaches the world at the
// start of a tick and never in between.
#include <memory>
#include <utility>
#include <vector>

#include "sim/turns/actions.h"

namespace kestrum::sim::turns {

class ActionQueue {
 public:
  void push(std::unique_ptr<Action> action) { actions_.push_back(std::move(action)); }
  // Every queued action in push order; the queue is empty afterwards.
  std::vector<std::unique_ptr<Action>> dequeueAll() { return std::exchange(actions_, {}); }
  std::size_t size() const { return actions_.size(); }
  bool empty() const { return actions_.empty(); }

 private:
  std::vector<std::unique_ptr<Action>> actions_;
};

}  // namespace kestrum::sim::turns
