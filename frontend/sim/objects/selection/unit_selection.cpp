/*
 * Three id-keyed stores are kept in step here: the ordered selection, each unit's level bits and
 * the members of each numbered control group. Units enter the selection through addToSelection,
 * which filters them, sets the Selected bit and may dispatch an event; restoreState instead
 * refills the stores directly. Dead units stay stored until cleanupUnit, and liveUnits drops them
 * whenever the selection or a group is read. The hash and the saved state read the raw stores, so
 * they still include such units.
 */
#include "sim/objects/selection/unit_selection.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "base/hash/fnv.h"
#include "base/js_number.h"
#include "data/rules/techno_rules.h"
#include "sim/game/event_bus.h"
#include "sim/objects/orders/order_checks.h"
#include "sim/objects/orders/order_events.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {

using data::StateValue;

UnitSelection::UnitSelection(EventBus& events, std::function<const Player*()> localPlayer)
    : events_(events), localPlayer_(std::move(localPlayer)) {}

bool UnitSelection::canBeHovered(const GameObject& unit) { return !isWall(unit); }

// Walls fail first; an object that is not a techno has no rules to ask and fails too.
bool UnitSelection::canBeSelected(const GameObject& unit) {
  if (!canBeHovered(unit)) return false;
  const Techno* techno = asTechno(&unit);
  return techno && techno->technoRules().selectable;
}

SelectionModel& UnitSelection::modelOf(const GameObject& unit) { return models_[unit.id]; }

bool UnitSelection::addToSelection(const std::vector<GameObject*>& units) {
  bool any = false;
  for (GameObject* unit : units) {
    // A unit already selected, or listed twice in `units`, is skipped here, so it keeps its place
    // in the order and causes no second event.
    if (!unit || !canBeSelected(*unit) || selected_.contains(unit->id)) continue;
    selected_.insert(unit->id, unit);
    modelOf(*unit).level |= kSelectionSelected;
    any = true;
    const Techno* techno = asTechno(unit);
    const Player* local = localPlayer_ ? localPlayer_() : nullptr;
    // Dispatched after the insert and the bit, so a listener finds this unit selected while later
    // units of the list are not yet. Without a local player the unit is still selected, just
    // without an event.
    if (techno && local && techno->owner == local) events_.dispatch(ObjectSelectedEvent(*unit));
  }
  return any;
}

void UnitSelection::removeFromSelection(const std::vector<GameObject*>& units) {
  for (GameObject* unit : units) {
    if (!unit || !selected_.erase(unit->id)) continue;
    // Uses find rather than modelOf so that deselecting never creates a model. Only the Selected
    // bit goes: level 3 becomes 1, and the unit stays hovered.
    if (SelectionModel* model = models_.find(unit->id)) model->level &= ~kSelectionSelected;
  }
}

void UnitSelection::deselectAll() {
  // The bits must be cleared before the list is, since its entries are what tells which models to
  // touch.
  for (auto& entry : selected_) {
    if (SelectionModel* model = models_.find(entry.key)) model->level &= ~kSelectionSelected;
  }
  selected_.clear();
}

// Keeps the stored order. Each pointer is dereferenced without a null check, so whatever fills
// these maps must skip null, and a unit must outlive its entry.
std::vector<GameObject*> UnitSelection::liveUnits(const OrderedMap<std::int32_t, GameObject*>& units) const {
  std::vector<GameObject*> live;
  for (const auto& entry : units) {
    const GameObject& u = *entry.value;
    if (u.isDestroyed || u.isCrashing || u.isDisposed || !u.isSpawned) continue;
    live.push_back(entry.value);
  }
  return live;
}

std::vector<GameObject*> UnitSelection::getSelectedUnits() const { return liveUnits(selected_); }

bool UnitSelection::isSelected(const GameObject& unit) const {
  const auto* found = selected_.find(unit.id);
  // Comparing the pointer as well means a different object with the same id does not count as
  // selected.
  return found && *found == &unit;
}

void UnitSelection::setHover(GameObject& unit, bool hovered) {
  // Only turning hover on is checked; turning it off always goes through.
  if (hovered && !canBeHovered(unit)) return;
  SelectionModel& model = modelOf(unit);
  if (hovered) {
    model.level |= kSelectionHover;
  } else {
    model.level &= ~kSelectionHover;
  }
}

const SelectionModel* UnitSelection::getSelectionModel(const GameObject& unit) const { return models_.find(unit.id); }

void UnitSelection::cleanupUnit(const GameObject& unit) {
  selected_.erase(unit.id);
  models_.erase(unit.id);
  // A group emptied this way keeps its number in the map with no members.
  for (auto& [number, members] : groups_) members.erase(unit.id);
}

void UnitSelection::createGroup(int number) {
  // A new group from the current selection, replacing what the number held.
  addUnitsToGroup(number, getSelectedUnits(), true);
}

void UnitSelection::addUnitsToGroup(int number, const std::vector<GameObject*>& units, bool replace) {
  auto& group = groups_[number];
  if (replace) group.clear();
  for (GameObject* unit : units) {
    if (!unit) continue;
    // Leaving the other groups comes before the insert: unit 7 in group 1, added to group 2, is
    // erased from 1 and then stored in 2. With `replace` and an empty list the group just ends up
    // empty.
    for (auto& [other, members] : groups_) {
      if (other != number) members.erase(unit->id);
    }
    group.insert(unit->id, unit);
  }
}

void UnitSelection::addGroupToSelection(int number) { addToSelection(getGroupUnits(number)); }

void UnitSelection::selectGroup(int number) {
  // Deselecting first makes the selection follow the group's order; units still selected would
  // otherwise be skipped and keep their old places. An unknown number leaves nothing selected.
  deselectAll();
  addToSelection(getGroupUnits(number));
}

std::vector<GameObject*> UnitSelection::getGroupUnits(int number) const {
  // Looks the number up without creating it, so asking about an unused group adds no entry.
  auto it = groups_.find(number);
  return it == groups_.end() ? std::vector<GameObject*>{} : liveUnits(it->second);
}

void UnitSelection::removeUnitsFromGroup(int number, const std::vector<GameObject*>& units) {
  auto it = groups_.find(number);
  if (it == groups_.end()) return;
  for (GameObject* unit : units) {
    if (unit) it->second.erase(unit->id);
  }
}

std::optional<int> UnitSelection::getGroupOf(const GameObject& unit) const {
  for (const auto& [number, members] : groups_) {
    if (members.contains(unit.id)) return number;
  }
  return std::nullopt;
}

namespace {

// Sorting removes the selection order: units picked as 9, 4 and as 4, 9 both give 4, 9. A restored
// selection therefore comes back in ascending order.
std::vector<double> sortedIds(const OrderedMap<std::int32_t, GameObject*>& units) {
  std::vector<double> ids;
  for (const auto& entry : units) ids.push_back(entry.key);
  std::stable_sort(ids.begin(), ids.end());
  return ids;
}

StateValue idArray(const std::vector<double>& ids) {
  StateValue::Array array;
  for (double id : ids) array.push_back(StateValue{id});
  return StateValue{std::move(array)};
}

[[noreturn]] void invalidSelection() { throw std::invalid_argument("Invalid unit selection state"); }

}  // namespace

std::uint32_t UnitSelection::getHash() const {
  const std::vector<double> ids = sortedIds(selected_);
  return fnv32a(std::span<const double>(ids));
}

StateValue UnitSelection::captureState() const {
  StateValue::Object root;
  root.emplace_back("version", StateValue{kStateVersion});
  root.emplace_back("selected", idArray(sortedIds(selected_)));
  StateValue::Array groups;
  for (const auto& [number, members] : groups_) {
    // Groups emptied by erasing members are left out, so they do not come back on restore.
    if (members.empty()) continue;
    StateValue::Object g;
    g.emplace_back("number", StateValue{static_cast<double>(number)});
    g.emplace_back("units", idArray(sortedIds(members)));
    groups.push_back(StateValue{std::move(g)});
  }
  root.emplace_back("groups", StateValue{std::move(groups)});
  return StateValue{std::move(root)};
}

void UnitSelection::restoreState(const StateValue& state, const std::function<GameObject*(double id)>& findObject) {
  if (!state.isObject()) invalidSelection();
  const StateValue* version = state.member("version");
  if (!version || !version->isNumber()) invalidSelection();
  if (std::get<double>(version->value) != kStateVersion) {
    throw std::invalid_argument("Unsupported unit selection state version: " +
                                numberToString(std::get<double>(version->value)));
  }
  // Shared by the selection and the groups. It throws on the first bad or unknown id, which is why
  // every call to it comes before the stores are cleared.
  auto resolve = [&](const StateValue* list) {
    if (!list || !list->isArray()) invalidSelection();
    std::vector<GameObject*> units;
    for (const StateValue& id : std::get<StateValue::Array>(list->value)) {
      if (!id.isNumber()) invalidSelection();
      GameObject* unit = findObject(std::get<double>(id.value));
      if (!unit) {
        throw std::invalid_argument("Cannot restore unit selection: unit " +
                                    numberToString(std::get<double>(id.value)) + " is unresolved");
      }
      units.push_back(unit);
    }
    return units;
  };
  const std::vector<GameObject*> selected = resolve(state.member("selected"));
  const StateValue* groups = state.member("groups");
  if (!groups || !groups->isArray()) invalidSelection();
  std::vector<std::pair<int, std::vector<GameObject*>>> restoredGroups;
  for (const StateValue& g : std::get<StateValue::Array>(groups->value)) {
    const StateValue* number = g.member("number");
    if (!number || !number->isNumber()) invalidSelection();
    const double n = std::get<double>(number->value);
    // Written as a negated range so that NaN fails as well; 2.5 fails because its floor is 2.
    // Whole numbers from 0 to 99 pass and fit the cast to int.
    if (!(n >= 0 && n <= 99) || std::floor(n) != n) invalidSelection();
    restoredGroups.emplace_back(static_cast<int>(n), resolve(g.member("units")));
  }

  // The input is fully checked by now. Clearing the models also drops all hover bits, and the
  // refill dispatches no events and does not test canBeSelected.
  selected_.clear();
  models_.clear();
  groups_.clear();
  for (GameObject* unit : selected) {
    selected_.insert(unit->id, unit);
    modelOf(*unit).level |= kSelectionSelected;
  }
  // If the record lists a unit in two groups, the later group keeps it.
  for (auto& [number, units] : restoredGroups) addUnitsToGroup(number, units, true);
}

}  // namespace kestrum::sim
