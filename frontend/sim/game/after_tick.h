#pragma once
// AfterTickQueue: work that must wait until the objects and world traits of
// the current tick have all run (afterTick(fn) queues it).
//
// Model
// - add(fn) queues fn; run() calls the queued functions once each, in the
//   order they were queued, and leaves the queue empty.
// - A function queued while run() is working runs in the same pass, after the
//   ones queued before it: "after this tick" still holds for it.
// - If a function throws, the functions already called and the one that threw
//   leave the queue, the rest stay queued, and the exception propagates (the
//   tick fails and the turn manager stops the match).
#include <cstddef>
#include <functional>
#include <vector>

namespace kestrum::sim {

class AfterTickQueue {
 public:
  using Callback = std::function<void()>;

  void add(Callback callback) { callbacks_.push_back(std::move(callback)); }
  void run();
  std::size_t size() const { return callbacks_.size(); }
  bool empty() const { return callbacks_.empty(); }
  void clear() { callbacks_.clear(); }

 private:
  std::vector<Callback> callbacks_;
};

}  // namespace kestrum::sim
