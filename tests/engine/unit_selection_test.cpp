// Selections: the per-player order selection and the local unit selection
// with its models, control groups, events, hash and saved state.
#include <gtest/gtest.h>

#include "engine/order_test_world.h"
#include "sim/objects/orders/order_events.h"
#include "sim/objects/selection/order_selection.h"
#include "sim/objects/selection/unit_selection.h"

using namespace kestrum;
using namespace kestrum::sim;
using kestrum::test::OrderFixture;

namespace {

// The selection learns the local player through a callback rather than a stored pointer, so own
// and foreign units are told apart by whatever that callback returns. Every ObjectSelected event
// on the world's bus lands in selectedEvents as an id, in order of arrival.
class SelectionTest : public OrderFixture {
 protected:
  SelectionTest() : selection(world.events(), [this] { return &me; }) {
    // The cast is unchecked, so it holds only while ObjectSelected events are ObjectPairEvent
    // objects.
    unsubscribe = world.events().subscribe(GameEventType::ObjectSelected, [this](const GameEvent& e) {
      selectedEvents.push_back(static_cast<const ObjectPairEvent&>(e).first.id);
    });
  }
  UnitSelection selection;
  std::vector<std::int32_t> selectedEvents;
  Unsubscribe unsubscribe;
};

}  // namespace

TEST_F(SelectionTest, OrderSelectionLeavesOutDestroyedAndCrashing) {
  Infantry& a = place<Infantry>("KRIFLE", &me, 1, 1);
  Infantry& b = place<Infantry>("KRIFLE", &me, 1, 2);
  Infantry& c = place<Infantry>("KRIFLE", &me, 1, 3);
  OrderSelections selections;
  selections.forPlayer(me).set({&c, &a, &b});
  // The flags change after set(), so the expected {a} can only come from filtering when the
  // selection is read.
  b.isDestroyed = true;
  c.isCrashing = true;
  EXPECT_EQ(selections.forPlayer(me).getSelection(), (std::vector<GameObject*>{&a}));
  EXPECT_FALSE(selections.forPlayer(me).contains(b));
  // find() does not create an entry: the enemy was never passed to forPlayer(), which makes one on
  // first use.
  EXPECT_EQ(selections.find(enemy), nullptr);
  selections.forPlayer(me).set({&b});  // a new action replaces the set
  // The new set holds only b, which is still destroyed, and a went with the old set, so nothing is
  // left to list.
  EXPECT_TRUE(selections.forPlayer(me).getSelection().empty());
}

TEST_F(SelectionTest, SelectingDispatchesForOwnUnitsOnlyAndSkipsWalls) {
  Infantry& mine = place<Infantry>("KRIFLE", &me, 1, 1);
  Vehicle& theirs = place<Vehicle>("KTANK", &enemy, 2, 2);
  Building& wall = place<Building>("KWALL", &me, 5, 5);
  EXPECT_TRUE(selection.addToSelection({&mine, &theirs, &wall}));
  EXPECT_EQ(selection.getSelectedUnits(), (std::vector<GameObject*>{&mine, &theirs}));
  // Both units are selected, but only the local player's own one is announced.
  EXPECT_EQ(selectedEvents, (std::vector<std::int32_t>{mine.id}));
  EXPECT_FALSE(selection.addToSelection(mine)) << "already selected: nothing new, no event";
  EXPECT_EQ(selectedEvents.size(), 1u);

  selection.setHover(wall, true);
  EXPECT_EQ(selection.getSelectionModel(wall), nullptr) << "walls cannot even be hovered";
  selection.setHover(theirs, true);
  // The level is a set of bits: hovering adds its bit and keeps the selected one.
  EXPECT_EQ(selection.getSelectionModel(theirs)->level, kSelectionHover | kSelectionSelected);

  mine.isSpawned = false;  // in a transport: still selected, not listed
  EXPECT_TRUE(selection.isSelected(mine));
  EXPECT_EQ(selection.getSelectedUnits(), (std::vector<GameObject*>{&theirs}));
  selection.deselectAll();
  // deselectAll() clears the selected bit only, so the hover set earlier survives on the same
  // model.
  EXPECT_FALSE(selection.getSelectionModel(theirs)->isSelected());
  EXPECT_TRUE(selection.getSelectionModel(theirs)->isHovered());
}

TEST_F(SelectionTest, AUnitBelongsToOneControlGroup) {
  Infantry& a = place<Infantry>("KRIFLE", &me, 1, 1);
  Infantry& b = place<Infantry>("KRIFLE", &me, 1, 2);
  Infantry& c = place<Infantry>("KRIFLE", &me, 1, 3);
  selection.addToSelection({&a, &b});
  selection.createGroup(1);
  // Group 1 took the current selection, a and b. Putting b into group 2 also takes it out of group
  // 1, which leaves a there alone.
  selection.addUnitsToGroup(2, {&b, &c}, false);
  EXPECT_EQ(selection.getGroupUnits(1), (std::vector<GameObject*>{&a}));
  EXPECT_EQ(selection.getGroupUnits(2), (std::vector<GameObject*>{&b, &c}));
  EXPECT_EQ(selection.getGroupOf(b), 2);

  // selectGroup() replaces the selection, so a drops out; addGroupToSelection() then adds it back
  // from group 1, making three.
  selection.selectGroup(2);
  EXPECT_EQ(selection.getSelectedUnits(), (std::vector<GameObject*>{&b, &c}));
  selection.addGroupToSelection(1);
  EXPECT_EQ(selection.getSelectedUnits().size(), 3u);
  // With true the group's old members are dropped first: group 2 goes from {b, c} to {a}, and
  // group 1 loses its last unit.
  selection.addUnitsToGroup(2, {&a}, true);
  EXPECT_EQ(selection.getGroupUnits(2), (std::vector<GameObject*>{&a}));
  EXPECT_TRUE(selection.getGroupUnits(1).empty());
  // One call takes the unit out of both its group and the selection.
  selection.cleanupUnit(a);
  EXPECT_TRUE(selection.getGroupUnits(2).empty());
  EXPECT_FALSE(selection.isSelected(a));
}

TEST_F(SelectionTest, StateRoundTripAndStrictRestore) {
  Infantry& a = place<Infantry>("KRIFLE", &me, 1, 1);
  Infantry& b = place<Infantry>("KRIFLE", &me, 1, 2);
  Infantry& c = place<Infantry>("KRIFLE", &me, 1, 3);
  // Units go in as c, a and groups as 3, 1, while the expected JSON has a before c and group 1
  // before 3: the saved order does not follow insertion.
  selection.addToSelection({&c, &a});
  selection.addUnitsToGroup(3, {&c, &b}, false);
  selection.addUnitsToGroup(1, {&a}, false);
  const std::string json = selection.captureState().toJson();
  EXPECT_EQ(json, "{\"version\":1,\"selected\":[" + std::to_string(a.id) + "," + std::to_string(c.id) +
                      "],\"groups\":[{\"number\":1,\"units\":[" + std::to_string(a.id) +
                      "]},{\"number\":3,\"units\":[" + std::to_string(b.id) + "," + std::to_string(c.id) + "]}]}");

  auto find = [this](double id) { return findObject(id); };
  // The second selection shares the event bus, so an event sent by its restore would show up in
  // selectedEvents. The two ids counted below come from selecting c and a.
  UnitSelection restored(world.events(), [this] { return &me; });
  restored.restoreState(data::StateValue::parse(json), find);
  EXPECT_EQ(restored.captureState().toJson(), json);
  EXPECT_EQ(restored.getHash(), selection.getHash());
  EXPECT_TRUE(selectedEvents.size() == 2u) << "restoring announces nothing";
  selection.removeFromSelection({&a});
  EXPECT_NE(restored.getHash(), selection.getHash());

  // In turn: a root that is no object, an unknown version, a missing list, an id that find cannot
  // resolve, and a fractional group number.
  const std::pair<std::string, std::string> cases[] = {
      {"7", "Invalid unit selection state"},
      {"{\"version\":2,\"selected\":[],\"groups\":[]}", "Unsupported unit selection state version: 2"},
      {"{\"version\":1,\"groups\":[]}", "Invalid unit selection state"},
      {"{\"version\":1,\"selected\":[4444],\"groups\":[]}", "Cannot restore unit selection: unit 4444 is unresolved"},
      {"{\"version\":1,\"selected\":[],\"groups\":[{\"number\":1.5,\"units\":[]}]}", "Invalid unit selection state"},
  };
  for (const auto& [bad, message] : cases) {
    try {
      restored.restoreState(data::StateValue::parse(bad), find);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), message) << bad;
    }
    // The restored selection still holds the good state, so restoring must be all or nothing: a
    // failure halfway through must not leave part of the new state behind.
    EXPECT_EQ(restored.captureState().toJson(), json) << "a rejected state changes nothing";
  }
}
