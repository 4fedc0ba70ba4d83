#include "sim/traits/trait_list.h"

#include <algorithm>

namespace kestrum::sim {

void TraitList::insert(std::size_t at, std::unique_ptr<Trait> trait) {
  if (!trait) throw std::invalid_argument("Cannot add an empty trait");
  traits_.insert(traits_.begin() + static_cast<std::ptrdiff_t>(at), std::move(trait));
  cache_.clear();
}

std::unique_ptr<Trait> TraitList::remove(const Trait& trait) {
  cache_.clear();
  auto it = std::find_if(traits_.begin(), traits_.end(), [&](const auto& t) { return t.get() == &trait; });
  if (it == traits_.end()) return nullptr;
  std::unique_ptr<Trait> removed = std::move(*it);
  traits_.erase(it);
  return removed;
}

std::vector<Trait*> TraitList::getAll() const {
  std::vector<Trait*> all;
  all.reserve(traits_.size());
  for (const auto& trait : traits_) all.push_back(trait.get());
  return all;
}

namespace {

// In list order: the standard libraries destroy a vector's elements in
// different orders, and every build must tear a match down alike.
void destroyInOrder(std::vector<std::unique_ptr<Trait>>& traits) {
  for (auto& trait : traits) trait.reset();
}

}  // namespace

void TraitList::clear() {
  cache_.clear();
  // Destroy outside the member, so a trait's destructor that looks at the list
  // finds it already empty.
  auto gone = std::move(traits_);
  traits_.clear();
  destroyInOrder(gone);
}

void TraitList::dispose() {
  // The list is empty before the first trait hears of it, so a trait that
  // touches the list while disposing cannot pull another from under the walk.
  cache_.clear();
  auto disposing = std::move(traits_);
  traits_.clear();
  for (const auto& trait : disposing) trait->dispose();
  destroyInOrder(disposing);
}

}  // namespace kestrum::sim
