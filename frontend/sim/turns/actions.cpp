/*
 * Turns action fields into payload bytes and back, and into log text. The public entry points
 * serialize, unserialize and print live in Action and call the virtual write, read and describe of
 * the concrete type. Each read must take fields in the order its write puts them, since the bytes
 * carry no tags. The action type is not in the payload either, so whoever stores or sends the
 * bytes has to keep it beside them. A read reports only bad values; payload length is checked
 * once, in unserialize.
 */
#include "sim/turns/actions.h"

#include <algorithm>

namespace kestrum::sim::turns {

namespace {

std::string cellText(Cell cell) { return "(" + std::to_string(cell.x) + ", " + std::to_string(cell.y) + ")"; }

void writeCell(PayloadWriter& w, Cell cell) {
  w.u16(cell.x);
  w.u16(cell.y);
}

Cell readCell(PayloadReader& r) {
  Cell cell;
  cell.x = r.u16();
  cell.y = r.u16();
  return cell;
}

}  // namespace

std::string ActionNames::objectTypeName(ObjectType, std::uint32_t typeIndex) const { return std::to_string(typeIndex); }
std::string ActionNames::objectName(std::uint32_t objectId) const { return std::to_string(objectId); }
// to_string promotes the 8-bit number to int, so player 3 prints as "3" and not as a control
// character.
std::string ActionNames::playerName(std::uint8_t playerNumber) const { return std::to_string(playerNumber); }
std::string ActionNames::superWeaponName(std::uint32_t typeIndex) const { return std::to_string(typeIndex); }

Bytes Action::serialize() const {
  PayloadWriter w;
  write(w);
  return w.take();
}

// The verdict is recomputed on each call, so an action can be filled again after a bad payload.
// Fields read before a failure keep their new values; isValid tells whether they count.
void Action::unserialize(std::span<const std::uint8_t> payload) {
  PayloadReader r(payload);
  const bool fits = read(r);
  valid_ = fits && r.complete();
}

std::string Action::print(const ActionNames& names) const { return valid_ ? describe(names) : std::string(); }

// --- DebugCommand ---

void DebugCommandAction::write(PayloadWriter& w) const {
  w.u8(static_cast<std::uint8_t>(command));
  // A unitId set on a global text command is not sent, and the receiver gets 0.
  if (command == DebugCommandType::SetUnitDebugText) w.u32(unitId);
  w.cString(text);
}

bool DebugCommandAction::read(PayloadReader& r) {
  const auto wire = r.u8();
  // The bound is the highest DebugCommandType value, written by hand; a new command needs it
  // raised as well as its own branch in write, read and describe.
  if (r.failed() || wire > 1) return false;
  command = static_cast<DebugCommandType>(wire);
  unitId = command == DebugCommandType::SetUnitDebugText ? r.u32() : 0;
  text = r.cString();
  return true;
}

std::string DebugCommandAction::describe(const ActionNames& names) const {
  if (command == DebugCommandType::SetGlobalDebugText) return "Set global debug text \"" + text + "\"";
  return "Set debug label of " + names.objectName(unitId) + " to \"" + text + "\"";
}

// --- PlaceBuilding ---

void PlaceBuildingAction::write(PayloadWriter& w) const {
  w.u32(buildingTypeIndex);
  writeCell(w, cell);
}

bool PlaceBuildingAction::read(PayloadReader& r) {
  buildingTypeIndex = r.u32();
  cell = readCell(r);
  return true;
}

std::string PlaceBuildingAction::describe(const ActionNames& names) const {
  return "Place building " + names.objectTypeName(ObjectType::Building, buildingTypeIndex) + " at tile " +
         cellText(cell);
}

// --- object id actions ---

std::string SellObjectAction::describe(const ActionNames&) const { return "Sell object " + std::to_string(objectId); }
std::string ToggleRepairAction::describe(const ActionNames&) const {
  return "Toggle repair " + std::to_string(objectId);
}
std::string DetonateIvanBombsAction::describe(const ActionNames&) const {
  return "Detonate Ivan bomb on object " + std::to_string(objectId);
}

// --- SelectUnits ---

void SelectUnitsAction::write(PayloadWriter& w) const {
  // Extra ids are dropped without an error: a selection of 300 is written as 128 ids, 512 bytes.
  const auto count = std::min(unitIds.size(), kMaxUnits);
  for (std::size_t i = 0; i < count; ++i) w.u32(unitIds[i]);
}

bool SelectUnitsAction::read(PayloadReader& r) {
  unitIds.clear();
  if (r.remaining() % 4 != 0) return false;
  // Taken before the loop because remaining() shrinks with each read. An empty payload gives 0 and
  // a valid, empty selection.
  const auto count = r.remaining() / 4;
  for (std::size_t i = 0; i < count; ++i) {
    const auto id = r.u32();
    // Ids past the limit are still read, since unread bytes would make the payload incomplete and
    // the action invalid. From 520 bytes all 130 ids are read and the first 128 kept.
    if (i < kMaxUnits) unitIds.push_back(id);
  }
  return true;
}

std::string SelectUnitsAction::describe(const ActionNames&) const {
  std::string ids;
  for (const auto id : unitIds) {
    if (!ids.empty()) ids += ",";
    ids += std::to_string(id);
  }
  return "Select unit(s) [" + ids + "]";
}

// --- OrderUnits ---

std::uint8_t OrderUnitsAction::fieldCount() const {
  // Tests run from the last wire field back, because a later field forces the earlier ones out
  // too. A cell with only a bridge mode gives 5, with queue 0 and object id 0 as fillers. Without
  // a cell the result is 0, and queue, object and bridge mode are not sent.
  if (!targetCell) return 0;
  if (bridgeMode) return 5;
  if (targetObjectId) return 4;
  if (queue) return 3;
  return 2;
}

void OrderUnitsAction::write(PayloadWriter& w) const {
  const auto n = fieldCount();
  w.u8(static_cast<std::uint8_t>(orderType));
  w.u8(n);
  if (n == 0) return;
  // A nonzero n implies that targetCell is set, and n of 5 that bridgeMode is, so neither
  // dereference meets an empty optional.
  writeCell(w, *targetCell);
  if (n > 2) w.u8(queue ? 1 : 0);
  if (n > 3) w.u32(targetObjectId.value_or(0));
  if (n > 4) w.u8(static_cast<std::uint8_t>(*bridgeMode));
}

bool OrderUnitsAction::read(PayloadReader& r) {
  const auto order = enumFromWire<OrderType>(r.u8(), kOrderTypeNames);
  const auto n = r.u8();
  targetCell.reset();
  queue = false;
  targetObjectId.reset();
  bridgeMode.reset();
  // A count of 1 would be an x without its y. The target fields were cleared above, so a rejected
  // payload leaves no target from an earlier read.
  if (r.failed() || !order || n == 1 || n > 5) return false;
  orderType = *order;
  if (n == 0) return true;
  targetCell = readCell(r);
  // Longer forms than write would choose are accepted: n of 3 with flag 0 is valid, yet
  // serializing the result gives n of 2, so the bytes can differ after a round trip.
  if (n > 2) {
    const auto flag = r.u8();
    if (flag > 1) return false;
    queue = flag == 1;
  }
  if (n > 3) {
    const auto id = r.u32();
    // 0 stands for no object, so an id of 0 set by the issuing code arrives as absent.
    if (id != 0) targetObjectId = id;
  }
  if (n > 4) {
    bridgeMode = enumFromWire<BridgeMode>(r.u8(), kBridgeModeNames);
    if (!bridgeMode) return false;
  }
  return true;
}

std::string OrderUnitsAction::describe(const ActionNames& names) const {
  std::string fields;
  if (targetObjectId) fields = "obj: " + names.objectName(*targetObjectId);
  if (targetCell) {
    if (!fields.empty()) fields += ", ";
    fields += "tile: " + std::to_string(targetCell->x) + "," + std::to_string(targetCell->y);
  }
  std::string out = std::string(enumName(orderType, kOrderTypeNames)) + " order";
  if (!fields.empty()) out += " [" + fields + "]";
  if (queue && targetCell) out += "(queue)";  // the flag travels only with a target
  return out;
}

// --- UpdateQueue ---

void UpdateQueueAction::write(PayloadWriter& w) const {
  // Pause and Resume skip these checks, as they send no quantity. For the rest, the limit makes
  // the later cast to 16 bits lossless.
  if (carriesItem(updateType)) {
    if (!quantity) throw ActionEncodeError("Missing quantity");
    if (*quantity > kMaxQuantity) throw ActionEncodeError("Maximum quantity exceeded");
  }
  w.u8(static_cast<std::uint8_t>(queueType));
  w.u8(static_cast<std::uint8_t>(updateType));
  if (!carriesItem(updateType)) return;
  w.u32(itemTypeIndex);
  w.u8(static_cast<std::uint8_t>(itemObjectType));
  w.u16(static_cast<std::uint16_t>(*quantity));
}

bool UpdateQueueAction::read(PayloadReader& r) {
  const auto queue = enumFromWire<QueueType>(r.u8(), kQueueTypeNames);
  const auto update = enumFromWire<QueueUpdateType>(r.u8(), kQueueUpdateTypeNames);
  if (r.failed() || !queue || !update) return false;
  queueType = *queue;
  updateType = *update;
  itemTypeIndex = 0;
  itemObjectType = ObjectType::None;
  quantity.reset();
  if (!carriesItem(updateType)) return true;
  itemTypeIndex = r.u32();
  const auto objectType = enumFromWire<ObjectType>(r.u8(), kObjectTypeNames);
  quantity = r.u16();
  if (!objectType) return false;
  itemObjectType = *objectType;
  return true;
}

std::string UpdateQueueAction::describe(const ActionNames& names) const {
  const std::string queueName(enumName(queueType, kQueueTypeNames));
  // A lambda, so that names are looked up only for updates that carry an item; a missing quantity
  // prints as 0 here, while write throws.
  const auto item = [&] {
    return names.objectTypeName(itemObjectType, itemTypeIndex) + " x " + std::to_string(quantity.value_or(0));
  };
  switch (updateType) {
    case QueueUpdateType::Add:
    case QueueUpdateType::AddNext:
      return "Add to queue " + item();
    case QueueUpdateType::Cancel:
      return "Cancel " + item();
    case QueueUpdateType::Pause:
      return "Put queue " + queueName + " on hold.";
    case QueueUpdateType::Resume:
      return "Resume queue " + queueName;
  }
  // Reached only when updateType holds a value outside its enumerators.
  return {};
}

// --- ToggleAlliance ---

void ToggleAllianceAction::write(PayloadWriter& w) const {
  w.u8(otherPlayer);
  w.u8(on ? 1 : 0);
}

bool ToggleAllianceAction::read(PayloadReader& r) {
  otherPlayer = r.u8();
  const auto flag = r.u8();
  on = flag == 1;
  return flag <= 1;
}

std::string ToggleAllianceAction::describe(const ActionNames& names) const {
  return std::string("Toggle alliance ") + (on ? "on" : "off") + " with " + names.playerName(otherPlayer);
}

// --- ActivateSuperWeapon ---

void ActivateSuperWeaponAction::write(PayloadWriter& w) const {
  if (superWeaponTypeIndex > kMaxIndex) throw ActionEncodeError("Superweapon index out of range");
  // 255 is the marker for the long form, so index 255 itself needs it. 254 is written as one byte,
  // 254; 300 becomes 255 followed by 44 and 1.
  if (superWeaponTypeIndex > 254) {
    w.u8(255);
    w.u16(static_cast<std::uint16_t>(superWeaponTypeIndex));
  } else {
    w.u8(static_cast<std::uint8_t>(superWeaponTypeIndex));
  }
  // Counts 16-bit coordinates, not cells: 2 for one cell, 4 for two.
  w.u8(secondCell ? 4 : 2);
  writeCell(w, cell);
  if (secondCell) writeCell(w, *secondCell);
}

bool ActivateSuperWeaponAction::read(PayloadReader& r) {
  const auto first = r.u8();
  superWeaponTypeIndex = first == 255 ? r.u16() : first;
  const auto fields = r.u8();
  cell = readCell(r);
  secondCell.reset();
  if (fields == 4) secondCell = readCell(r);
  // Any other count makes the action invalid, though the first cell has been read by then.
  return fields == 2 || fields == 4;
}

std::string ActivateSuperWeaponAction::describe(const ActionNames& names) const {
  return "Activate SuperW " + names.superWeaponName(superWeaponTypeIndex) + " at tile " + cellText(cell);
}

// --- PingLocation, DeactivateSuperWeapon ---

void PingLocationAction::write(PayloadWriter& w) const { writeCell(w, cell); }

bool PingLocationAction::read(PayloadReader& r) {
  cell = readCell(r);
  return true;
}

std::string PingLocationAction::describe(const ActionNames&) const { return "Ping location at tile " + cellText(cell); }

std::string DeactivateSuperWeaponAction::describe(const ActionNames&) const {
  return "Deactivate SuperW " + std::to_string(superWeaponTypeIndex);
}

}  // namespace kestrum::sim::turns
