#pragma once
// ObjectFactory: creates game objects and gives them their traits.
//
// Model
// - create(type, name) makes the record of the kind (Building, Infantry,
//   Vehicle, Aircraft, Overlay, Terrain, Smudge, VoxelAnim) from the rules
//   record and the art record of that name, with the id nextObjectId++, binds
//   its position to the map's cells (when the factory has them), and attaches
//   traits slot by slot in the fixed order below. The object is not spawned.
// - The order is data: kindTraitSlots(type) for the kind-specific traits,
//   then technoTraitSlots() for every techno, then the slots every object kind
//   may take (health, bridge, tiberium, tiberium spawner). Each slot has at
//   most one attacher; the attacher decides from the rules whether the object
//   gets its trait (and which variant). Slots whose behaviour is not built yet
//   have no attacher and attach nothing; the work that builds a trait
//   registers its attacher with setTraitAttacher, so it lands at the place the
//   order gives it without the order being restated anywhere.
// - UnitOrderTrait's attacher puts its trait first in the list (addTraitToFront),
//   so that it always ticks first although it is attached fourth.
// - The tick cache is current after create (GameObject::addTrait keeps it).
// - Unknown names throw the rules' "Missing rules for object ..." error; kinds
//   the factory does not make (projectiles, animations, debris) throw
//   std::invalid_argument "Cannot create an object of type <n> through the
//   object factory".
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "data/rules/rules_enums.h"
#include "sim/game/boxed_var.h"

namespace kestrum::data {
class Rules;
}

namespace kestrum::sim {

class GameObject;
class ObjectArtCollection;
class TileCollection;

// clang-format off
#define KESTRUM_TRAIT_SLOTS(X) \
  /* Infantry */ \
  X(Movement) \
  X(Crashable) \
  X(Suppression) \
  X(Agent) \
  X(Harvester) \
  X(IdleAction) \
  /* Vehicles (also Movement, Crashable, Harvester) */ \
  X(Crewed) \
  X(Transport) \
  X(Turret) \
  X(ParasiteHost) \
  X(Submergible) \
  X(Tilter) \
  /* Aircraft (also Crashable, Crewed, Movement, ParasiteHost) */ \
  X(AirportBinding) \
  X(MissileSpawnOrSpawnLink) \
  X(Docking) \
  X(Landing) \
  X(AresAirRate) \
  /* Buildings (also Transport, Crewed, Turret) */ \
  X(Garrison) \
  X(C4Charge) \
  X(DelayedKill) \
  X(BridgeRepairHut) \
  X(Overpowered) \
  X(Powered) \
  X(Factory) \
  X(SuperWeapons) \
  X(SpyEffect) \
  X(Dock) \
  X(Hospital) \
  X(RallyPoint) \
  X(Wall) \
  X(GapGenerator) \
  X(LaserFence) \
  X(FirestormWall) \
  X(PsychicDetector) \
  X(TankBunker) \
  X(AdvancedRubble) \
  X(Tunnel) \
  /* Every techno, after the kind's own */ \
  X(Armed) \
  X(Ammo) \
  X(UnitOrder) \
  X(Attack) \
  X(Deployer) \
  X(AresConvert) \
  X(Disguise) \
  X(Cloakable) \
  X(Sensors) \
  X(AutoRepair) \
  X(Veteran) \
  X(SelfHealing) \
  X(Invulnerable) \
  X(WarpedOut) \
  X(Temporal) \
  X(TntCharge) \
  X(MindControllable) \
  X(Magnetized) \
  X(Berserk) \
  X(PoweredBy) \
  X(AresAttachedEffects) \
  X(AresOperator) \
  X(AresDriverAndHijacker) \
  X(MindController) \
  X(Airstrike) \
  X(AirSpawn) \
  X(Debris) \
  X(AresTiberium) \
  X(Emp) \
  /* Technos, overlays and terrain */ \
  X(Health) \
  X(Bridge) \
  X(Tiberium) \
  X(TiberiumSpawner)
// clang-format on

#define KESTRUM_TRAIT_SLOT_ENUM(name) name,
enum class TraitSlot : std::uint8_t { KESTRUM_TRAIT_SLOTS(KESTRUM_TRAIT_SLOT_ENUM) };
#undef KESTRUM_TRAIT_SLOT_ENUM

std::string_view traitSlotName(TraitSlot slot);
// The kind-specific slots of a kind, in attachment order (empty for kinds
// without any).
std::span<const TraitSlot> kindTraitSlots(data::ObjectType type);
// The slots every techno goes through after its kind's own.
std::span<const TraitSlot> technoTraitSlots();
// The last slots, for every kind: Health, Bridge, Tiberium, TiberiumSpawner.
std::span<const TraitSlot> commonTraitSlots();
// Every slot an object of `type` goes through, in order.
std::vector<TraitSlot> traitSlotsFor(data::ObjectType type);

struct TraitAttachContext {
  const data::Rules& rules;
  ObjectArtCollection& art;
};
using TraitAttacher = std::function<void(GameObject& obj, const TraitAttachContext& context)>;

class ObjectFactory {
 public:
  // Objects whose positions are bound to the map's cells.
  ObjectFactory(const data::Rules& rules, ObjectArtCollection& art, BoxedVar<double>& nextObjectId,
                const TileCollection& tiles);
  // Objects not bound to a map (records that are never placed, tests of
  // the trait logic); their positions treat every cell as flat.
  ObjectFactory(const data::Rules& rules, ObjectArtCollection& art, BoxedVar<double>& nextObjectId);
  ~ObjectFactory();
  ObjectFactory(const ObjectFactory&) = delete;
  ObjectFactory& operator=(const ObjectFactory&) = delete;

  std::unique_ptr<GameObject> create(data::ObjectType type, std::string_view name);

  // Replaces the slot's attacher (an empty function clears it).
  void setTraitAttacher(TraitSlot slot, TraitAttacher attacher);
  bool hasTraitAttacher(TraitSlot slot) const;

 private:
  std::unique_ptr<GameObject> makeRecord(data::ObjectType type, std::string_view name, std::int32_t id);

  const data::Rules& rules_;
  ObjectArtCollection& art_;
  BoxedVar<double>& nextObjectId_;
  std::function<void(GameObject&)> bindToMap_;
  std::vector<TraitAttacher> attachers_;
};

// The attachers of the traits built with the object records: crashable
// (Crashable infantry and vehicles; aircraft unless MissileSpawn),
// suppression (infantry that are not Fearless), idle action (infantry) and
// health. ObjectFactory registers them itself; exposed so a test can start
// from an empty factory and put them back. The order system registers its
// own (registerOrderTraitAttachers: UnitOrderTrait first in the list,
// transport, garrison, tank bunker, rally point) when the game builds its
// factory.
void registerCoreTraitAttachers(ObjectFactory& factory);

}  // namespace kestrum::sim
