#include "sim/game/after_tick.h"

namespace kestrum::sim {

void AfterTickQueue::run() {
  std::size_t done = 0;
  try {
    // By index: a callback may queue more, which moves the vector.
    while (done < callbacks_.size()) {
      Callback callback = std::move(callbacks_[done]);
      ++done;
      callback();
    }
  } catch (...) {
    callbacks_.erase(callbacks_.begin(), callbacks_.begin() + static_cast<std::ptrdiff_t>(done));
    throw;
  }
  callbacks_.clear();
}

}  // namespace kestrum::sim
