/*
 * Picks one infiltration effect from the building's rules and applies it at once. Credits are
 * moved directly between the two players, while the other effects are handed to the WorldEffects
 * hooks. Each check returns when it matches, so the order of the checks decides what a building
 * that fits several of them gives.
 */
#include "sim/objects/entering/spy_effects.h"

#include <algorithm>
#include <cmath>

#include "data/rules/rules.h"
#include "data/rules/techno_rules.h"
#include "sim/objects/orders/order_world.h"
#include "sim/objects/techno.h"
#include "sim/players/player.h"

namespace kestrum::sim {

namespace {

bool inBuildTech(const data::Rules& rules, const std::string& name) {
  const auto& list = rules.ai.buildTech;
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

SpyEffect applySpyEffect(OrderWorld& world, Player& spyOwner, Building& building) {
  Player* owner = building.owner;
  // An unowned building also stops here, so owner can be used without a check below.
  if (!owner || owner == &spyOwner || world.areFriendly(&spyOwner, owner)) return SpyEffect::None;
  const auto& rules = building.technoRules();
  const auto& general = world.rules().general;
  WorldEffects& effects = world.effects();

  if (rules.radar) {
    effects.resetShroud(*owner);
    return SpyEffect::ResetRadar;
  }
  if (rules.power > 0) {
    effects.powerBlackout(*owner, general.spyPowerBlackout);
    return SpyEffect::PowerBlackout;
  }
  if (inBuildTech(world.rules(), building.name)) {
    effects.giveStolenTech(spyOwner, static_cast<int>(rules.aiBasePlanningSide));
    return SpyEffect::StolenTech;
  }
  if (!rules.superWeapon.empty() || !rules.superWeapon2.empty() || !rules.superWeapons.empty()) {
    effects.restartSuperWeapons(building);
    return SpyEffect::ResetSuperWeapons;
  }
  if (rules.storage > 0) {
    const double share = std::clamp(general.spyMoneyStealPercent, 0.0, 1.0);
    // Rounding down keeps the transfer whole: half of 1001 credits is 500.5, so 500 move and 501
    // stay. The same amount is taken and given, so none is created or lost.
    const double stolen = std::floor(owner->credits() * share);
    owner->setCredits(owner->credits() - stolen);
    spyOwner.setCredits(spyOwner.credits() + stolen);
    return SpyEffect::StealMoney;
  }
  if (rules.factory == data::FactoryType::InfantryType || rules.factory == data::FactoryType::UnitType) {
    effects.produceVeteran(spyOwner, building);
    return SpyEffect::VeteranProduction;
  }
  return SpyEffect::None;
}

}  // namespace kestrum::sim
