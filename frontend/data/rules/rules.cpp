/*
 * Turns one parsed rules INI into typed records and answers lookups on them. The constructor reads
 * the registries and particles, then init() runs its steps in a fixed order, since later steps use
 * what earlier ones filled. Type lists give each name a position, records are built from the
 * section of the same name, and both are then searched by name or by number. Weapons, projectiles,
 * land rules and unlisted warheads get their records on first request, from const getters that
 * store them. Records keep pointers into the INI held here, so it must live as long as they do.
 */
#include "data/rules/rules.h"

#include <algorithm>
#include <cmath>

#include "base/game_path.h"
#include "base/hash/fnv.h"
#include "base/js_number.h"
#include "base/log.h"
#include "base/text/ascii_case.h"

namespace kestrum::data {
namespace {

std::string numberText(double n) { return numberToString(n); }

// Strips spaces and tabs only, and gives an empty string for blank input. For " \tGold " first is
// 2 and the last kept character is at 5, so 5 - 2 + 1 = 4 characters remain.
std::string trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

// Letters and digits of a name, lower-cased: how "None" and "NotAWeapon" are recognised.
std::string alphanumericLower(std::string_view s) {
  std::string out;
  for (const char c : s)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += asciiLower(c);
  return out;
}

// True for whole numbers from 0 to size - 1. With size 3, 2 passes while 3, 2.5 and -1 fail; NaN
// fails the first test and infinity the last. Callers rely on this before they cast the double to
// an integer.
bool isIndex(double id, std::size_t size) { return id >= 0 && std::floor(id) == id && id < static_cast<double>(size); }

// The order is part of the numbering in getTechnoByIndex and decides which family applyFakeCosts
// searches first, so rearranging it changes results.
constexpr ObjectType kTechnoOrder[] = {ObjectType::Building, ObjectType::Infantry, ObjectType::Vehicle,
                                       ObjectType::Aircraft};

}  // namespace

// The INI sits behind a unique_ptr, so its address does not change if the pointer is handed on.
// Sides come before countries, which are checked against them, and armors must be ready before
// init() passes them to the object records.
Rules::Rules(IniFile ini) : ini_(std::make_unique<IniFile>(std::move(ini))) {
  sides = SideRegistry::fromIni(*ini_);
  countries = CountryRegistry::fromIni(*ini_, sides);
  armors = ArmorRegistry::fromIni(*ini_);
  particles = ParticleDefinitions::fromIni(*ini_);
  init();
}

const IniSection& Rules::requiredSection(std::string_view name) const {
  if (const IniSection* s = ini_->getSection(name)) return *s;
  throw RulesError("Missing [" + std::string(name) + "] section");
}

// The order matters: object records need the type lists and point to general, collectWeapons walks
// the superweapon and techno records, and applyFakeCosts compares techno records that must all
// exist by then.
void Rules::init() {
  readGlobals();
  readTypeLists();
  createObjectRecords();
  readCountries();
  readAttackRecords();
  collectWeapons();
  applyFakeCosts();
}

// Sections fetched with requiredSection stop the load with a RulesError when absent.
// [SpecialWeapons] and [GenericPrerequisites] are optional. [General] is first passed as a pointer
// that may be null, but is required a few lines later, so the load fails without it anyway.
void Rules::readGlobals() {
  const IniSection* generalSection = ini_->getSection("General");
  audioVisual = AudioVisualRules::read(requiredSection("AudioVisual"), generalSection);
  combatDamage = CombatDamageRules::read(requiredSection("CombatDamage"));
  radiation.readKeys(KeyContext{requiredSection("Radiation")});
  general = GeneralRules::read(requiredSection("General"), ini_->getSection("SpecialWeapons"));
  if (const IniSection* generic = ini_->getSection("GenericPrerequisites")) general.readGenericPrerequisites(*generic);
  ai.readKeys(KeyContext{requiredSection("AI")});
  crateRules.readKeys(KeyContext{requiredSection("CrateRules")});
  elevationModel.readKeys(KeyContext{requiredSection("ElevationModel")});
  // Called just for its exception: fromIni takes the whole file, so the returned section is not
  // needed.
  requiredSection("MultiplayerDialogSettings");
  mpDialogSettings = MpDialogSettings::fromIni(*ini_);
}

void Rules::readTypeLists() {
  const std::pair<std::string_view, TypeRegistry*> lists[] = {
      {"BuildingTypes", &buildingTypes}, {"InfantryTypes", &infantryTypes}, {"VehicleTypes", &vehicleTypes},
      {"AircraftTypes", &aircraftTypes}, {"TerrainTypes", &terrainTypes},   {"SmudgeTypes", &smudgeTypes},
      {"Animations", &animationTypes},   {"VoxelAnims", &voxelAnimTypes},   {"OverlayTypes", &overlayTypes},
  };
  // Every list named here must be present, even if it is empty. The position a name gets in its
  // registry becomes the index of its record.
  for (const auto& [section, registry] : lists) readTypeList(requiredSection(section), *registry);
  for (std::size_t id = 0; id < overlayTypes.size(); ++id)
    overlayIdsByType.set(overlayTypes.names()[id], static_cast<int>(id));
  animationNames.insert(animationTypes.names().begin(), animationTypes.names().end());

  colors = readColors(requiredSection("Colors"));
  // Walks the fixed name list rather than [Colors], so multiplayerColors_ follows the order of
  // kMultiplayerColorNames however the INI is sorted. One missing name fails the load.
  for (const auto name : kMultiplayerColorNames) {
    // INI keys are case-insensitive, so "gold=" in [Colors] is Gold.
    const auto it = std::find_if(colors.begin(), colors.end(),
                                 [&](const NamedColor& c) { return equalsIgnoreCase(trimmed(c.name), name); });
    if (it == colors.end())
      throw RulesError("Multiplayer color \"" + std::string(name) + "\" does not exist in the rules [Colors] section.");
    multiplayerColors_.push_back(*it);
  }
  // The country registry was already read in the constructor; this line makes an absent section an
  // error.
  requiredSection("Countries");
  readTypeList(requiredSection("Warheads"), warheadTypes);
  readTypeList(requiredSection("Tiberiums"), tiberiumTypes);
  readTypeList(requiredSection("SuperWeaponTypes"), superWeaponTypes);
  // Has to follow both readGlobals, which assigns general, and the loop above, which fills
  // aircraftTypes.
  general.resolveParadropPlane(*ini_, aircraftTypes);
}

// Builds one record and files it twice: the typed map owns it, and allObjectRules_ holds a plain
// pointer for lookups by ObjectType. A listed name without a section is logged and skipped, so a
// family can hold fewer records than its registry has names.
template <class R>
void Rules::addRecord(RulesMap<R>& map, ObjectType type, const std::string& name, int index) {
  const IniSection* section = ini_->getSection(name);
  if (!section) {
    logDebug(std::string(objectTypeName(type)) + " type \"" + name + "\" has no rules section");
    return;
  }
  const RecordContext context{&general, &armors};
  std::unique_ptr<R> record;
  // TechnoRules serves several object types and has to be told which one it is; the other record
  // classes take no type.
  if constexpr (std::is_same_v<R, TechnoRules>) record = std::make_unique<R>(type, *section, index, context);
  else record = std::make_unique<R>(*section, index, context);
  // The pointer is taken before the move below empties record. The object itself stays where it is
  // on the heap, so the pointer remains good while the map keeps it.
  allObjectRules_[static_cast<std::size_t>(type)].set(name, record.get());
  map.set(name, std::move(record));
}

void Rules::createObjectRecords() {
  // The index is the registry position, not a count of records made: if the name at 1 has no
  // section, the name at 2 still gets index 2.
  auto each = [&](auto& map, ObjectType type, const TypeRegistry& registry) {
    for (std::size_t id = 0; id < registry.size(); ++id)
      addRecord(map, type, registry.names()[id], static_cast<int>(id));
  };
  each(buildingRules, ObjectType::Building, buildingTypes);
  each(infantryRules, ObjectType::Infantry, infantryTypes);
  each(vehicleRules, ObjectType::Vehicle, vehicleTypes);
  each(aircraftRules, ObjectType::Aircraft, aircraftTypes);
  each(terrainRules, ObjectType::Terrain, terrainTypes);
  each(overlayRules, ObjectType::Overlay, overlayTypes);
  each(smudgeRules, ObjectType::Smudge, smudgeTypes);
  each(voxelAnimRules, ObjectType::VoxelAnim, voxelAnimTypes);
}

// Stricter than the registry, which merely flags an unknown side: a country without a section,
// with a blank Side or with a side that is not registered ends the load.
void Rules::readCountries() {
  for (const auto& c : countries.countries()) {
    const IniSection* section = ini_->getSection(c.name);
    if (!section) throw RulesError("Missing ini section for country " + c.name);
    if (trimmed(section->getString("Side")).empty()) throw RulesError("Missing Side for country \"" + c.name + "\"");
    const SideDefinition* side = sides.find(section->getString("Side"));
    if (!side) throw RulesError("Unknown side \"" + section->getString("Side") + "\" for country \"" + c.name + "\"");
    auto record = std::make_unique<CountryRules>(c, *section, *side);
    // Keyed by the number of the [Countries] key, which can differ from the position held in c.id.
    countryTypes.set(c.keyNumber, c.name);
    countryNetworkIndices.set(c.name, record->networkIndex);
    // getCountry and getMultiplayerCountries look up with nameKey too; the key must be made the
    // same way in all of them.
    countryRules.set(nameKey(c.name), std::move(record));
  }
}

void Rules::readAttackRecords() {
  for (std::size_t id = 0; id < warheadTypes.size(); ++id) {
    const std::string& name = warheadTypes.names()[id];
    const IniSection* section = ini_->getSection(name);
    if (!section) {
      logDebug("Warhead \"" + name + "\" has no rules section");
      // A listed warhead without a section is passed over but still uses up its index, because id
      // is the registry position. Tiberium and superweapon types below throw in the same case.
      continue;
    }
    auto record = std::make_unique<WarheadRules>();
    record->name = name;
    record->ini = section;
    record->index = static_cast<int>(id);
    warheadRules.insert(nameKey(name), std::move(record));
  }
  powerups = readPowerups(requiredSection("Powerups"));
  for (std::size_t id = 0; id < tiberiumTypes.size(); ++id) {
    const std::string& name = tiberiumTypes.names()[id];
    const IniSection* section = ini_->getSection(name);
    if (!section) throw RulesError("Missing rules section for tiberium type " + name);
    auto record = std::make_unique<TiberiumRules>();
    record->name = name;
    record->ini = section;
    record->index = static_cast<int>(id);
    record->value = section->getNumber("Value");
    tiberiumRules.set(name, std::move(record));
  }
  for (std::size_t id = 0; id < superWeaponTypes.size(); ++id) {
    const std::string& name = superWeaponTypes.names()[id];
    const IniSection* section = ini_->getSection(name);
    if (!section) throw RulesError("Missing rules section for superweapon type " + name);
    auto record = std::make_unique<SuperWeaponRules>();
    record->name = name;
    record->ini = section;
    record->index = static_cast<int>(id);
    record->type = section->getString("Type");
    record->weaponType = section->getString("WeaponType");
    record->nukePayload = section->getString("Nuke.Payload");
    superWeaponRules.set(name, std::move(record));
  }
}

// Gathers weapon names from the whole rules set into weaponTypes. A weapon's internal id is the
// position at which its name was first added, so the order of the sources below fixes the ids, and
// repeated names keep their first place.
void Rules::collectWeapons() {
  // Blank names and the "none" spellings take no id: adding A, None, B, A gives A id 0 and B id 1.
  auto add = [&](std::string_view raw) {
    const std::string name = trimmed(raw);
    const std::string plain = alphanumericLower(name);
    if (name.empty() || plain == "none" || plain == "notaweapon") return;
    weaponTypes.add(name);
  };
  if (const IniSection* list = ini_->getSection("WeaponTypes")) {
    for (const auto& e : list->entries()) {
      // An entry holds either text, read through getArray, or a ready list. Either way one key can
      // add more than one weapon.
      if (const auto* text = std::get_if<std::string>(&e.value)) {
        for (const auto& item : list->getArray(e.key)) add(item);
        (void)text;
      } else {
        for (const auto& item : std::get<IniList>(e.value)) add(item);
      }
    }
  }
  add(general.dropPodWeapon);
  for (const auto& [name, sw] : superWeaponRules) {
    add(sw->weaponType);
    add(sw->nukePayload);
  }
  add("NukePayload");
  // This order differs from kTechnoOrder, with aircraft and vehicles ahead of infantry. Using the
  // other one here would renumber weapons.
  const RulesMap<TechnoRules>* families[] = {&buildingRules, &aircraftRules, &vehicleRules, &infantryRules};
  for (const auto* family : families) {
    for (const auto& [name, t] : *family) {
      add(t->deathWeapon);
      add(t->primary);
      add(t->secondary);
      add(t->elitePrimary);
      add(t->eliteSecondary);
      if (t->ini) {
        add(t->ini->getString("PrismForwarding.SupportWeapon"));
        add(t->ini->getString("PrismForwarding.EliteSupportWeapon"));
      }
      add(t->occupyWeapon);
      add(t->eliteOccupyWeapon);
      // Weapon slots count from 1. The count is a double, capped at 64 and then truncated: 2.7
      // reads slots 1 and 2, 1000 reads 64 slots, and 0 reads none.
      for (int i = 1; i <= static_cast<int>(std::min(t->weaponCount, 64.0)); ++i) {
        add(t->getWeapon(i));
        add(t->getEliteWeapon(i));
      }
    }
  }
}

// Gives a techno that names another in fakeOf the cost of that other one. It copies cost, not
// effectiveCost, so a fake of a fake does not pass on a borrowed value and the order of visits
// does not matter.
void Rules::applyFakeCosts() {
  for (const ObjectType type : kTechnoOrder) {
    for (const auto& [name, record] : allObjectRules_[static_cast<std::size_t>(type)]) {
      // The map stores pointers to const, but addRecord created the objects as non-const, so
      // writing through the cast is allowed. The downcast holds because kTechnoOrder lists techno
      // families only.
      auto& techno = const_cast<TechnoRules&>(static_cast<const TechnoRules&>(*record));
      if (techno.fakeOf.empty()) continue;
      for (const ObjectType otherType : kTechnoOrder) {
        if (const TechnoRules* original = findTechno(techno.fakeOf, otherType)) {
          // Without a written, finite Cost on the original, the fake keeps the effectiveCost it
          // had. The search still ends at this first family that knows the name.
          if (original->ini && original->ini->has("Cost") && std::isfinite(original->cost))
            techno.effectiveCost = original->cost;
          break;
        }
      }
    }
  }
}

// --- lookups ------------------------------------------------------------------------

const OrderedMap<std::string, const ObjectRules*>& Rules::allObjectRules(ObjectType type) const {
  return allObjectRules_[static_cast<std::size_t>(type)];
}

bool Rules::hasObject(std::string_view name, ObjectType type) const {
  return allObjectRules(type).contains(std::string(name));
}

const ObjectRules& Rules::getObject(std::string_view name, ObjectType type) const {
  if (const auto* record = allObjectRules(type).find(std::string(name))) return **record;
  throw RulesError("Missing rules for object \"" + std::string(name) + "\"");
}

const TechnoRules* Rules::findTechno(std::string_view name, ObjectType type) const {
  // The downcast below is valid for techno families alone, so other types are turned away first.
  if (!isTechnoType(type)) return nullptr;
  if (const auto* record = allObjectRules(type).find(std::string(name)))
    return static_cast<const TechnoRules*>(*record);
  return nullptr;
}

const TechnoRules& Rules::getBuilding(std::string_view name) const {
  if (const auto* record = findTechno(name, ObjectType::Building)) return *record;
  throw RulesError("Missing rules for building \"" + std::string(name) + "\"");
}

const TypeRegistry* Rules::technoRegistry(ObjectType type) const {
  return type == ObjectType::Building   ? &buildingTypes
         : type == ObjectType::Infantry ? &infantryTypes
         : type == ObjectType::Vehicle  ? &vehicleTypes
         : type == ObjectType::Aircraft ? &aircraftTypes
                                        : nullptr;
}

// The id is a position within one family's registry, unlike the index of getTechnoByIndex, which
// runs across families. An id whose type is listed but has no record throws just as an
// out-of-range one does.
const TechnoRules& Rules::getTechnoByInternalId(double id, ObjectType type) const {
  const TypeRegistry* registry = technoRegistry(type);
  if (!registry) throw RulesError("Type " + std::string(objectTypeName(type)) + " is not a techno type");
  const std::string* name = isIndex(id, registry->size()) ? registry->nameOf(static_cast<std::int64_t>(id)) : nullptr;
  const TechnoRules* record = name ? findTechno(*name, type) : nullptr;
  if (!record)
    throw RulesError("Object type \"" + std::string(objectTypeName(type)) + "\" with ID \"" + numberText(id) +
                     "\" not found");
  return *record;
}

const TechnoRules& Rules::getTechnoByIndex(double id) const {
  // NaN is caught by the floor comparison, as it is unequal to itself; infinity passes that and
  // needs the isfinite test.
  if (id < 0 || std::floor(id) != id || !std::isfinite(id))
    throw RulesError("Invalid techno type ID \"" + numberText(id) + "\"");
  // Walk the registries, not the rules maps: a record added later by
  // ensureMapObjectDefaults still takes its registry position.
  double rest = id;
  for (const ObjectType type : kTechnoOrder) {
    const auto& family = allObjectRules(type);
    // Each family takes up as many numbers as it has records. With 3 buildings and 5 infantry, id
    // 4 is past the buildings, rest becomes 1, and the second infantry record is returned.
    if (rest < static_cast<double>(family.size())) {
      std::size_t at = 0;
      for (const auto& name : technoRegistry(type)->names()) {
        const auto* record = family.find(name);
        // The counter moves only for names that have a record, since && skips at++ otherwise.
        // Names without one therefore take no number.
        if (record && at++ == static_cast<std::size_t>(rest)) return static_cast<const TechnoRules&>(**record);
      }
    }
    rest -= static_cast<double>(family.size());
  }
  throw RulesError("Techno type ID \"" + numberText(id) + "\" not found");
}

const std::string& Rules::getOverlayName(double id) const {
  if (isIndex(id, overlayTypes.size())) return *overlayTypes.nameOf(static_cast<std::int64_t>(id));
  throw RulesError("Invalid overlay id " + numberText(id));
}

bool Rules::hasOverlayId(double id) const { return isIndex(id, overlayTypes.size()); }

int Rules::getOverlayId(std::string_view name) const {
  if (const int* id = overlayIdsByType.find(std::string(name))) return *id;
  throw RulesError("Invalid overlay name " + std::string(name));
}

const OverlayRules& Rules::getOverlay(std::string_view name) const {
  if (const auto* record = overlayRules.find(std::string(name))) return **record;
  throw RulesError("Missing rules for overlay \"" + std::string(name) + "\"");
}

// Gives null for a bad id, where getOverlayName throws.
const std::string* Rules::getAnimationName(double id) const {
  return isIndex(id, animationTypes.size()) ? animationTypes.nameOf(static_cast<std::int64_t>(id)) : nullptr;
}

const CountryRules& Rules::getCountry(std::string_view name) const {
  if (const auto* record = countryRules.find(nameKey(name))) return **record;
  throw RulesError("Unknown country " + std::string(name));
}

std::vector<const CountryRules*> Rules::getMultiplayerCountries() const {
  std::vector<const CountryRules*> out;
  for (const CountryDefinition* c : countries.multiplayerCountries())
    if (const auto* record = countryRules.find(nameKey(c->name))) out.push_back(record->get());
  return out;
}

// The index is a position in the filtered and sorted multiplayer list, not a country id;
// getCountryIdByMultiplayerIndex translates one into the other.
const CountryRules& Rules::getCountryByMultiplayerIndex(double index) const {
  const auto list = getMultiplayerCountries();
  if (!isIndex(index, list.size()))
    throw RulesError("Multiplayer country index \"" + numberText(index) + "\" is out of range");
  return *list[static_cast<std::size_t>(index)];
}

int Rules::getCountryIdByMultiplayerIndex(double index) const { return getCountryByMultiplayerIndex(index).id; }

// Returns the first country, in the order of countryRules, whose side text, own name or side
// definition name is "civilian".
const CountryRules& Rules::getNeutralCountry() const {
  for (const auto& [key, c] : countryRules) {
    if (nameKey(trimmed(c->sideName)) == "civilian" || nameKey(c->name) == "civilian" ||
        nameKey(c->sideDefinition.name) == "civilian")
      return *c;
  }
  throw RulesError("Missing neutral country. No country found with Civilian side");
}

// Fills the slot for a land type on first use and returns the stored value afterwards. Cliff
// shares the "Rock" section.
const LandRules& Rules::getLandRules(LandType type) const {
  auto& slot = landRules_[static_cast<std::size_t>(type)];
  if (!slot) {
    const std::string_view sectionName = type == LandType::Cliff ? "Rock" : landTypeName(type);
    const IniSection* section = ini_->getSection(sectionName);
    // A missing section is replaced by an empty one. Both branches yield a temporary that is gone
    // after this statement, so the result must not refer back to it.
    slot = LandRules::read(type, section ? *section : IniSection(std::string(sectionName)));
  }
  return *slot;
}

const TiberiumRules& Rules::getTiberium(double id) const {
  const std::string* name =
      isIndex(id, tiberiumTypes.size()) ? tiberiumTypes.nameOf(static_cast<std::int64_t>(id)) : nullptr;
  if (name)
    if (const auto* record = tiberiumRules.find(*name)) return **record;
  throw RulesError("Unknown tiberium type " + numberText(id));
}

const SuperWeaponRules& Rules::getSuperWeapon(std::string_view name) const {
  if (const auto* record = superWeaponRules.find(std::string(name))) return **record;
  throw RulesError("Unknown superweapon type \"" + std::string(name) + "\"");
}

// Null stands for both a bad index and a missing record, whereas getSuperWeapon throws.
const SuperWeaponRules* Rules::getSuperWeaponByIndex(double index) const {
  const std::string* name =
      isIndex(index, superWeaponTypes.size()) ? superWeaponTypes.nameOf(static_cast<std::int64_t>(index)) : nullptr;
  if (!name) return nullptr;
  const auto* record = superWeaponRules.find(*name);
  return record ? record->get() : nullptr;
}

const WeaponRules& Rules::getWeapon(std::string_view name) const {
  if (const auto* cached = weaponCache_.find(std::string(name))) return **cached;
  const IniSection* section = ini_->getSection(name);
  if (!section) throw RulesError("Weapon " + std::string(name) + " is missing ini section");
  auto record = std::make_unique<WeaponRules>();
  record->name = std::string(name);
  record->ini = section;
  // -1 marks a weapon that has a section but was not gathered by collectWeapons. It can be fetched
  // by name, but getWeaponByInternalId cannot reach it.
  record->index = weaponTypes.idOf(name).value_or(-1);
  return *weaponCache_.insert(std::string(name), std::move(record)).first;
}

const WeaponRules& Rules::getWeaponByInternalId(double id) const {
  const std::string* name =
      isIndex(id, weaponTypes.size()) ? weaponTypes.nameOf(static_cast<std::int64_t>(id)) : nullptr;
  if (!name) throw RulesError("Weapon with internal ID \"" + numberText(id) + "\" not found");
  return getWeapon(*name);
}

// Also accepts warheads absent from [Warheads] if they have a section: the record is added on
// first request with index -1, so warheadRules can grow larger than warheadTypes.
const WarheadRules& Rules::getWarhead(std::string_view name) const {
  const std::string key = nameKey(name);
  if (const auto* record = warheadRules.find(key)) return **record;
  const IniSection* section = ini_->getSection(name);
  if (section) {
    auto record = std::make_unique<WarheadRules>();
    record->name = std::string(name);
    record->ini = section;
    record->index = -1;
    return *warheadRules.insert(key, std::move(record)).first;
  }
  std::string sample;
  std::size_t shown = 0;
  for (const auto& [k, w] : warheadRules) {
    // Stops after 20 names to keep the warning short; the total is logged beside them.
    if (shown++ == 20) break;
    sample += (sample.empty() ? "" : ", ") + w->name;
  }
  logWarning("[Diag] Unknown warhead \"" + std::string(name) + "\". hasSection=false. Known warheads (sample): " +
             sample + " ... total=" + std::to_string(warheadRules.size()));
  throw RulesError("Unknown warhead " + std::string(name));
}

const ProjectileRules& Rules::getProjectile(std::string_view name) const {
  if (const auto* cached = projectileCache_.find(std::string(name))) return **cached;
  const IniSection* section = ini_->getSection(name);
  if (!section) {
    logDebug("Projectile \"" + std::string(name) + "\" has no ini section; using defaults");
    // Unlike a weapon, a projectile without a section is not an error. Creating an empty section
    // gives record->ini something to point at, and leaves that section in the INI for later
    // lookups.
    section = &ini_->getOrCreateSection(name);
  }
  auto record = std::make_unique<ProjectileRules>();
  record->name = std::string(name);
  record->ini = section;
  return *projectileCache_.insert(std::string(name), std::move(record)).first;
}

// Can switch the flag on but not off: a false or absent InitialVeteran leaves the value from the
// rules as it was.
void Rules::applySpecialFlags(const IniSection& specialFlags) {
  if (specialFlags.getBool("InitialVeteran")) general.veteran.initialVeteran = true;
}

// Makes sure a listed type has a record, even if its section was missing at load. Returns true if
// the record exists or could be made, and false for names outside the registry and for types the
// switch does not cover.
bool Rules::ensureMapObjectDefaults(std::string_view rawName, ObjectType type) {
  const std::string name(rawName);
  if (hasObject(name, type)) return true;
  const TypeRegistry* registry = nullptr;
  switch (type) {
    case ObjectType::Building:
      registry = &buildingTypes;
      break;
    case ObjectType::Infantry:
      registry = &infantryTypes;
      break;
    case ObjectType::Vehicle:
      registry = &vehicleTypes;
      break;
    case ObjectType::Aircraft:
      registry = &aircraftTypes;
      break;
    case ObjectType::Terrain:
      registry = &terrainTypes;
      break;
    case ObjectType::Overlay:
      registry = &overlayTypes;
      break;
    case ObjectType::Smudge:
      registry = &smudgeTypes;
      break;
    case ObjectType::VoxelAnim:
      registry = &voxelAnimTypes;
      break;
    default:
      return false;
  }
  const auto id = registry->idOf(name);
  if (!id) return false;
  IniSection& section = ini_->getOrCreateSection(name);
  // Only absent keys are filled, so written values win. This must come before addRecord, which
  // builds the record from the section.
  if (!section.has("Strength")) section.set("Strength", std::string("400"));
  if (!section.has("TechLevel")) section.set("TechLevel", std::string("-1"));
  if (!section.has("Insignificant")) section.set("Insignificant", std::string("yes"));
  switch (type) {
    case ObjectType::Building:
      // Passing the registry id gives the late record the same index it would have had at load.
      addRecord(buildingRules, type, name, *id);
      break;
    case ObjectType::Infantry:
      addRecord(infantryRules, type, name, *id);
      break;
    case ObjectType::Vehicle:
      addRecord(vehicleRules, type, name, *id);
      break;
    case ObjectType::Aircraft:
      addRecord(aircraftRules, type, name, *id);
      break;
    case ObjectType::Terrain:
      addRecord(terrainRules, type, name, *id);
      break;
    case ObjectType::Overlay:
      addRecord(overlayRules, type, name, *id);
      break;
    case ObjectType::Smudge:
      addRecord(smudgeRules, type, name, *id);
      break;
    default:
      // Just VoxelAnim can arrive here, because the first switch already returned for types it
      // does not name. A type added there needs its own case here as well.
      addRecord(voxelAnimRules, type, name, *id);
      break;
  }
  return hasObject(name, type);
}

// Writes the global rule groups, the powerups and the multiplayer colors as one JSON object. Each
// key() must be followed by exactly one value, and each begin call needs its matching end.
std::string Rules::globalsJson() const {
  JsonWriter w;
  w.beginObject();
  w.key("general");
  general.writeAll(w);
  w.key("audioVisual");
  audioVisual.writeAll(w);
  w.key("combatDamage");
  combatDamage.writeJson(w);
  w.key("radiation");
  radiation.writeJson(w);
  w.key("ai");
  ai.writeJson(w);
  w.key("crateRules");
  crateRules.writeJson(w);
  w.key("elevationModel");
  elevationModel.writeJson(w);
  w.key("powerups");
  w.beginArray();
  for (const auto& p : powerups) {
    w.beginObject();
    w.member("type", static_cast<int>(p.type));
    w.member("name", powerupName(p.type));
    w.member("probability", p.probability);
    w.member("animation", p.animation);
    w.member("waterAllowed", p.waterAllowed);
    w.member("data", p.data);
    w.endObject();
  }
  w.endArray();
  w.key("multiplayerColors");
  w.beginArray();
  for (const auto& c : multiplayerColors_) {
    w.beginObject();
    w.member("name", c.name);
    w.key("rgb");
    w.value(std::vector<int>{c.rgb.r, c.rgb.g, c.rgb.b});
    w.endObject();
  }
  w.endArray();
  w.endObject();
  return w.take();
}

}  // namespace kestrum::data
