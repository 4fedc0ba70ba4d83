/*
 * Turns one settings section into a finished rules record for a building, infantry, vehicle or
 * aircraft type. The constructor reads the key table into the fields, then runs four derive steps
 * that rewrite some of those fields and add values computed from several keys. Within the steps,
 * section.has separates a written value from a table default. The steps share their state through
 * the record's fields and need the table to have been read first. Once built, the record answers
 * weapon lookups from its section and ability queries from its lists, and writes itself out as
 * JSON.
 */
#include "data/rules/techno_rules.h"

#include <algorithm>
#include <cmath>

#include "base/game_path.h"
#include "base/js_number.h"
#include "base/log.h"
#include "base/text/ascii_case.h"
#include "data/rules/global_rules.h"
#include "data/rules/loose_values.h"
#include "data/rules/registries.h"

namespace kestrum::data {

// Expands the header's key list into the table that the constructor reads through and writeOwnKeys
// writes through, so both work from the same rows.
KESTRUM_DEFINE_KEY_TABLE_ONLY(TechnoRules, KESTRUM_TECHNO_KEYS)

namespace {

// Strips spaces and tabs, not other whitespace. A blank string returns early because substr would
// throw on npos as its start. For " ab " the first position is 1 and the last is 2, giving a
// length of 2.
std::string trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

// Order and repeats are kept and blank items dropped: the items "a", " " and "b" come out as A and
// B.
std::vector<std::string> upperList(const IniSection& section, std::string_view key) {
  std::vector<std::string> out;
  for (const auto& item : section.getArray(key)) {
    std::string t = trimmed(item);
    if (!t.empty()) out.push_back(asciiUpper(t));
  }
  return out;
}

// The number n of a key "Prerequisite.List<n>", if it is one.
std::optional<int> prerequisiteListNumber(std::string_view key) {
  constexpr std::string_view head = "prerequisite.list";
  // The length test matters because all_of accepts an empty range, so the bare key would otherwise
  // pass as a number. "Prerequisite.Lists" gets past this line and fails the digit test on its
  // "s".
  if (key.size() <= head.size() || !equalsIgnoreCase(key.substr(0, head.size()), head)) return std::nullopt;
  const std::string_view digits = key.substr(head.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  // Refusing seven or more digits keeps std::stoi from throwing on overflow; 999999 is the largest
  // number accepted.
  if (digits.size() > 6) return std::nullopt;
  return std::stoi(std::string(digits));
}

bool isWeaponNone(std::string_view name) { return isNoneName(name); }

}  // namespace

TechnoRules::TechnoRules(ObjectType t, const IniSection& section, int i, const RecordContext& context)
    : ObjectRules(t, section, i, context) {
  // Has to come before the derive steps, which start from these fields. The base constructor has
  // already set type.
  data::readKeys(*this, KeyContext{section, type}, keyTable());
  deriveMovement(section);
  deriveDefaults(section);
  derivePrerequisites(section);
  deriveExtras(section);
}

void TechnoRules::deriveMovement(const IniSection& section) {
  if (locomotor.empty()) {
    locomotorType = type == ObjectType::Building ? LocomotorType::Statue : LocomotorType::Chrono;
  } else if (auto known = locomotorFromClassId(trimmed(locomotor))) {
    locomotorType = *known;
  } else {
    // An unknown identifier does not fail the record. It is logged, and the Unsupported type then
    // takes the default branch below if no SpeedType is written.
    logWarning("Object rules \"" + name + "\" has unsupported Locomotor \"" + locomotor + "\"");
    locomotorType = LocomotorType::Unsupported;
  }

  // A written SpeedType wins, and a Statue keeps what the table gave it.
  if (locomotorType != LocomotorType::Statue && !section.has("SpeedType")) {
    switch (locomotorType) {
      case LocomotorType::Infantry:
        speedType = SpeedType::Foot;
        break;
      case LocomotorType::Ship:
        speedType = SpeedType::Float;
        break;
      case LocomotorType::Hover:
        speedType = SpeedType::Hover;
        break;
      case LocomotorType::Jumpjet:
      case LocomotorType::Aircraft:
      case LocomotorType::Missile:
        speedType = SpeedType::Winged;
        break;
      default:
        // Chrono and Unsupported are among the types that end up here. The aircraft test goes
        // first, so a vehicle with ConsideredAircraft=yes gets Winged even if it is a crusher.
        if (type == ObjectType::Aircraft || consideredAircraft) speedType = SpeedType::Winged;
        else if (type == ObjectType::Vehicle) speedType = crusher ? SpeedType::Track : SpeedType::Wheel;
        else speedType = SpeedType::Foot;
    }
  }

  // With a speed factor of 100, a Speed of 5 gives 12.8, and a Speed of 120 gives 307.2, which is
  // capped at 256.
  speed = std::min(256.0, 256 * speed / speedFactor(locomotorType));
  // A full turn is 256 units in the settings and 360 degrees here, so 128 becomes 180.
  rot = rot / 256 * 360;
  jumpJetTurnRate = jumpJetTurnRate / 256 * 360;
  // Compares the raw PitchSpeed, which is not rescaled like the rates above.
  pitchAngle = pitchSpeed >= 1 ? 0 : 20;
}

void TechnoRules::deriveDefaults(const IniSection& section) {
  const bool isBuilding = type == ObjectType::Building;
  // Set before the two ranges below, which fall back to it. NeedsEngineer replaces even a written
  // Sight, so 10 becomes 6.
  sight = needsEngineer ? 6 : std::min(sight, kMaxSight);
  // The clamp applies to written values too: 15 becomes 11 and -2 becomes 0.
  designatorRange = std::clamp(section.has("DesignatorRange") ? designatorRange : sight, 0.0, kMaxSight);
  inhibitorRange = std::clamp(section.has("InhibitorRange") ? inhibitorRange : sight, 0.0, kMaxSight);
  if (!section.has("TurretCount")) turretCount = turret ? 1 : 0;
  // The table's 0 for an absent key gives way to the ordinary team size, which is 2 unless
  // AirstrikeTeam says otherwise.
  if (!section.has("EliteAirstrikeTeam")) eliteAirstrikeTeam = airstrikeTeam;
  if (!section.has("EliteAirstrikeTeamType")) eliteAirstrikeTeamType = airstrikeTeamType;
  // general may be null, and the default is then false. A building without the key gets false
  // whatever general says.
  if (!section.has("Unsellable")) unsellable = !isBuilding && general && general->unitsUnsellable;
  if (!section.has("Returnable")) returnable = general && general->returnStructures;
  if (type == ObjectType::Infantry) {
    organic = true;
    if (!section.has("IsCow")) isCow = name == "COW";
    if (!section.has("IsDesolator")) isDesolator = name == "DESO";
  }
  if (!section.has("CanBeReversed") && type != ObjectType::Infantry && type != ObjectType::Vehicle)
    canBeReversed = false;

  if (!section.has("ImmuneToEMP")) {
    if (isBuilding) {
      // A building is immune when none of the listed traits applies. Powered=yes with Power=-50
      // makes it a consumer and so not immune, while a Power of 200 with no other trait leaves it
      // immune.
      const bool consumer = powered && power < 0;
      immuneToEMP =
          !(consumer || radar || spySat || !superWeapon.empty() || !superWeapon2.empty() || !superWeapons.empty() ||
            !undeploysInto.empty() || !powersUnit.empty() || gapGenerator || sensors || sensorArray || laserFencePost);
    } else if (type == ObjectType::Infantry) {
      immuneToEMP = !cyborg;
    } else {
      immuneToEMP = organic;
    }
  }
  // Examples: " Yes" gives 1, "no" gives 0, "2.7" gives 2 and "abc" gives -1.
  const std::string threshold = asciiLower(trimmed(empThreshold));
  if (threshold == "yes") empThresholdValue = 1;
  else if (threshold == "no") empThresholdValue = 0;
  else if (threshold.empty() || threshold == "inair") empThresholdValue = -1;
  else if (const double n = stringToNumber(threshold); std::isfinite(n)) empThresholdValue = std::trunc(n);
  else empThresholdValue = -1;

  armorType = armors ? armors->resolve(armor) : 0;
  // Has to run before the erase below, which removes the very _ANY_ entries this loop looks for.
  for (const auto& op : operators) {
    if (equalsIgnoreCase(trimmed(op), "_ANY_")) anyOperator = true;
  }
  std::erase_if(operators,
                [](const std::string& op) { return trimmed(op).empty() || equalsIgnoreCase(trimmed(op), "_ANY_"); });
  // A simple deployer counts as a deployer even against Deployer=no.
  deployer = deployer || isSimpleDeployer;
  // An elite unit keeps what it gained as a veteran.
  for (const int a : veteranAbilities)
    if (std::find(eliteAbilities.begin(), eliteAbilities.end(), a) == eliteAbilities.end()) eliteAbilities.push_back(a);
}

void TechnoRules::derivePrerequisites(const IniSection& section) {
  // The first of the three keys that is present wins, even if its list turns out empty. The lists
  // are not merged.
  std::optional<std::vector<std::string>> first;
  if (section.has("Prerequisite.List0")) first = upperList(section, "Prerequisite.List0");
  else if (section.has("Prerequisite")) first = upperList(section, "Prerequisite");
  else if (section.has("Prerequisites")) first = upperList(section, "Prerequisites");
  prerequisite = first.value_or(std::vector<std::string>{});
  prerequisiteLists.push_back(prerequisite);

  int highest = static_cast<int>(std::max(0.0, std::floor(section.getNumber("Prerequisite.Lists", 0))));
  // Numbers found in the keys count beside the declared one, so Prerequisite.List5 is picked up
  // although Prerequisite.Lists says 2.
  for (const auto& e : section.entries())
    if (auto n = prerequisiteListNumber(e.key)) highest = std::max(highest, *n);
  // Starts at 1 because list 0 was handled above. Absent numbers are passed over, while a present
  // but empty list is still appended.
  for (int n = 1; n <= highest; ++n) {
    const std::string key = "Prerequisite.List" + std::to_string(n);
    if (section.has(key)) prerequisiteLists.push_back(upperList(section, key));
  }
  prerequisiteNegative = upperList(section, "Prerequisite.Negative");
  prerequisiteRequiredTheaters = upperList(section, "Prerequisite.RequiredTheaters");
  // The table has already filled this field and the next; both are replaced here by trimmed,
  // uppercase names.
  factoryOwners = upperList(section, "FactoryOwners");
  factoryOwnersForbidden = upperList(section, "FactoryOwners.Forbidden");
  std::vector<int> stolen;
  bool minusOne = false;
  for (const double v : section.getNumberArray("Prerequisite.StolenTechs")) {
    if (v == -1) minusOne = true;
    // Capping at a million before the cast keeps the value within int. The values 3, -2 and 5.9
    // leave 3 and 5.
    if (v >= 0) stolen.push_back(static_cast<int>(std::trunc(std::min(v, 1e6))));
  }
  // A single -1 discards the whole list: 3, -1, 5 ends up empty.
  prerequisiteStolenTechs = minusOne ? std::vector<int>{} : stolen;
}

void TechnoRules::deriveExtras(const IniSection& section) {
  const bool isBuilding = type == ObjectType::Building;
  if (isBuilding && naval && factory == FactoryType::UnitType) factory = FactoryType::NavalUnitType;
  if (isBuilding && unitRepair && !section.has("NumberOfDocks")) numberOfDocks = 1;
  if (slaved) harvester = true;
  if (!enslaves.empty()) {
    refinery = true;
    unloadingAtDock = true;
    // A larger written number is kept: 3 stays 3, while 0 becomes 1.
    numberOfDocks = std::max(numberOfDocks, 1.0);
  }
  // One building is singled out by its exact name. Occupation is forced on even against
  // CanBeOccupied=no, yet a written MaxNumberOccupants is respected.
  if (isBuilding && name == "YAPOWR") {
    canBeOccupied = true;
    if (!section.has("MaxNumberOccupants")) maxNumberOccupants = 5;
    occupantPowerBonus = 100;
  }
  // Overrides the Selectable key, even when it says yes.
  if (type == ObjectType::Aircraft && !landable) selectable = false;
  isLightPost = invisibleInGame;

  if (damageSmokeOffset.empty()) damageSmokeOffset = {0, 0, 0};
  const auto& o = damageSmokeOffset;
  // With one or two numbers the vector keeps its zeros. A written 0,0,200 gives a y of about
  // 141.4.
  if (o.size() >= 3) damageSmokeOffsetVector = {o[0], o[2] / std::sqrt(2.0), o[1]};

  if (gunner) {
    for (const auto& e : section.entries()) {
      const std::string lower = asciiLower(e.key);
      constexpr std::string_view suffix = "turretweapon";
      // The suffix needs a prefix before it, as that ties the two keys together:
      // NormalTurretWeapon=1 with NormalTurretIndex=2 stores 2 under mode 1.
      if (lower.size() <= suffix.size() || !lower.ends_with(suffix)) continue;
      const std::string prefix = e.key.substr(0, e.key.size() - suffix.size());
      const std::string indexKey = prefix + "TurretIndex";
      if (!section.has(indexKey)) continue;
      const double mode = section.getNumber(e.key, -1), turretIndex = section.getNumber(indexKey, -1);
      // Modes and turret indices are small; anything outside int is not one.
      constexpr double kLimit = 1e9;
      // A NaN fails these comparisons as well, so it does not reach the casts.
      if (std::abs(mode) < kLimit && std::abs(turretIndex) < kLimit)
        ifvTurretIndices[static_cast<int>(std::trunc(mode))] = static_cast<int>(std::trunc(turretIndex));
    }
  }

  const bool hasSpotlightKey = std::any_of(section.entries().begin(), section.entries().end(), [](const IniEntry& e) {
    return equalsIgnoreCase(e.key, "HasSpotlight") || asciiLower(e.key).starts_with("spotlight.");
  });
  if (hasSpotlightKey) {
    SpotlightRules s;
    s.hasSpotlight = section.getBool("HasSpotlight");
    const std::string attached = asciiLower(trimmed(section.getString("Spotlight.AttachedTo", "body")));
    if (attached == "turret") s.attachedToTurret = true;
    else if (attached != "body") logWarning("Invalid Spotlight.AttachedTo on " + name + "; using body.");
    s.startHeight = std::max(0.0, section.getNumber("Spotlight.StartHeight", 430));
    s.distance = section.getNumber("Spotlight.Distance", 1024);
    s.disableRed = section.getBool("Spotlight.DisableRed");
    s.disableGreen = section.getBool("Spotlight.DisableGreen");
    s.disableBlue = section.getBool("Spotlight.DisableBlue");
    s.disableColor = section.getBool("Spotlight.DisableColor");
    spotlight = s;
  }
  fakeOf = loose::text(section, "FakeOf", "");
  effectiveCost = cost;
}

// Asks the section at each call, and returns an empty string when ini is null. The number is not
// compared with WeaponCount, so keeping to that range is up to the caller.
std::string TechnoRules::getWeapon(int i) const {
  const std::string w = ini ? ini->getString("Weapon" + std::to_string(i)) : "";
  return isWeaponNone(w) ? "" : w;
}

std::string TechnoRules::getEliteWeapon(int i) const {
  const std::string w = ini ? ini->getString("EliteWeapon" + std::to_string(i)) : "";
  return isWeaponNone(w) ? "" : w;
}

bool TechnoRules::hasVeteranAbility(VeteranAbility a) const {
  return std::find(veteranAbilities.begin(), veteranAbilities.end(), static_cast<int>(a)) != veteranAbilities.end();
}

bool TechnoRules::hasEliteAbility(VeteranAbility a) const {
  return std::find(eliteAbilities.begin(), eliteAbilities.end(), static_cast<int>(a)) != eliteAbilities.end();
}

// Table rows go out first, then the members the table lacks. A new derived field has to be added
// here by hand to show up in the output.
void TechnoRules::writeOwnKeys(JsonWriter& w) const {
  data::writeKeys(*this, w, keyTable());
  w.member("locomotorType", static_cast<int>(locomotorType));
  w.member("pitchAngle", pitchAngle);
  w.member("anyOperator", anyOperator);
  w.member("armorType", armorType);
  w.member("empThresholdValue", empThresholdValue);
  w.member("isLightPost", isLightPost);
  w.member("unloadingAtDock", unloadingAtDock);
  w.member("occupantPowerBonus", occupantPowerBonus);
  w.key("damageSmokeOffsetVector");
  w.value(std::vector<double>{damageSmokeOffsetVector.x, damageSmokeOffsetVector.y, damageSmokeOffsetVector.z});
  w.key("ifvTurretIndices");
  w.beginObject();
  // JSON member names are strings, hence the conversion of the mode.
  for (const auto& [mode, turretIndex] : ifvTurretIndices) w.member(std::to_string(mode), turretIndex);
  w.endObject();
  w.member("prerequisite", prerequisite);
  w.key("prerequisiteLists");
  w.beginArray();
  for (const auto& list : prerequisiteLists) w.value(list);
  w.endArray();
  w.member("prerequisiteNegative", prerequisiteNegative);
  w.member("prerequisiteRequiredTheaters", prerequisiteRequiredTheaters);
  w.member("prerequisiteStolenTechs", prerequisiteStolenTechs);
  w.key("spotlight");
  // Writing null keeps the member present in the output whether or not there are spotlight
  // settings.
  if (!spotlight) {
    w.null();
  } else {
    w.beginObject();
    w.member("hasSpotlight", spotlight->hasSpotlight);
    w.member("attachedTo", spotlight->attachedToTurret ? "turret" : "body");
    w.member("startHeight", spotlight->startHeight);
    w.member("distance", spotlight->distance);
    w.member("disableRed", spotlight->disableRed);
    w.member("disableGreen", spotlight->disableGreen);
    w.member("disableBlue", spotlight->disableBlue);
    w.member("disableColor", spotlight->disableColor);
    w.endObject();
  }
  w.member("fakeOf", fakeOf);
  w.member("effectiveCost", effectiveCost);
}

}  // namespace kestrum::data
