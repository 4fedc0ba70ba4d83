#pragma once
// BinaryHeap: a priority queue whose ties come out in insertion order.
//
// Model
// - `Before(a, b)` is true when `a` must come out before `b` (a strict weak
//   order; std::less<T> gives a min-heap). Elements that neither orders
//   before the other come out first in, first out.
// - The standard library's heaps leave the order of ties to the
//   implementation, so two builds can pop equal-cost nodes differently; this
//   heap's order is fixed by the values and the order of pushes alone, which
//   is what a deterministic search (pathfinding, scheduling) needs.
// - Every element carries a push counter; the counter is 64 bits and never
//   wraps in practice. `clear` restarts it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kestrum {

template <class T, class Before = std::less<T>>
class BinaryHeap {
 public:
  explicit BinaryHeap(Before before = Before()) : before_(std::move(before)) {}

  std::size_t size() const { return nodes_.size(); }
  bool empty() const { return nodes_.empty(); }

  void push(T value) {
    nodes_.push_back(Node{std::move(value), nextSequence_++});
    siftUp(nodes_.size() - 1);
  }

  // The element that comes out next; std::out_of_range on an empty heap.
  const T& top() const {
    if (nodes_.empty()) throw std::out_of_range("BinaryHeap is empty");
    return nodes_.front().value;
  }

  T pop() {
    if (nodes_.empty()) throw std::out_of_range("BinaryHeap is empty");
    T out = std::move(nodes_.front().value);
    nodes_.front() = std::move(nodes_.back());
    nodes_.pop_back();
    if (!nodes_.empty()) siftDown(0);
    return out;
  }

  void clear() {
    nodes_.clear();
    nextSequence_ = 0;
  }

 private:
  struct Node {
    T value;
    std::uint64_t sequence;
  };

  bool comesFirst(const Node& a, const Node& b) const {
    if (before_(a.value, b.value)) return true;
    if (before_(b.value, a.value)) return false;
    return a.sequence < b.sequence;
  }

  void siftUp(std::size_t at) {
    while (at > 0) {
      std::size_t parent = (at - 1) / 2;
      if (!comesFirst(nodes_[at], nodes_[parent])) break;
      std::swap(nodes_[at], nodes_[parent]);
      at = parent;
    }
  }

  void siftDown(std::size_t at) {
    for (;;) {
      std::size_t left = 2 * at + 1, right = left + 1, first = at;
      if (left < nodes_.size() && comesFirst(nodes_[left], nodes_[first])) first = left;
      if (right < nodes_.size() && comesFirst(nodes_[right], nodes_[first])) first = right;
      if (first == at) return;
      std::swap(nodes_[at], nodes_[first]);
      at = first;
    }
  }

  std::vector<Node> nodes_;
  std::uint64_t nextSequence_ = 0;
  Before before_;
};

}  // namespace kestrum
