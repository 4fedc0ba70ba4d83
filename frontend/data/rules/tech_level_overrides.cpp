// Tech level overrides of Rules: campaigns raise or lower what may be built,
// and replays save the overrides, so the state round-trips exactly and a
// restore checks every entry against the rules it is restored into.
#include <algorithm>
#include <cmath>

#include "base/hash/fnv.h"
#include "base/js_number.h"
#include "data/rules/rules.h"

namespace kestrum::data {
namespace {

// This number is written into captured states, compared on restore and mixed into the hash.
// Raising it makes states saved under the former number fail the version check, and changes the
// hash even when the overrides are the same.
constexpr int kStateVersion = 1;
// The order is the one resolveTechnoIdentity searches in. It does not favour a type, since that
// search runs through the whole list and refuses a name found twice.
constexpr ObjectType kTechnoTypes[] = {ObjectType::Building, ObjectType::Infantry, ObjectType::Vehicle,
                                       ObjectType::Aircraft};

// A saved object type: a whole number naming a building, infantry, vehicle or
// aircraft type. Checked as a double first: the state comes from files.
bool isTechnoTypeNumber(double n) {
  // These tests come before the casts because converting a NaN or an out-of-range double to int is
  // undefined. 2.5 fails the floor test and 300 fails the bound, so neither reaches the cast.
  if (!std::isfinite(n) || std::floor(n) != n || n < 0 || n > 127) return false;
  return std::find(std::begin(kTechnoTypes), std::end(kTechnoTypes), static_cast<ObjectType>(static_cast<int>(n))) !=
         std::end(kTechnoTypes);
}

// The lowest level is -1. For example -1, 0 and 10 pass, while -2, 2.5 and NaN fail.
bool validLevel(double level) { return std::isfinite(level) && std::floor(level) == level && level >= -1; }

// Type number and name joined by a colon. It serves as the key for spotting duplicates and as the
// label in error messages.
std::string identity(ObjectType type, std::string_view name) {
  return numberToString(static_cast<int>(type)) + ":" + std::string(name);
}

}  // namespace

// The search does not stop at the first hit: it counts matches over the four types, so a name that
// exists both as a building and as a vehicle is refused instead of resolved by search order.
std::pair<ObjectType, const TechnoRules*> Rules::resolveTechnoIdentity(std::string_view name) const {
  if (name.empty()) throw RulesError("Invalid object type identifier");
  std::pair<ObjectType, const TechnoRules*> found{ObjectType::None, nullptr};
  int matches = 0;
  for (const ObjectType type : kTechnoTypes) {
    if (const TechnoRules* record = findTechno(name, type)) {
      found = {type, record};
      ++matches;
    }
  }
  if (matches == 0) throw RulesError("Unknown object type identifier: " + std::string(name));
  if (matches > 1) throw RulesError("Ambiguous object type identifier: " + std::string(name));
  return found;
}

// Both checks run before the set, so a RulesError leaves the stored overrides as they were.
void Rules::setObjectTechLevelOverride(std::string_view name, double level) {
  const auto [type, record] = resolveTechnoIdentity(name);
  if (!validLevel(level)) throw RulesError("Invalid object tech level: " + numberToString(level));
  techLevelOverrides_.set(record->name, {type, record->name, level});
}

std::optional<double> Rules::getObjectTechLevelOverride(std::string_view name) const {
  if (const auto* o = techLevelOverrides_.find(std::string(name))) return o->techLevel;
  return std::nullopt;
}

// The override is looked up first, and the name is resolved against the rules when there is none.
// An unknown or ambiguous name throws at that point.
double Rules::getEffectiveObjectTechLevel(std::string_view name) const {
  if (auto level = getObjectTechLevelOverride(name)) return *level;
  return resolveTechnoIdentity(name).second->techLevel;
}

namespace {

// Sorting by type and then name makes the result independent of the order in which overrides were
// set. The captured state and the hash both rely on that.
std::vector<TechLevelOverride> sortedOverrides(const OrderedMap<std::string, TechLevelOverride>& overrides) {
  std::vector<TechLevelOverride> list;
  for (const auto& [name, o] : overrides) list.push_back(o);
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    if (a.objectType != b.objectType) return a.objectType < b.objectType;
    return a.technoTypeName < b.technoTypeName;
  });
  return list;
}

}  // namespace

StateValue Rules::captureObjectTechLevelOverrideState() const {
  StateValue::Array overrides;
  for (const auto& o : sortedOverrides(techLevelOverrides_)) {
    StateValue entry;
    // checkedOverrides looks these member names up again, so a renamed member has to change in
    // both places.
    entry.value = StateValue::Object{{"objectType", StateValue{static_cast<double>(o.objectType)}},
                                     {"technoTypeName", StateValue{o.technoTypeName}},
                                     {"techLevel", StateValue{o.techLevel}}};
    overrides.push_back(std::move(entry));
  }
  StateValue state;
  state.value = StateValue::Object{{"version", StateValue{static_cast<double>(kStateVersion)}},
                                   {"overrides", StateValue{std::move(overrides)}}};
  return state;
}

// Turns a saved state into a list that is ready to store, without touching the record. A wrong
// shape or version throws whatever strict says, because those checks stand outside the loop's try.
// With strict false a bad entry is skipped: if the second of three fails, the first and third are
// returned.
std::vector<TechLevelOverride> Rules::checkedOverrides(const StateValue& state, bool strict) const {
  const std::string prefix = "Invalid object tech level override state: ";
  if (!state.isObject()) throw RulesError(prefix + "expected an object");
  const StateValue* version = state.member("version");
  if (!version || !version->isNumber() || std::get<double>(version->value) != kStateVersion) {
    // A number is shown as such, another kind of value as its JSON text, and a missing member as
    // "undefined".
    const std::string shown = version && version->isNumber() ? numberToString(std::get<double>(version->value))
                              : version                      ? version->toJson()
                                                             : "undefined";
    throw RulesError("Unsupported object tech level override state version: " + shown);
  }
  const StateValue* overrides = state.member("overrides");
  if (!overrides || !overrides->isArray()) throw RulesError(prefix + "overrides must be an array");

  std::vector<TechLevelOverride> out;
  OrderedMap<std::string, bool> seen;
  const auto& entries = std::get<StateValue::Array>(overrides->value);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    try {
      const std::string at = "overrides[" + std::to_string(i) + "]";
      const StateValue& e = entries[i];
      if (!e.isObject()) throw RulesError(prefix + at);
      const StateValue* type = e.member("objectType");
      if (!type || !type->isNumber() || !isTechnoTypeNumber(std::get<double>(type->value)))
        throw RulesError(prefix + at + ".objectType");
      const StateValue* name = e.member("technoTypeName");
      if (!name || !name->isString() || std::get<std::string>(name->value).empty())
        throw RulesError(prefix + at + ".technoTypeName");
      const StateValue* level = e.member("techLevel");
      if (!level || !level->isNumber() || !validLevel(std::get<double>(level->value)))
        throw RulesError("Invalid object tech level: " + (level ? level->toJson() : std::string("undefined")));

      const auto objectType = static_cast<ObjectType>(static_cast<int>(std::get<double>(type->value)));
      const std::string& technoName = std::get<std::string>(name->value);
      const std::string id = identity(objectType, technoName);
      // The key includes the type, so one name saved under two types is not a duplicate here. The
      // type comparison below then rejects at least one of the two, since a name resolves to a
      // single type.
      if (seen.contains(id)) throw RulesError("Duplicate object tech level identity: " + id);
      seen.set(id, true);
      ObjectType resolved;
      // Unknown and ambiguous names are reported alike, with the saved identity in place of the
      // resolver's own message.
      try {
        resolved = resolveTechnoIdentity(technoName).first;
      } catch (const RulesError&) {
        throw RulesError("Unresolved object tech level identity: " + id);
      }
      // The name still exists but now belongs to another type, for instance saved as a vehicle and
      // found as a building.
      if (resolved != objectType) throw RulesError("Object tech level identity changed: " + id);
      out.push_back({objectType, technoName, std::get<double>(level->value)});
    } catch (const RulesError&) {
      if (strict) throw;
    }
  }
  return out;
}

// Runs the checks for their exceptions alone. The resulting list is dropped and the current
// overrides stay.
void Rules::validateObjectTechLevelOverrideState(const StateValue& state) const { (void)checkedOverrides(state, true); }

// The state is checked in full before the clear, so a throw from the check keeps the old
// overrides. On success the new list replaces them; nothing is merged.
void Rules::restoreObjectTechLevelOverrideState(const StateValue& state, bool strict) {
  auto overrides = checkedOverrides(state, strict);
  techLevelOverrides_.clear();
  for (auto& o : overrides) {
    std::string name = o.technoTypeName;
    techLevelOverrides_.set(std::move(name), std::move(o));
  }
}

// Hashes the sorted list, so two records given the same overrides in a different order get the
// same value.
std::uint32_t Rules::getObjectTechLevelOverrideHash() const {
  const auto list = sortedOverrides(techLevelOverrides_);
  std::vector<std::string> names;
  names.reserve(list.size());
  for (const auto& o : list) names.push_back(o.technoTypeName);
  // The label, version and entry count go in ahead of the entries, so an empty list still hashes
  // these three items.
  std::vector<HashItem> items = {HashItem("object-tech-level-overrides"), HashItem(kStateVersion),
                                 HashItem(static_cast<double>(list.size()))};
  for (std::size_t i = 0; i < list.size(); ++i) {
    items.emplace_back(static_cast<int>(list[i].objectType));
    items.emplace_back(names[i]);
    items.emplace_back(list[i].techLevel);
  }
  return fnv32aStrings(items);
}

}  // namespace kestrum::data
