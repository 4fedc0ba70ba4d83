#pragma once
// TraitList: the ordered traits of the Game or of one game object.
//
// Model
// - The list owns its traits and keeps them in order: add appends, addToFront
//   prepends, remove takes a trait out and hands it back to the caller (who
//   decides when it dies, e.g. after a walk over the list has ended).
// - filter<X>() gives, in list order, the traits that are an X: X is a trait
//   class or a notification interface (notify.h). Results are cached per X
//   until the list next changes (add, addToFront, remove, clear, dispose).
//   A result is a shared snapshot: it stays valid, and unchanged, when the
//   list changes while someone walks it; the next filter sees the change.
// - get<X>() is the first match and throws std::runtime_error
//   "No matching trait found" when there is none; find<X>() is the first match
//   or nullptr; getAll() every trait in order.
// - clear() destroys the traits in list order; dispose() first calls each
//   trait's dispose() in list order, then clears.
// - Order is list order everywhere, never address or type order, so that what
//   traits do in a tick is the same on every peer.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <utility>
#include <vector>

#include "sim/traits/trait.h"

namespace kestrum::sim {

template <class X>
using TraitSnapshot = std::shared_ptr<const std::vector<X*>>;

class TraitList {
 public:
  TraitList() = default;
  TraitList(const TraitList&) = delete;
  TraitList& operator=(const TraitList&) = delete;
  TraitList(TraitList&&) = default;
  TraitList& operator=(TraitList&&) = default;

  // Both throw std::invalid_argument for an empty pointer.
  template <class T>
  T& add(std::unique_ptr<T> trait) {
    T* added = trait.get();
    insert(traits_.size(), std::move(trait));
    return *added;
  }
  template <class T>
  T& addToFront(std::unique_ptr<T> trait) {
    T* added = trait.get();
    insert(0, std::move(trait));
    return *added;
  }
  // nullptr when the trait is not in this list.
  std::unique_ptr<Trait> remove(const Trait& trait);

  template <class X>
  TraitSnapshot<X> filter() const {
    const std::type_index key(typeid(X));
    for (const CacheEntry& entry : cache_) {
      if (entry.key == key) return std::static_pointer_cast<const std::vector<X*>>(entry.matches);
    }
    auto matches = std::make_shared<std::vector<X*>>();
    for (const auto& trait : traits_) {
      if (auto* match = dynamic_cast<X*>(trait.get())) matches->push_back(match);
    }
    cache_.push_back({key, matches});
    return matches;
  }

  template <class X>
  X* find() const {
    for (const auto& trait : traits_) {
      if (auto* match = dynamic_cast<X*>(trait.get())) return match;
    }
    return nullptr;
  }

  template <class X>
  X& get() const {
    if (X* match = find<X>()) return *match;
    throw std::runtime_error("No matching trait found");
  }

  std::vector<Trait*> getAll() const;
  std::size_t size() const { return traits_.size(); }
  bool empty() const { return traits_.empty(); }

  void clear();
  void dispose();

 private:
  struct CacheEntry {
    std::type_index key;
    std::shared_ptr<const void> matches;
  };

  void insert(std::size_t at, std::unique_ptr<Trait> trait);

  std::vector<std::unique_ptr<Trait>> traits_;
  // Few distinct keys per list, so a short vector searched in order.
  mutable std::vector<CacheEntry> cache_;
};

}  // namespace kestrum::sim
