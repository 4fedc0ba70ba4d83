/*
 * Implements a player's credits, its table of owned objects and its state hash. The table maps an
 * object's id to a pointer it doesn't own, so an object has to be removed before it is destroyed;
 * otherwise the getters would follow a dead pointer. Both getters walk the table in its order with
 * the same limbo filter.
 */
#include "sim/players/player.h"

#include <stdexcept>
#include <utility>

#include "base/hash/fnv.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {

std::string aiPlayerName(int index) { return "@@AI" + std::to_string(index + 1) + "@@"; }

Player::Player(PlayerSetup setup) : setup_(std::move(setup)) {}

void Player::setCredits(double credits) {
  // Written as a negated comparison because NaN fails every >= test; `credits < 0` would let NaN
  // through.
  if (!(credits >= 0)) throw std::out_of_range("Can't set credits to a negative value");
  credits_ = credits;
}

void Player::addOwnedObject(GameObject& object) { owned_.set(object.id, &object); }

void Player::removeOwnedObject(GameObject& object) {
  auto* found = owned_.find(object.id);
  // The pointer is compared too, so a different object carrying a registered id is rejected
  // instead of removing the other's entry.
  if (!found || *found != &object) {
    throw std::runtime_error("GameObject " + object.name + " does not belong to player " + name());
  }
  owned_.erase(object.id);
}

bool Player::ownsObject(const GameObject& object) const {
  auto* found = owned_.find(object.id);
  return found && *found == &object;
}

namespace {
bool inLimbo(const GameObject& object) {
  // The isTechno test must come first: the static_cast is only valid for a Techno.
  return object.isTechno() && static_cast<const Techno&>(object).limboData.has_value();
}
}  // namespace

std::vector<GameObject*> Player::getOwnedObjects(bool includeLimbo) const {
  std::vector<GameObject*> out;
  out.reserve(owned_.size());
  for (const auto& entry : owned_) {
    if (includeLimbo || !inLimbo(*entry.value)) out.push_back(entry.value);
  }
  return out;
}

std::vector<GameObject*> Player::getOwnedObjectsByType(data::ObjectType type, bool includeLimbo) const {
  std::vector<GameObject*> out;
  for (const auto& entry : owned_) {
    if (entry.value->type == type && (includeLimbo || !inLimbo(*entry.value))) out.push_back(entry.value);
  }
  return out;
}

std::uint32_t Player::getHash() const {
  const double countryId = setup_.country ? setup_.country->id : -1;
  const double sideId = setup_.country ? setup_.country->sideId : -1;
  // The negative-build-limit history, production and superweapon hashes join
  // with the production and superweapon parts; until then they hash as 0.
  return fnv32aStrings({"player", "player-list-index", playerListIndex_, credits_, countryId, sideId, defeated ? 1 : 0,
                        score, firestormActive ? 1 : 0, firestormSuperWeaponActive ? 1 : 0,
                        firestormTriggerActive ? 1 : 0, tiberiumStorage, 0, 0});
}

}  // namespace kestrum::sim
