#pragma once
// Bounds the scheme requests in flight. Each gameres or modres request holds a
// thread while its answer is computed and an open file until its body has been
// read out; a burst of thousands at once (a page reading a whole store) would
// otherwise run out of threads or descriptors and answer "Too many open files".
// Requests past the bound wait, in arrival order, for one in flight to finish.
//
// Not thread-safe: the shell uses it from the main thread only.
#include <cstddef>
#include <deque>
#include <functional>

namespace kestrum::host {

class RequestGate {
 public:
  explicit RequestGate(std::size_t limit) : limit_(limit == 0 ? 1 : limit) {}

  // Runs `start` now when fewer than `limit` requests are in flight, else
  // once enough of them have finished. Every started request must be matched
  // by one release().
  void admit(std::function<void()> start);

  // One request in flight has finished; the next waiting one starts.
  void release();

  std::size_t inFlight() const { return inFlight_; }
  std::size_t waiting() const { return waiting_.size(); }

 private:
  std::size_t limit_;
  std::size_t inFlight_ = 0;
  std::deque<std::function<void()>> waiting_;
};

}  // namespace kestrum::host
