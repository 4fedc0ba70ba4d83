#include "host/app/request_gate.h"

#include <utility>

namespace kestrum::host {

void RequestGate::admit(std::function<void()> start) {
  if (inFlight_ >= limit_) {
    waiting_.push_back(std::move(start));
    return;
  }
  ++inFlight_;
  start();
}

void RequestGate::release() {
  if (inFlight_ > 0) --inFlight_;
  // A start may finish (and release) at once; take one waiting request at a
  // time so that the count stays right however the starts behave.
  while (inFlight_ < limit_ && !waiting_.empty()) {
    auto next = std::move(waiting_.front());
    waiting_.pop_front();
    ++inFlight_;
    next();
  }
}

}  // namespace kestrum::host
