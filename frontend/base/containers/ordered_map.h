#pragma once
// OrderedMap: a hash map that iterates in insertion order.
//
// Model
// - Iteration visits entries in the order their keys were first inserted;
//   assigning to an existing key keeps its place. Erasing a key and inserting
//   it again puts it at the end, as a JavaScript Map does.
// - Lookups, inserts and erases are O(1) on average. An erase leaves a hole
//   that iteration skips; holes are compacted away once they outnumber the
//   live entries, which never changes the order.
// - The hash index is only ever searched, never iterated, so the order does
//   not depend on the hash function, the platform or the standard library:
//   this is the map to use wherever iteration can affect the world.
// - References and pointers to values stay valid until the next insert of a
//   new key, erase or clear (the entries live in one vector).
#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrum {

template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
class OrderedMap {
 public:
  struct Entry {
    K key;
    V value;
  };

  template <bool Const>
  class Iterator {
   public:
    using Slots = std::conditional_t<Const, const std::vector<std::optional<Entry>>, std::vector<std::optional<Entry>>>;
    using reference = std::conditional_t<Const, const Entry&, Entry&>;
    using pointer = std::conditional_t<Const, const Entry*, Entry*>;

    Iterator(Slots* slots, std::size_t at) : slots_(slots), at_(at) { skipHoles(); }
    reference operator*() const { return *(*slots_)[at_]; }
    pointer operator->() const { return &*(*slots_)[at_]; }
    Iterator& operator++() {
      ++at_;
      skipHoles();
      return *this;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    void skipHoles() {
      while (at_ < slots_->size() && !(*slots_)[at_]) ++at_;
    }
    Slots* slots_;
    std::size_t at_;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  std::size_t size() const { return index_.size(); }
  bool empty() const { return index_.empty(); }

  bool contains(const K& key) const { return index_.count(key) != 0; }

  V* find(const K& key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &slots_[it->second]->value;
  }
  const V* find(const K& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &slots_[it->second]->value;
  }

  // Inserts `value` at the end when `key` is new; otherwise leaves the
  // existing value as it is. Returns the stored value and whether it was new.
  std::pair<V&, bool> insert(K key, V value) {
    if (V* existing = find(key)) return {*existing, false};
    return {append(std::move(key), std::move(value)), true};
  }

  // Inserts at the end, or assigns in place when the key exists.
  V& set(K key, V value) {
    if (V* existing = find(key)) {
      *existing = std::move(value);
      return *existing;
    }
    return append(std::move(key), std::move(value));
  }

  // The value of `key`, default-constructed at the end when new.
  V& operator[](const K& key) {
    if (V* existing = find(key)) return *existing;
    return append(key, V{});
  }

  bool erase(const K& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    slots_[it->second].reset();
    index_.erase(it);
    ++holes_;
    if (holes_ > index_.size()) compact();
    return true;
  }

  void clear() {
    slots_.clear();
    index_.clear();
    holes_ = 0;
  }

  iterator begin() { return iterator(&slots_, 0); }
  iterator end() { return iterator(&slots_, slots_.size()); }
  const_iterator begin() const { return const_iterator(&slots_, 0); }
  const_iterator end() const { return const_iterator(&slots_, slots_.size()); }

  // The keys in iteration order.
  std::vector<K> keys() const {
    std::vector<K> out;
    out.reserve(size());
    for (const auto& entry : *this) out.push_back(entry.key);
    return out;
  }

 private:
  V& append(K key, V value) {
    index_.emplace(key, slots_.size());
    slots_.push_back(Entry{std::move(key), std::move(value)});
    return slots_.back()->value;
  }

  void compact() {
    std::vector<std::optional<Entry>> live;
    live.reserve(index_.size());
    for (auto& slot : slots_) {
      if (!slot) continue;
      index_[slot->key] = live.size();
      live.push_back(std::move(slot));
    }
    slots_ = std::move(live);
    holes_ = 0;
  }

  std::vector<std::optional<Entry>> slots_;
  std::unordered_map<K, std::size_t, Hash, Eq> index_;
  std::size_t holes_ = 0;
};

}  // namespace kestrum
