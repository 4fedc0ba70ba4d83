#pragma once
// ReplayTicks: a replay's records in the order playback takes them, tick by
// tick. Records of one tick keep their file order; a file whose ticks are not
// in order (a hand-edited or damaged one) still plays each record at its tick.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace kestrum::sim::replays {

template <class Record>
class ReplayTicks {
 public:
  ReplayTicks() = default;
  explicit ReplayTicks(std::span<const Record> records) : records_(records) {
    order_.resize(records.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::size_t a, std::size_t b) { return records_[a].tick < records_[b].tick; });
  }

  // The records of `tick`, in file order; records of earlier ticks that were
  // not taken are passed over. Ticks are asked for in rising order.
  std::vector<const Record*> take(std::uint32_t tick) {
    std::vector<const Record*> out;
    while (next_ < order_.size() && records_[order_[next_]].tick < tick) ++next_;
    while (next_ < order_.size() && records_[order_[next_]].tick == tick) out.push_back(&records_[order_[next_++]]);
    return out;
  }

  void rewind() { next_ = 0; }

 private:
  std::span<const Record> records_;
  std::vector<std::size_t> order_;
  std::size_t next_ = 0;
};

}  // namespace kestrum::sim::replays
