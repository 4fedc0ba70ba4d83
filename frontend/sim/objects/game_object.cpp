/*
 * Forwards ticks and life cycle events to an object's traits and hashes the object's state. Ticks
 * run from a cached list that is rebuilt after trait changes, while the event methods filter the
 * trait list anew at each call. Both walk a snapshot, so handlers may change the trait list
 * meanwhile.
 */
#include "sim/objects/game_object.h"

#include <vector>
#include "base/bits.h"

#include "base/hash/fnv.h"
#include "sim/players/player.h"

namespace kestrum::sim {

GameObject::GameObject(ObjectType type, std::int32_t id, std::string name, const data::ObjectRules& rules,
                       const ObjectArt& art)
    : id(id), type(type), name(std::move(name)), rules(rules), art(art) {
  refreshTraitCache();
}

GameObject::~GameObject() = default;

// The caller gets ownership. A running update may still hold the removed trait in its snapshot, so
// the trait has to stay alive until that walk ends.
std::unique_ptr<Trait> GameObject::removeTrait(const Trait& trait) {
  auto removed = traits.remove(trait);
  refreshTraitCache();
  return removed;
}

void GameObject::refreshTraitCache() { cachedTraits.tick = traits.filter<NotifyTick>(); }

void GameObject::runTicks(Game& game, const std::vector<NotifyTick*>& ticks) {
  for (NotifyTick* trait : ticks) trait->onTick(game);
}

void GameObject::update(Game& game) {
  // Hold the snapshot: a trait added or removed during the walk changes the
  // cache, not the list being walked.
  const TraitSnapshot<NotifyTick> ticks = cachedTraits.tick;
  runTicks(game, *ticks);
}

void GameObject::onSpawn(Game& game) {
  const auto handlers = traits.filter<NotifySpawn>();
  for (NotifySpawn* trait : *handlers) trait->onSpawn(*this, game);
}

void GameObject::onUnspawn(Game& game) {
  const auto handlers = traits.filter<NotifyUnspawn>();
  for (NotifyUnspawn* trait : *handlers) trait->onUnspawn(*this, game);
}

void GameObject::onDestroy(Game& game, const AttackerInfo* attacker, bool incidental) {
  const auto handlers = traits.filter<NotifyDestroy>();
  for (NotifyDestroy* trait : *handlers) trait->onDestroy(*this, attacker, incidental, game);
}

void GameObject::onOwnerChange(Game& game, Player* previousOwner) {
  const auto handlers = traits.filter<NotifyOwnerChange>();
  for (NotifyOwnerChange* trait : *handlers) trait->onChange(*this, previousOwner, game);
}

void GameObject::onAttack(Game& game, const AttackerInfo& attacker) {
  const auto handlers = traits.filter<NotifyAttack>();
  for (NotifyAttack* trait : *handlers) trait->onAttack(*this, attacker, game);
}

namespace {

// Pushes the low byte first, whatever the byte order of the machine. For example, 1.0 has the bits
// 0x3FF0000000000000 and gives six zeros, then 240 and 63.
void appendDoubleBytes(std::vector<double>& items, double value, const char* label) {
  const auto bits = kestrum::bitCast<std::uint64_t>(canonicalFloat64(value, label));
  for (int i = 0; i < 8; ++i) items.push_back(static_cast<double>((bits >> (8 * i)) & 0xFF));
}

}  // namespace

std::uint32_t GameObject::getHash() const {
  std::vector<double> items;
  // With an indexed owner the fixed part is 27 numbers: the id, two for the owner and 24 position
  // bytes. A long owner name only makes the vector grow.
  items.reserve(32 + traits.size());
  items.push_back(id);
  const Player* owner = getOwner();
  if (owner && owner->playerListIndex() >= 0) {
    items.push_back(1);
    items.push_back(owner->playerListIndex());
  } else {
    items.push_back(2);
    items.push_back(-1);
    // Owners without a valid index all push the same -1, so the name is what tells them apart.
    if (owner) {
      for (unsigned char byte : owner->name()) items.push_back(byte);
    }
  }
  appendDoubleBytes(items, position.worldPosition.x, "GameObject.position.x");
  appendDoubleBytes(items, position.worldPosition.y, "GameObject.position.y");
  appendDoubleBytes(items, position.worldPosition.z, "GameObject.position.z");
  for (const Trait* trait : traits.getAll()) items.push_back(trait->getHash());
  return fnv32a(std::span<const double>(items));
}

// A second call does nothing. The flag is set last, so it is still false while the traits are
// being disposed.
void GameObject::dispose() {
  if (isDisposed) return;
  traits.dispose();
  refreshTraitCache();
  isDisposed = true;
}

}  // namespace kestrum::sim
