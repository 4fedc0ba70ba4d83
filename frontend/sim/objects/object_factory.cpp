/*
 * Creates game objects and equips them with traits. create checks the kind and the name, takes an
 * id, builds the record with makeRecord, binds it to the map if a binder is set, and then runs the
 * attachers over the slots that traitSlotsFor lists. The slot arrays fix the attachment order,
 * while the attachers_ table, indexed by slot, holds what a slot does. The constructor fills in
 * the core attachers; setTraitAttacher adds or replaces entries, which affects only objects
 * created afterwards.
 */
#include "sim/objects/object_factory.h"

#include <stdexcept>
#include <string>

#include "data/rules/rules.h"
#include "sim/objects/crashable_trait.h"
#include "sim/objects/health_trait.h"
#include "sim/objects/idle_action_trait.h"
#include "sim/objects/object_art.h"
#include "sim/objects/suppression_trait.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {

using data::ObjectType;
using enum TraitSlot;

namespace {

#define KESTRUM_TRAIT_SLOT_NAME(name) #name,
// Names and enum values expand from the same macro list, so a slot's value is also its index here
// and in attachers_.
constexpr std::string_view kSlotNames[] = {KESTRUM_TRAIT_SLOTS(KESTRUM_TRAIT_SLOT_NAME)};
#undef KESTRUM_TRAIT_SLOT_NAME
constexpr std::size_t kSlotCount = std::size(kSlotNames);

// The order inside these arrays is the order of attachment, independent of the enum's order.
constexpr TraitSlot kInfantrySlots[] = {Movement, Crashable, Suppression, Agent, Harvester, IdleAction};
constexpr TraitSlot kVehicleSlots[] = {Movement, Crashable,    Crewed,      Harvester, Transport,
                                       Turret,   ParasiteHost, Submergible, Tilter};
constexpr TraitSlot kAircraftSlots[] = {
    AirportBinding, Crashable, Crewed, MissileSpawnOrSpawnLink, Movement, Docking, Landing, ParasiteHost, AresAirRate};
constexpr TraitSlot kBuildingSlots[] = {Garrison,     Transport,      C4Charge,    DelayedKill,   BridgeRepairHut,
                                        Crewed,       Turret,         Overpowered, Powered,       Factory,
                                        SuperWeapons, SpyEffect,      Dock,        Hospital,      RallyPoint,
                                        Wall,         GapGenerator,   LaserFence,  FirestormWall, PsychicDetector,
                                        TankBunker,   AdvancedRubble, Tunnel};
constexpr TraitSlot kTechnoSlots[] = {Transport,      Armed,
                                      Ammo,           UnitOrder,
                                      Attack,         Deployer,
                                      AresConvert,    Disguise,
                                      Cloakable,      Sensors,
                                      AutoRepair,     Veteran,
                                      SelfHealing,    Invulnerable,
                                      WarpedOut,      Temporal,
                                      TntCharge,      MindControllable,
                                      Magnetized,     Berserk,
                                      PoweredBy,      AresAttachedEffects,
                                      AresOperator,   AresDriverAndHijacker,
                                      MindController, Airstrike,
                                      AirSpawn,       Debris,
                                      AresTiberium,   Emp};
constexpr TraitSlot kCommonSlots[] = {Health, Bridge, Tiberium, TiberiumSpawner};

}  // namespace

std::string_view traitSlotName(TraitSlot slot) {
  const auto index = static_cast<std::size_t>(slot);
  // A value past the list, such as one cast from an integer, gives "Unknown" instead of reading
  // beyond the array.
  return index < kSlotCount ? kSlotNames[index] : std::string_view("Unknown");
}

// The spans view static arrays, so callers may keep them.
std::span<const TraitSlot> kindTraitSlots(ObjectType type) {
  switch (type) {
    case ObjectType::Infantry:
      return kInfantrySlots;
    case ObjectType::Vehicle:
      return kVehicleSlots;
    case ObjectType::Aircraft:
      return kAircraftSlots;
    case ObjectType::Building:
      return kBuildingSlots;
    default:
      return {};
  }
}

std::span<const TraitSlot> technoTraitSlots() { return kTechnoSlots; }
std::span<const TraitSlot> commonTraitSlots() { return kCommonSlots; }

// Joins the three groups: an infantry type gets 6 + 30 + 4 = 40 slots, an overlay only the 4
// common ones.
std::vector<TraitSlot> traitSlotsFor(ObjectType type) {
  std::vector<TraitSlot> slots;
  const auto kind = kindTraitSlots(type);
  slots.insert(slots.end(), kind.begin(), kind.end());
  if (data::isTechnoType(type)) slots.insert(slots.end(), std::begin(kTechnoSlots), std::end(kTechnoSlots));
  slots.insert(slots.end(), std::begin(kCommonSlots), std::end(kCommonSlots));
  return slots;
}

// Rules, art and id counter are held by reference and must outlive the factory. attachers_ starts
// with one empty function per slot; the constructor with tiles delegates here, so it gets the core
// attachers too.
ObjectFactory::ObjectFactory(const data::Rules& rules, ObjectArtCollection& art, BoxedVar<double>& nextObjectId)
    : rules_(rules), art_(art), nextObjectId_(nextObjectId), attachers_(kSlotCount) {
  registerCoreTraitAttachers(*this);
}

ObjectFactory::~ObjectFactory() = default;

void ObjectFactory::setTraitAttacher(TraitSlot slot, TraitAttacher attacher) {
  // at() throws std::out_of_range for a value outside the slot list.
  attachers_.at(static_cast<std::size_t>(slot)) = std::move(attacher);
}

bool ObjectFactory::hasTraitAttacher(TraitSlot slot) const {
  return static_cast<bool>(attachers_.at(static_cast<std::size_t>(slot)));
}

std::unique_ptr<GameObject> ObjectFactory::makeRecord(ObjectType type, std::string_view name, std::int32_t id) {
  const data::ObjectRules& rules = rules_.getObject(name, type);
  const ObjectArt& art = art_.getObject(name, type);
  // A lambda, so that the downcast is made only in the cases whose rules are techno rules;
  // overlays, terrain and the rest never call it.
  const auto& techno = [&]() -> const data::TechnoRules& { return static_cast<const data::TechnoRules&>(rules); };
  switch (type) {
    case ObjectType::Building:
      return std::make_unique<Building>(id, std::string(name), techno(), art);
    case ObjectType::Infantry:
      return std::make_unique<Infantry>(id, std::string(name), techno(), art);
    case ObjectType::Vehicle:
      return std::make_unique<Vehicle>(id, std::string(name), techno(), art, rules_.general.shipSinkingWeight);
    case ObjectType::Aircraft:
      return std::make_unique<Aircraft>(id, std::string(name), techno(), art);
    case ObjectType::Overlay:
      return std::make_unique<Overlay>(id, std::string(name), static_cast<const data::OverlayRules&>(rules), art,
                                       rules_.getOverlayId(name));
    case ObjectType::Terrain:
      return std::make_unique<TerrainObject>(id, std::string(name), rules, art);
    case ObjectType::Smudge:
      return std::make_unique<Smudge>(id, std::string(name), rules, art);
    case ObjectType::VoxelAnim:
      return std::make_unique<PlainObject>(type, id, std::string(name), rules, art);
    default:
      throw std::invalid_argument("Cannot create an object of type " + std::to_string(static_cast<int>(type)) +
                                  " through the object factory");
  }
}

std::unique_ptr<GameObject> ObjectFactory::create(ObjectType type, std::string_view name) {
  // Validate before the id is taken, so a failed create leaves no gap.
  if (!data::isTechnoType(type) && type != ObjectType::Overlay && type != ObjectType::Terrain &&
      type != ObjectType::Smudge && type != ObjectType::VoxelAnim) {
    throw std::invalid_argument("Cannot create an object of type " + std::to_string(static_cast<int>(type)) +
                                " through the object factory");
  }
  // Called only for its exception on an unknown name; makeRecord looks the rules up again. It must
  // stay ahead of the id increment.
  rules_.getObject(name, type);
  const auto id = static_cast<std::int32_t>(nextObjectId_.postIncrement());
  auto obj = makeRecord(type, name, id);
  // Bound before the attachers run, so a trait that reads the position while being attached finds
  // it tied to the map.
  if (bindToMap_) bindToMap_(*obj);
  const TraitAttachContext context{rules_, art_};
  for (TraitSlot slot : traitSlotsFor(type)) {
    const TraitAttacher& attacher = attachers_[static_cast<std::size_t>(slot)];
    // Calling an empty std::function would throw std::bad_function_call, so slots without an
    // attacher are skipped.
    if (attacher) attacher(*obj, context);
  }
  return obj;
}

void registerCoreTraitAttachers(ObjectFactory& factory) {
  factory.setTraitAttacher(Crashable, [](GameObject& obj, const TraitAttachContext&) {
    // The cast holds because only the infantry, vehicle and aircraft arrays list Crashable. Adding
    // the slot to another kind would break it.
    auto& unit = static_cast<Unit&>(obj);
    const auto& rules = unit.technoRules();
    // For aircraft the crashable rule is not consulted: only missileSpawn decides.
    const bool crashable = unit.isAircraft() ? !rules.missileSpawn : rules.crashable;
    if (crashable) unit.addTrait(std::make_unique<CrashableTrait>(unit));
  });
  factory.setTraitAttacher(IdleAction, [](GameObject& obj, const TraitAttachContext&) {
    // No wander function is passed: a due wander still uses up its random numbers but moves
    // nothing.
    obj.addTrait(std::make_unique<IdleActionTrait>(static_cast<Infantry&>(obj)));
  });
  factory.setTraitAttacher(Suppression, [](GameObject& obj, const TraitAttachContext&) {
    if (!static_cast<const Techno&>(obj).technoRules().fearless) obj.addTrait(std::make_unique<SuppressionTrait>());
  });
  factory.setTraitAttacher(Health, [](GameObject& obj, const TraitAttachContext& context) {
    // The slot is visited for every kind, so smudges and voxel animations are turned away here.
    if (obj.isTechno() || obj.isOverlay() || obj.isTerrain()) {
      obj.addTrait(std::make_unique<HealthTrait>(healthStrength(obj, context.rules)));
    }
  });
}

}  // namespace kestrum::sim
