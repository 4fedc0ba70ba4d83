/*
 * Maps the numbers of the rules enumerations to their text names and back. Some tables are plain
 * name arrays whose index is the enum value, others hold name and number pairs for the INI
 * accessors, and the locomotor table is searched by either column. Lookups from text return
 * nullopt for an unknown name, while most lookups from a value index a table directly and rely on
 * the value being a declared enumerator. A change to an enum therefore has to be matched in its
 * table, at the same position.
 */
#include "data/rules/rules_enums.h"

#include <array>
#include <string>

#include "base/game_path.h"
#include "base/text/ascii_case.h"

namespace kestrum::data {
namespace {

// Indexed by ObjectType, so the order must follow the enum: Building is 2 and stands third.
constexpr std::string_view kObjectTypeNames[] = {"None",      "Aircraft",   "Building",  "Infantry",
                                                 "Overlay",   "Smudge",     "Terrain",   "Vehicle",
                                                 "Animation", "Projectile", "VoxelAnim", "Debris"};

struct LocomotorId {
  std::string_view classId;
  LocomotorType type;
};

// Searched from the top in both directions, so the row order carries no meaning. Statue and
// Unsupported have no row, which is why locomotorClassId returns an empty view for them.
constexpr LocomotorId kLocomotors[] = {
    {"{4A582746-9839-11d1-B709-00A024DDAFD1}", LocomotorType::Aircraft},
    {"{4A582747-9839-11d1-B709-00A024DDAFD1}", LocomotorType::Chrono},
    {"{4A582742-9839-11d1-B709-00A024DDAFD1}", LocomotorType::Hover},
    {"{4A582744-9839-11d1-B709-00A024DDAFD1}", LocomotorType::Infantry},
    {"{92612C46-F71F-11d1-AC9F-006008055BB5}", LocomotorType::Jumpjet},
    {"{B7B49766-E576-11d3-9BD9-00104B972FE8}", LocomotorType::Missile},
    {"{2BEA74E1-7CCA-11d3-BE14-00104B62A16C}", LocomotorType::Ship},
    {"{4A582741-9839-11d1-B709-00A024DDAFD1}", LocomotorType::Vehicle},
    {"{4A582743-9839-11d1-B709-00A024DDAFD1}", LocomotorType::Tunnel},
    {"{4A582745-9839-11d1-B709-00A024DDAFD1}", LocomotorType::DropPod},
    {"{55D141B8-DB94-11d1-AC98-006008055BB5}", LocomotorType::Mech},
    {"{3DC0B295-6546-11D3-80B0-00902792494C}", LocomotorType::Levitate},
};

// The index is the PowerupType value in both directions: "Money" at index 3 is PowerupType::Money.
// Inserting a name in the middle would shift every later powerup.
constexpr std::string_view kPowerupNames[] = {
    "Armor",    "Firepower",       "HealBase", "Money",  "Reveal",   "Speed", "Veteran",
    "Unit",     "Invulnerability", "IonStorm", "Gas",    "Tiberium", "Pod",   "Cloak",
    "Darkness", "Explosion",       "ICBM",     "Napalm", "Squad"};

std::string trimmedLower(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Blank or empty text ends here; without this test substr would get npos as its start and throw.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return asciiLower(text.substr(first, last - first + 1));
}

}  // namespace

// landTypeName reads this table by position, so each row must stay at the index equal to its
// number, as with Water at 7.
const IniEnumMember kLandTypeMembers[11] = {{"Clear", 0}, {"Road", 1},     {"Rock", 2},  {"Beach", 3},
                                            {"Rough", 4}, {"Railroad", 5}, {"Weeds", 6}, {"Water", 7},
                                            {"Wall", 8},  {"Tiberium", 9}, {"Cliff", 10}};
const IniEnumMember kSpeedTypeMembers[8] = {{"Foot", 0},  {"Track", 1},      {"Wheel", 2},      {"Hover", 3},
                                            {"Float", 4}, {"FloatBeach", 5}, {"Amphibious", 6}, {"Winged", 7}};
const IniEnumMember kBuildCatMembers[4] = {{"Combat", 0}, {"Tech", 1}, {"Resource", 2}, {"Power", 3}};
const IniEnumMember kFactoryTypeMembers[6] = {{"None", 0},     {"BuildingType", 1},  {"InfantryType", 2},
                                              {"UnitType", 3}, {"NavalUnitType", 4}, {"AircraftType", 5}};
const IniEnumMember kMovementZoneMembers[12] = {{"Amphibious", 0}, {"AmphibiousCrusher", 1}, {"AmphibiousDestroyer", 2},
                                                {"Crusher", 3},    {"CrusherAll", 4},        {"Destroyer", 5},
                                                {"Fly", 6},        {"Infantry", 7},          {"InfantryDestroyer", 8},
                                                {"Normal", 9},     {"Subterranean", 10},     {"Water", 11}};
// Pairs a second spelling with the member name used in the table above, where that name has the
// number 10.
const IniEnumAlias kMovementZoneAliases[1] = {{"Subterannean", "Subterranean"}};
const IniEnumMember kVhpScanMembers[3] = {{"None", 0}, {"Normal", 1}, {"Strong", 2}};
const IniEnumMember kPipColorMembers[5] = {{"Green", 0}, {"Yellow", 1}, {"White", 2}, {"Red", 3}, {"Blue", 4}};
const IniEnumMember kLandTargetingMembers[3] = {{"LandOk", 0}, {"LandNotOk", 1}, {"LandSecondary", 2}};
const IniEnumMember kNavalTargetingMembers[8] = {{"UnderwaterNever", 0}, {"UnderwaterSecondary", 1},
                                                 {"UnderwaterOnly", 2},  {"OrganicSecondary", 3},
                                                 {"SealSpecial", 4},     {"NavalAll", 5},
                                                 {"NavalNone", 6},       {"NavalPrimary", 7}};
// The VeteranAbility enum has no written numbers, so these must follow its declaration order: C4
// is the thirteenth enumerator and gets 12. The INI spelling is not uniform, since SELF_HEAL has
// an underscore and EMPIMMUNE has none.
const IniEnumMember kVeteranAbilityMembers[17] = {
    {"FASTER", 0},     {"STRONGER", 1},       {"FIREPOWER", 2}, {"SCATTER", 3},     {"ROF", 4},
    {"SIGHT", 5},      {"SELF_HEAL", 6},      {"CLOAK", 7},     {"EXPLODES", 8},    {"RADAR_INVISIBLE", 9},
    {"SENSORS", 10},   {"FEARLESS", 11},      {"C4", 12},       {"GUARD_AREA", 13}, {"CRUSHER", 14},
    {"EMPIMMUNE", 15}, {"PSIONICSIMMUNE", 16}};

std::string_view objectTypeName(ObjectType type) {
  // A negative value becomes a huge unsigned number in this cast, so the single upper bound test
  // also sends it to "None".
  const auto i = static_cast<std::size_t>(type);
  return i < std::size(kObjectTypeNames) ? kObjectTypeNames[i] : std::string_view("None");
}

std::optional<ObjectType> objectTypeFromName(std::string_view name) {
  // The text "None" is a match and gives ObjectType::None, which callers must tell apart from
  // nullopt for an unknown name.
  for (std::size_t i = 0; i < std::size(kObjectTypeNames); ++i)
    if (kObjectTypeNames[i] == name) return static_cast<ObjectType>(i);
  return std::nullopt;
}

bool isTechnoType(ObjectType type) {
  return type == ObjectType::Building || type == ObjectType::Infantry || type == ObjectType::Vehicle ||
         type == ObjectType::Aircraft;
}

// There is no range check: the type must be one of the declared values, 0 to 10.
std::string_view landTypeName(LandType type) { return kLandTypeMembers[static_cast<int>(type)].name; }

std::optional<LocomotorType> locomotorFromClassId(std::string_view classId) {
  // The braces and hyphens are part of the comparison; only letter case is ignored.
  for (const auto& l : kLocomotors)
    if (equalsIgnoreCase(l.classId, classId)) return l.type;
  return std::nullopt;
}

std::string_view locomotorClassId(LocomotorType type) {
  for (const auto& l : kLocomotors)
    if (l.type == type) return l.classId;
  return {};
}

double speedFactor(LocomotorType type) {
  // Ship belongs to the 65 group, while Hover falls to the default and gets 100, as do Statue and
  // Unsupported.
  switch (type) {
    case LocomotorType::Ship:
    case LocomotorType::Vehicle:
    case LocomotorType::Chrono:
    case LocomotorType::Tunnel:
    case LocomotorType::Mech:
      return 65;
    default:
      return 100;
  }
}

std::string_view sideTypeName(SideType type) {
  // In SideType order, since the value is the index.
  static constexpr std::string_view names[] = {"GDI", "Nod", "Civilian", "Mutant", "Yuri"};
  return names[static_cast<int>(type)];
}

std::optional<SideType> legacySideFromName(std::string_view name) {
  // Several spellings share a side, so a name need not survive a round trip: " Soviet " becomes
  // "soviet", gives SideType::Nod, and sideTypeName then returns "Nod".
  const std::string n = trimmedLower(name);
  if (n == "gdi" || n == "allied") return SideType::GDI;
  if (n == "nod" || n == "soviet") return SideType::Nod;
  if (n == "civilian") return SideType::Civilian;
  if (n == "mutant") return SideType::Mutant;
  if (n == "thirdside" || n == "yuri") return SideType::Yuri;
  return std::nullopt;
}

// The spelling must match exactly, without trimming or case folding: "Money" gives 3, "money"
// gives nullopt.
std::optional<PowerupType> powerupFromName(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kPowerupNames); ++i)
    if (kPowerupNames[i] == name) return static_cast<PowerupType>(i);
  return std::nullopt;
}

std::string_view powerupName(PowerupType type) { return kPowerupNames[static_cast<int>(type)]; }

}  // namespace kestrum::data
