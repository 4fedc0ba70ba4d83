#pragma once
// The Game's world traits: thirteen slots, added to Game::traits in this
// order, which is also the order in which their per-tick work runs (tick
// step 6, every trait that implements NotifyTick). A slot's trait arrives with
// the part of the simulation it belongs to; addWorldTraits adds the traits
// that exist and skips the empty slots, keeping the order of the rest.
//
//   1 PowerTrackingTrait      8 SuperWeaponsTrait
//   2 SellTrait               9 DisguiseDetectionTrait
//   3 RadarTrait             10 SensorDetectionTrait
//   4 ProductionTrait        11 LowPowerDegradeTrait
//   5 MapShroudTrait         12 CrateGeneratorTrait
//   6 MapRadiationTrait      13 StalemateDetectTrait (not in single-player games)
//   7 MapLightingTrait
#include <array>
#include <functional>
#include <memory>
#include <string_view>

namespace kestrum::sim {

class Game;
class Trait;

struct WorldTraitSlot {
  std::string_view name;
  // Builds the slot's trait for a game; empty while the trait is not built.
  std::function<std::unique_ptr<Trait>(Game&)> create;
  bool multiplayerOnly = false;
};

const std::array<WorldTraitSlot, 13>& worldTraitSlots();

// Adds the traits of the slots that are built, in slot order. `singlePlayer`
// leaves the multiplayer-only slot out.
void addWorldTraits(Game& game, bool singlePlayer);

}  // namespace kestrum::sim
