#pragma once
// Actions: every command a player gives the world, as a type and a compact
// binary payload.
//
// Model
// - An action is created empty by the factory (action_factory.h), filled either
//   by the issuing code (its public fields) or by `unserialize` from payload
//   bytes, and carries the number of its player in the match's player list
//   (`player`), which the turn manager sets; the player never travels in the
//   payload.
// - `serialize` writes the fields exactly as the wire tables of each class say
//   (integers little-endian). It throws ActionEncodeError only for values the
//   issuing code should never produce (a quantity above 65535, a missing
//   quantity, a superweapon index above 65535).
// - `unserialize` never throws: payloads come from peers and files. A payload
//   whose length or field values do not fit the type leaves the action
//   invalid; an invalid action does nothing and prints nothing. Checks that
//   need the world (an object id that no longer exists, a cell outside the
//   map) are made when the action is processed against the game, with the same
//   outcome.
// - `print` gives the one-line text of the action log ("" for an invalid
//   action); names of types, objects and players come from ActionNames.
// - Processing against the game lives beside these classes (one function per
//   type), so the wire format stays independent of the world.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/turns/action_types.h"
#include "sim/turns/payload_io.h"

namespace kestrum::sim::turns {

// A field the writer cannot express ("Maximum quantity exceeded", ...).
class ActionEncodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The names print() shows. The defaults show the numbers themselves; the game
// answers from its rules and world.
class ActionNames {
 public:
  virtual ~ActionNames() = default;
  virtual std::string objectTypeName(ObjectType type, std::uint32_t typeIndex) const;
  virtual std::string objectName(std::uint32_t objectId) const;
  virtual std::string playerName(std::uint8_t playerNumber) const;
  virtual std::string superWeaponName(std::uint32_t typeIndex) const;
};

struct Cell {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  bool operator==(const Cell&) const = default;
};

class Action {
 public:
  virtual ~Action() = default;

  ActionType actionType() const { return type_; }
  std::string_view typeName() const { return enumName(type_, kActionTypeNames); }

  Bytes serialize() const;
  void unserialize(std::span<const std::uint8_t> payload);
  bool isValid() const { return valid_; }
  std::string print(const ActionNames& names) const;

  std::optional<std::uint8_t> player;

 protected:
  explicit Action(ActionType type) : type_(type) {}
  virtual void write(PayloadWriter&) const {}
  // Reads the fields; false when they do not fit the type. The payload must
  // also be used up exactly.
  virtual bool read(PayloadReader&) { return true; }
  virtual std::string describe(const ActionNames& names) const = 0;

 private:
  ActionType type_;
  bool valid_ = true;
};

class NoAction final : public Action {
 public:
  NoAction() : Action(ActionType::NoAction) {}

 protected:
  std::string describe(const ActionNames&) const override { return "No action"; }
};

// The local player's name (none during playback) travels with the actions
// whose processing skips the local player's own name.
class DropPlayerAction final : public Action {
 public:
  explicit DropPlayerAction(std::optional<std::string> localPlayerName = {})
      : Action(ActionType::DropPlayer), localPlayerName(std::move(localPlayerName)) {}
  std::optional<std::string> localPlayerName;

 protected:
  std::string describe(const ActionNames&) const override { return "Drop player"; }
};

class ObserveGameAction final : public Action {
 public:
  ObserveGameAction() : Action(ActionType::ObserveGame) {}

 protected:
  std::string describe(const ActionNames&) const override { return "Observe game"; }
};

class ResignGameAction final : public Action {
 public:
  explicit ResignGameAction(std::optional<std::string> localPlayerName = {})
      : Action(ActionType::ResignGame), localPlayerName(std::move(localPlayerName)) {}
  std::optional<std::string> localPlayerName;

 protected:
  std::string describe(const ActionNames&) const override { return "Resign game"; }
};

// u8 command; 0 SetGlobalDebugText: C string text; 1 SetUnitDebugText: u32
// unit id, C string label (an empty label clears it).
enum class DebugCommandType : std::uint8_t { SetGlobalDebugText = 0, SetUnitDebugText = 1 };

class DebugCommandAction final : public Action {
 public:
  DebugCommandAction() : Action(ActionType::DebugCommand) {}
  DebugCommandType command = DebugCommandType::SetGlobalDebugText;
  std::uint32_t unitId = 0;
  std::string text;

 protected:
  void write(PayloadWriter& w) const override;
  bool read(PayloadReader& r) override;
  std::string describe(const ActionNames& names) const override;
};

// u32 building type index, u16 cell x, u16 cell y.
class PlaceBuildingAction final : public Action {
 public:
  PlaceBuildingAction() : Action(ActionType::PlaceBuilding) {}
  std::uint32_t buildingTypeIndex = 0;
  Cell cell;

 protected:
  void write(PayloadWriter& w) const override;
  bool read(PayloadReader& r) override;
  std::string describe(const ActionNames& names) const override;
};

// u32 object id (SellObject, ToggleRepair, DetonateIvanBombs).
class ObjectIdAction : public Action {
 public:
  std::uint32_t objectId = 0;

 protected:
  explicit ObjectIdAction(ActionType type) : Action(type) {}
  void write(PayloadWriter& w) const override { w.u32(objectId); }
  bool read(PayloadReader& r) override {
    objectId = r.u32();
    return true;
  }
};

class SellObjectAction final : public ObjectIdAction {
 public:
  SellObjectAction() : ObjectIdAction(ActionType::SellObject) {}

 protected:
  std::string describe(const ActionNames&) const override;
};

class ToggleRepairAction final : public ObjectIdAction {
 public:
  ToggleRepairAction() : ObjectIdAction(ActionType::ToggleRepair) {}

 protected:
  std::string describe(const ActionNames&) const override;
};

class DetonateIvanBombsAction final : public ObjectIdAction {
 public:
  DetonateIvanBombsAction() : ObjectIdAction(ActionType::DetonateIvanBombs) {}

 protected:
  std::string describe(const ActionNames&) const override;
};

// n x u32 object id, n = payload length / 4. At most 128 ids are kept: the
// writer writes the first 128 and the reader reads the first 128.
class SelectUnitsAction final : public Action {
 public:
  static constexpr std::size_t kMaxUnits = 128;
  SelectUnitsAction() : Action(ActionType::SelectUnits) {}
  std::vector<std::uint32_t> unitIds;

 protected:
  void write(PayloadWriter& w) const override;
  bool read(PayloadReader& r) override;
  std::string describe(const ActionNames&) const override;
};

// u8 order type; u8 field count n (0, 2, 3, 4 or 5); n > 0: u16 x, u16 y;
// n > 2: u8 queue flag; n > 3: u32 target object id (0 = none); n > 4: u8
// bridge mode. The writer uses the smallest n that carries the set fields.
class OrderUnitsAction final : public Action {
 public:
  OrderUnitsAction() : Action(ActionType::OrderUnits) {}
  OrderType orderType = OrderType::Move;
  std::optional<Cell> targetCell;
  bool queue = false;
  std::optional<std::uint32_t> targetObjectId;  // the object, or the bridge under the cell
  std::optional<BridgeMode> bridgeMode;         // only when the target carries an explicit mode

  // The field count the writer chooses.
  std::uint8_t fieldCount() const;

 protected:
  void write(PayloadWriter& w) const override;
  bool read(PayloadReader& r) override;
  std::string describe(const ActionNames& names) const override;
};

// u8 queue type, u8 update type; for Add, Cancel and AddNext also u32 item
// type index, u8 item object type, u16 quantity.
class UpdateQueueAction final : public Action {
 public:
  static constexpr std::uint32_t kMaxQuantity = 65535;
  UpdateQueueAction() : Action(ActionType::UpdateQueue) {}
  QueueType queueType = QueueType::Structures;
  QueueUpdateType updateType = QueueUpdateType::Add;
  std::uint32_t itemTypeIndex = 0;
  ObjectType itemObjectType = ObjectType::None;
  std::optional<std::uint32_t> quantity;

  static bool carriesItem(QueueUpdateType type) {
    return type == QueueUpdateType::Add || type == QueueUpdateType::Cancel || type == QueueUpdateType::AddNext;
  }

 protected:
  void write(PayloadWriter& w) const override;
  bool read(PayloadReader& r) override;
  std::string describe(const ActionNames& names) const override;
};

// u8 other player's number, u8 on (1) or off (0).
class ToggleAllianceAction final : public Action {
 public:
  ToggleAllianceAction() : Action(ActionType::ToggleAlliance) {}
  std::uint8_t otherPlayer = 0;
  bool on = false;

 protected:
  void write(PayloadWriter& w) const override;
  bool read(PayloadReader& r) override;
  std::string describe(const ActionNames& names) const override;
};

// u8 superweapon type index, or 255 and a u16 index for indexes above 254;
// u8 cell-field count (2 or 4); u16 x, u16 y; when 4 also u16 x2, u16 y2.
class ActivateSuperWeaponAction final : public Action {
 public:
  static constexpr std::uint32_t kMaxIndex = 65535;
  ActivateSuperWeaponAction() : Action(ActionType::ActivateSuperWeapon) {}
  std::uint32_t superWeaponTypeIndex = 0;
  Cell cell;
  std::optional<Cell> secondCell;

 protected:
  void write(PayloadWriter& w) const override;
  bool read(PayloadReader& r) override;
  std::string describe(const ActionNames& names) const override;
};

// u16 cell x, u16 cell y.
class PingLocationAction final : public Action {
 public:
  PingLocationAction() : Action(ActionType::PingLocation) {}
  Cell cell;

 protected:
  void write(PayloadWriter& w) const override;
  bool read(PayloadReader& r) override;
  std::string describe(const ActionNames&) const override;
};

// u32 superweapon type index.
class DeactivateSuperWeaponAction final : public Action {
 public:
  DeactivateSuperWeaponAction() : Action(ActionType::DeactivateSuperWeapon) {}
  std::uint32_t superWeaponTypeIndex = 0;

 protected:
  void write(PayloadWriter& w) const override { w.u32(superWeaponTypeIndex); }
  bool read(PayloadReader& r) override {
    superWeaponTypeIndex = r.u32();
    return true;
  }
  std::string describe(const ActionNames&) const override;
};

}  // namespace kestrum::sim::turns
