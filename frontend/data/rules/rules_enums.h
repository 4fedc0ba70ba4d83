#pragma once
// The enumerations of the rules model. Their numbers are stored in replays
// and network messages, so they never change; the member tables give the
// names the INI files use.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "data/ini/ini_section.h"

namespace kestrum::data {

enum class ObjectType : std::int8_t {
  None = 0,
  Aircraft = 1,
  Building = 2,
  Infantry = 3,
  Overlay = 4,
  Smudge = 5,
  Terrain = 6,
  Vehicle = 7,
  Animation = 8,
  Projectile = 9,
  VoxelAnim = 10,
  Debris = 11,
};
std::string_view objectTypeName(ObjectType type);
// Only the names above ("Building", ...), exactly spelled.
std::optional<ObjectType> objectTypeFromName(std::string_view name);
bool isTechnoType(ObjectType type);

// A set of object types (bit i stands for ObjectType i).
using TypeMask = std::uint16_t;
constexpr TypeMask typeBit(ObjectType type) { return static_cast<TypeMask>(1u << static_cast<unsigned>(type)); }
inline constexpr TypeMask kNoTypes = 0;
inline constexpr TypeMask kAllTypes = 0xFFFF;
inline constexpr TypeMask kBuildings = typeBit(ObjectType::Building);
inline constexpr TypeMask kInfantry = typeBit(ObjectType::Infantry);
inline constexpr TypeMask kAircraft = typeBit(ObjectType::Aircraft);
inline constexpr TypeMask kInfantryAndVehicles = kInfantry | typeBit(ObjectType::Vehicle);
inline constexpr TypeMask kExceptBuildings = kAllTypes & ~kBuildings;
inline constexpr TypeMask kExceptAircraft = kAllTypes & ~kAircraft;

enum class LandType : std::int8_t {
  Clear = 0,
  Road = 1,
  Rock = 2,
  Beach = 3,
  Rough = 4,
  Railroad = 5,
  Weeds = 6,
  Water = 7,
  Wall = 8,
  Tiberium = 9,
  Cliff = 10,
};
extern const IniEnumMember kLandTypeMembers[11];
std::string_view landTypeName(LandType type);

// Theaters, as far as rules records care (terrain occupation bits).
enum class TheaterKind : std::int8_t { Temperate, Snow, Urban, NewUrban, Desert, Lunar };

enum class SpeedType : std::int8_t {
  Foot = 0,
  Track = 1,
  Wheel = 2,
  Hover = 3,
  Float = 4,
  FloatBeach = 5,
  Amphibious = 6,
  Winged = 7,
};
extern const IniEnumMember kSpeedTypeMembers[8];

enum class LocomotorType : std::int8_t {
  Unsupported = -1,
  Statue = 0,
  Aircraft = 1,
  Chrono = 2,
  Hover = 3,
  Infantry = 4,
  Jumpjet = 5,
  Missile = 6,
  Ship = 7,
  Vehicle = 8,
  Tunnel = 9,
  DropPod = 10,
  Mech = 11,
  Levitate = 12,
};
// The locomotor of a class identifier (compared ignoring case); nothing for an unknown one.
std::optional<LocomotorType> locomotorFromClassId(std::string_view classId);
// The class identifier of a locomotor (for writers and tests); empty for Statue and Unsupported.
std::string_view locomotorClassId(LocomotorType type);
// Speed divisor: 65 for the ground locomotors that drive, 100 for all others.
double speedFactor(LocomotorType type);

enum class BuildCat : std::int8_t { Combat = 0, Tech = 1, Resource = 2, Power = 3 };
extern const IniEnumMember kBuildCatMembers[4];

enum class FactoryType : std::int8_t {
  None = 0,
  BuildingType = 1,
  InfantryType = 2,
  UnitType = 3,
  NavalUnitType = 4,
  AircraftType = 5,
};
extern const IniEnumMember kFactoryTypeMembers[6];

enum class MovementZone : std::int8_t {
  Amphibious = 0,
  AmphibiousCrusher = 1,
  AmphibiousDestroyer = 2,
  Crusher = 3,
  CrusherAll = 4,
  Destroyer = 5,
  Fly = 6,
  Infantry = 7,
  InfantryDestroyer = 8,
  Normal = 9,
  Subterranean = 10,
  Water = 11,
};
extern const IniEnumMember kMovementZoneMembers[12];
extern const IniEnumAlias kMovementZoneAliases[1];

enum class VhpScan : std::int8_t { None = 0, Normal = 1, Strong = 2 };
extern const IniEnumMember kVhpScanMembers[3];

enum class PipColor : std::int8_t { Green = 0, Yellow = 1, White = 2, Red = 3, Blue = 4 };
extern const IniEnumMember kPipColorMembers[5];

enum class LandTargeting : std::int8_t { LandOk = 0, LandNotOk = 1, LandSecondary = 2 };
extern const IniEnumMember kLandTargetingMembers[3];

enum class NavalTargeting : std::int8_t {
  UnderwaterNever = 0,
  UnderwaterSecondary = 1,
  UnderwaterOnly = 2,
  OrganicSecondary = 3,
  SealSpecial = 4,
  NavalAll = 5,
  NavalNone = 6,
  NavalPrimary = 7,
};
extern const IniEnumMember kNavalTargetingMembers[8];

enum class VeteranAbility : std::int8_t {
  Faster,
  Stronger,
  Firepower,
  Scatter,
  Rof,
  Sight,
  SelfHeal,
  Cloak,
  Explodes,
  RadarInvisible,
  Sensors,
  Fearless,
  C4,
  GuardArea,
  Crusher,
  EmpImmune,
  PsionicsImmune,
};
extern const IniEnumMember kVeteranAbilityMembers[17];

// Legacy sides: what the game's hard-coded side logic knows.
enum class SideType : std::int8_t { GDI = 0, Nod = 1, Civilian = 2, Mutant = 3, Yuri = 4 };
std::string_view sideTypeName(SideType type);
// gdi/allied, nod/soviet, civilian, mutant, thirdside/yuri; trimmed, any case.
std::optional<SideType> legacySideFromName(std::string_view name);

enum class PowerupType : std::int8_t {
  Armor = 0,
  Firepower = 1,
  HealBase = 2,
  Money = 3,
  Reveal = 4,
  Speed = 5,
  Veteran = 6,
  Unit = 7,
  Invulnerability = 8,
  IonStorm = 9,
  Gas = 10,
  Tiberium = 11,
  Pod = 12,
  Cloak = 13,
  Darkness = 14,
  Explosion = 15,
  ICBM = 16,
  Napalm = 17,
  Squad = 18,
};
std::optional<PowerupType> powerupFromName(std::string_view name);
std::string_view powerupName(PowerupType type);

enum class RadarEventType : std::int8_t {
  GenericCombat = 0,
  GenericNonCombat = 1,
  DropZone = 2,
  BaseUnderAttack = 3,
  HarvesterUnderAttack = 4,
  EnemyObjectSensed = 5,
  SuperweaponActivated = 6,
};

}  // namespace kestrum::data
