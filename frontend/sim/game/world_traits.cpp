/*
 * Walks one fixed table, built on first use and shared by later calls, and hands the traits it can
 * create to game.traits.
 */
#include "sim/game/world_traits.h"

#include "sim/game/game.h"

namespace kestrum::sim {

const std::array<WorldTraitSlot, 13>& worldTraitSlots() {
  static const std::array<WorldTraitSlot, 13> slots = {{
      {"PowerTrackingTrait", {}},
      {"SellTrait", {}},
      {"RadarTrait", {}},
      {"ProductionTrait", {}},
      {"MapShroudTrait", {}},
      {"MapRadiationTrait", {}},
      {"MapLightingTrait", {}},
      {"SuperWeaponsTrait", {}},
      {"DisguiseDetectionTrait", {}},
      {"SensorDetectionTrait", {}},
      {"LowPowerDegradeTrait", {}},
      {"CrateGeneratorTrait", {}},
      {"StalemateDetectTrait", {}, true},
  }};
  return slots;
}

void addWorldTraits(Game& game, bool singlePlayer) {
  for (const auto& slot : worldTraitSlots()) {
    // Calling an empty std::function throws std::bad_function_call, so a slot without a creator is
    // passed over before create is reached.
    if (!slot.create || (slot.multiplayerOnly && singlePlayer)) continue;
    game.traits.add(slot.create(game));
  }
}

}  // namespace kestrum::sim
