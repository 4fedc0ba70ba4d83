#pragma once
// UnitSelection: the local player's selection (presentation state owned by the
// game): the selected units, a selection model per unit and the control
// groups.
//
// Model
// - `selected` keeps units in the order they were selected.
// - A unit's selection model holds level bits: Hover 1, Selected 2. Walls can
//   be neither hovered nor selected; units whose rules are not Selectable can
//   only be hovered.
// - Control groups: number -> units in the order they were added; a unit
//   belongs to at most one group, so adding it to a group takes it out of
//   the one it was in.
// - getSelectedUnits leaves out destroyed, crashing, disposed and unspawned
//   units.
// - When a unit is newly selected, ObjectSelected is dispatched for the local
//   player's own selectable units.
// - The selection differs between peers and between a recording and its
//   playback, so its hash is its own and never part of the world hash.
// - Saved state: { version 1, selected: [ids ascending], groups: [{ number,
//   units: [ids ascending] }] ascending by number }. Restoring resolves every
//   id first ("Invalid unit selection state", "Cannot restore unit selection:
//   unit ${id} is unresolved") and changes nothing when it fails.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "base/containers/ordered_map.h"
#include "data/rules/state_value.h"

namespace kestrum::sim {

class EventBus;
class GameObject;
class Player;

enum SelectionLevel : std::uint8_t { kSelectionHover = 1, kSelectionSelected = 2 };

struct SelectionModel {
  std::uint8_t level = 0;
  bool isHovered() const { return (level & kSelectionHover) != 0; }
  bool isSelected() const { return (level & kSelectionSelected) != 0; }
};

class UnitSelection {
 public:
  static constexpr double kStateVersion = 1;

  // `localPlayer` answers who the local player is when a unit is selected.
  UnitSelection(EventBus& events, std::function<const Player*()> localPlayer);

  // Selects the units (skipping those that cannot be selected); true when
  // anything was newly selected.
  bool addToSelection(const std::vector<GameObject*>& units);
  bool addToSelection(GameObject& unit) { return addToSelection(std::vector<GameObject*>{&unit}); }
  void removeFromSelection(const std::vector<GameObject*>& units);
  void deselectAll();
  std::vector<GameObject*> getSelectedUnits() const;
  bool isSelected(const GameObject& unit) const;
  void setHover(GameObject& unit, bool hovered);
  const SelectionModel* getSelectionModel(const GameObject& unit) const;
  // The unit leaves the selection and its group (it is gone or changed hands).
  void cleanupUnit(const GameObject& unit);

  // Control groups.
  void createGroup(int number);
  void addUnitsToGroup(int number, const std::vector<GameObject*>& units, bool replace);
  // Adds the group's live units to the selection.
  void addGroupToSelection(int number);
  // The group's live units become the selection.
  void selectGroup(int number);
  std::vector<GameObject*> getGroupUnits(int number) const;
  void removeUnitsFromGroup(int number, const std::vector<GameObject*>& units);
  std::optional<int> getGroupOf(const GameObject& unit) const;

  // FNV-1a over the selected ids in ascending order.
  std::uint32_t getHash() const;
  data::StateValue captureState() const;
  void restoreState(const data::StateValue& state, const std::function<GameObject*(double id)>& findObject);

 private:
  static bool canBeSelected(const GameObject& unit);
  static bool canBeHovered(const GameObject& unit);
  SelectionModel& modelOf(const GameObject& unit);
  std::vector<GameObject*> liveUnits(const OrderedMap<std::int32_t, GameObject*>& units) const;

  EventBus& events_;
  std::function<const Player*()> localPlayer_;
  OrderedMap<std::int32_t, GameObject*> selected_;
  OrderedMap<std::int32_t, SelectionModel> models_;
  std::map<int, OrderedMap<std::int32_t, GameObject*>> groups_;
};

}  // namespace kestrum::sim
