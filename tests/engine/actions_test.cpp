/*
 * Checks the byte layout, printed text and failure behaviour of player actions, then of the
 * batches that carry them. Actions are filled in and serialized, and the bytes go back through
 * decode so that both directions are held to the same literal payloads, in which numbers wider
 * than a byte are little-endian. Writers fail by throwing ActionEncodeError. Readers report bad
 * bytes through a null action, an empty batch result or an action whose isValid is false.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/turns/action_batch.h"
#include "sim/turns/action_factory.h"
#include "sim/turns/action_logger.h"
#include "sim/turns/actions.h"

using namespace kestrum::sim::turns;

namespace {

// Names as the game would give them, so print texts show where each comes from.
class TestNames : public ActionNames {
 public:
  std::string objectTypeName(ObjectType type, std::uint32_t index) const override {
    return std::string(enumName(type, kObjectTypeNames)) + "#" + std::to_string(index);
  }
  std::string objectName(std::uint32_t id) const override { return "obj" + std::to_string(id); }
  std::string playerName(std::uint8_t number) const override { return "P" + std::to_string(number); }
  std::string superWeaponName(std::uint32_t index) const override { return "SW" + std::to_string(index); }
};

// Built on first use and then shared by the tests. The name "Me" is what the factory test expects
// to find in localPlayerName.
const ActionFactory& factory() {
  static const ActionFactory f = makeActionFactory("Me");
  return f;
}

// Creates an action as its concrete type so that a case can set its fields. The cast is unchecked:
// T must be the class registered for the given type, or later field writes are undefined
// behaviour. Ownership moves to the returned pointer.
template <typename T>
std::unique_ptr<T> make(ActionType type) {
  auto action = factory().create(type);
  return std::unique_ptr<T>(static_cast<T*>(action.release()));
}

// Sends an action through its wire form. The type travels beside the payload, not inside it, so
// decode needs both. The result is a new object that holds only what the bytes preserved.
std::unique_ptr<Action> readBack(const Action& action) {
  return factory().decode(static_cast<std::uint8_t>(action.actionType()), action.serialize());
}

struct WireCase {
  std::string label;
  std::function<std::unique_ptr<Action>()> build;
  Bytes payload;
  std::string printed;
};

// The expected bytes are literals, so a matching change to both writer and reader, which would
// still round-trip, fails here.
std::vector<WireCase> wireCases() {
  std::vector<WireCase> cases;
  cases.push_back({"NoAction", [] { return factory().create(ActionType::NoAction); }, {}, "No action"});
  cases.push_back({"DropPlayer", [] { return factory().create(ActionType::DropPlayer); }, {}, "Drop player"});
  cases.push_back({"ObserveGame", [] { return factory().create(ActionType::ObserveGame); }, {}, "Observe game"});
  cases.push_back({"ResignGame", [] { return factory().create(ActionType::ResignGame); }, {}, "Resign game"});
  // The payload is the command byte, then the text closed by a 0. The last letter is C3 A9 in
  // memory and E9 on the wire, and reading must widen it again for the printed text to match.
  cases.push_back({"DebugCommand global",
                   [] {
                     auto a = make<DebugCommandAction>(ActionType::DebugCommand);
                     a->text = "hi\xC3\xA9";  // é is one byte on the wire
                     return a;
                   },
                   {0, 'h', 'i', 0xE9, 0},
                   "Set global debug text \"hi\xC3\xA9\""});
  // This command puts a unit id before the text. 0x01020304 is written low byte first as 4, 3, 2,
  // 1 and prints as 16909060. Empty text still costs its closing 0.
  cases.push_back({"DebugCommand unit label",
                   [] {
                     auto a = make<DebugCommandAction>(ActionType::DebugCommand);
                     a->command = DebugCommandType::SetUnitDebugText;
                     a->unitId = 0x01020304;
                     a->text = "";
                     return a;
                   },
                   {1, 4, 3, 2, 1, 0},
                   "Set debug label of obj16909060 to \"\""});
  // A four-byte type index, then x and y in two bytes each. 300 is 44 + 1 * 256, hence 0x2C, 1.
  cases.push_back({"PlaceBuilding",
                   [] {
                     auto a = make<PlaceBuildingAction>(ActionType::PlaceBuilding);
                     a->buildingTypeIndex = 7;
                     a->cell = {300, 2};
                     return a;
                   },
                   {7, 0, 0, 0, 0x2C, 1, 2, 0},
                   "Place building Building#7 at tile (300, 2)"});
  cases.push_back({"SellObject",
                   [] {
                     auto a = make<SellObjectAction>(ActionType::SellObject);
                     a->objectId = 513;
                     return a;
                   },
                   {1, 2, 0, 0},
                   "Sell object 513"});
  cases.push_back({"ToggleRepair",
                   [] {
                     auto a = make<ToggleRepairAction>(ActionType::ToggleRepair);
                     a->objectId = 9;
                     return a;
                   },
                   {9, 0, 0, 0},
                   "Toggle repair 9"});
  cases.push_back({"SelectUnits",
                   [] {
                     auto a = make<SelectUnitsAction>(ActionType::SelectUnits);
                     a->unitIds = {1, 256};
                     return a;
                   },
                   {1, 0, 0, 0, 0, 1, 0, 0},
                   "Select unit(s) [1,256]"});
  // Adding and cancelling carry the item after the two leading bytes: type index in four bytes,
  // object type in one and quantity in two. 65535 is the largest quantity that fits.
  cases.push_back({"UpdateQueue add",
                   [] {
                     auto a = make<UpdateQueueAction>(ActionType::UpdateQueue);
                     a->queueType = QueueType::Infantry;
                     a->updateType = QueueUpdateType::Add;
                     a->itemTypeIndex = 3;
                     a->itemObjectType = ObjectType::Infantry;
                     a->quantity = 65535;
                     return a;
                   },
                   {2, 0, 3, 0, 0, 0, 3, 0xFF, 0xFF},
                   "Add to queue Infantry#3 x 65535"});
  cases.push_back({"UpdateQueue cancel",
                   [] {
                     auto a = make<UpdateQueueAction>(ActionType::UpdateQueue);
                     a->queueType = QueueType::Vehicles;
                     a->updateType = QueueUpdateType::Cancel;
                     a->itemTypeIndex = 1;
                     a->itemObjectType = ObjectType::Vehicle;
                     a->quantity = 2;
                     return a;
                   },
                   {3, 1, 1, 0, 0, 0, 7, 2, 0},
                   "Cancel Vehicle#1 x 2"});
  // Pausing and resuming concern the queue as a whole, so the payload ends after queue type and
  // update type, and the item fields are not written.
  cases.push_back({"UpdateQueue pause",
                   [] {
                     auto a = make<UpdateQueueAction>(ActionType::UpdateQueue);
                     a->queueType = QueueType::Structures;
                     a->updateType = QueueUpdateType::Pause;
                     return a;
                   },
                   {0, 2},
                   "Put queue Structures on hold."});
  cases.push_back({"UpdateQueue resume",
                   [] {
                     auto a = make<UpdateQueueAction>(ActionType::UpdateQueue);
                     a->queueType = QueueType::Ships;
                     a->updateType = QueueUpdateType::Resume;
                     return a;
                   },
                   {5, 3},
                   "Resume queue Ships"});
  cases.push_back({"ToggleAlliance",
                   [] {
                     auto a = make<ToggleAllianceAction>(ActionType::ToggleAlliance);
                     a->otherPlayer = 3;
                     a->on = true;
                     return a;
                   },
                   {3, 1},
                   "Toggle alliance on with P3"});
  // 254 is the last index that fits in the first byte, since 255 announces the longer form. The 2
  // that follows counts coordinates, not cells: one cell is 2, two cells are 4.
  cases.push_back({"ActivateSuperWeapon small index, one cell",
                   [] {
                     auto a = make<ActivateSuperWeaponAction>(ActionType::ActivateSuperWeapon);
                     a->superWeaponTypeIndex = 254;
                     a->cell = {10, 20};
                     return a;
                   },
                   {254, 2, 10, 0, 20, 0},
                   "Activate SuperW SW254 at tile (10, 20)"});
  // After 255 the index follows in two bytes: 0x2C + 1 * 256 = 300. The second cell shows only in
  // the bytes, as the text names just the first.
  cases.push_back({"ActivateSuperWeapon index 300, two cells",
                   [] {
                     auto a = make<ActivateSuperWeaponAction>(ActionType::ActivateSuperWeapon);
                     a->superWeaponTypeIndex = 300;
                     a->cell = {1, 2};
                     a->secondCell = Cell{3, 4};
                     return a;
                   },
                   {255, 0x2C, 0x01, 4, 1, 0, 2, 0, 3, 0, 4, 0},
                   "Activate SuperW SW300 at tile (1, 2)"});
  cases.push_back({"PingLocation",
                   [] {
                     auto a = make<PingLocationAction>(ActionType::PingLocation);
                     a->cell = {5, 6};
                     return a;
                   },
                   {5, 0, 6, 0},
                   "Ping location at tile (5, 6)"});
  cases.push_back({"DetonateIvanBombs",
                   [] {
                     auto a = make<DetonateIvanBombsAction>(ActionType::DetonateIvanBombs);
                     a->objectId = 77;
                     return a;
                   },
                   {77, 0, 0, 0},
                   "Detonate Ivan bomb on object 77"});
  // Unlike activation, this index has a fixed four-byte field, so 70000 fits: 0x70 + 0x11 * 256 +
  // 1 * 65536.
  cases.push_back({"DeactivateSuperWeapon",
                   [] {
                     auto a = make<DeactivateSuperWeaponAction>(ActionType::DeactivateSuperWeapon);
                     a->superWeaponTypeIndex = 70000;
                     return a;
                   },
                   {0x70, 0x11, 1, 0},
                   "Deactivate SuperW 70000"});
  return cases;
}

}  // namespace

// The built action is checked first and its decoded copy second, which tells a writer failure from
// a reader failure. Serializing the copy also covers fields the text leaves out, such as the
// second super weapon cell.
TEST(Actions, EveryTypeWritesItsTableBytesAndReadsThemBack) {
  const TestNames names;
  for (const auto& c : wireCases()) {
    SCOPED_TRACE(c.label);
    const auto action = c.build();
    EXPECT_EQ(action->serialize(), c.payload);
    EXPECT_EQ(action->print(names), c.printed);
    const auto back = readBack(*action);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isValid());
    EXPECT_EQ(back->serialize(), c.payload);
    EXPECT_EQ(back->print(names), c.printed);
  }
}

// Types 0 to 15 must be registered, each action reporting the requested type and the matching
// entry of kActionTypeNames. An unknown type makes create throw but makes decode return null.
TEST(Actions, FactoryKnowsAllSixteenTypesAndNamesTheMissingOne) {
  for (std::uint8_t type = 0; type < 16; ++type) {
    const auto action = factory().create(type);
    EXPECT_EQ(static_cast<std::uint8_t>(action->actionType()), type);
    EXPECT_EQ(action->typeName(), kActionTypeNames[type]);
  }
  try {
    factory().create(16);
    FAIL() << "created type 16";
  } catch (const ActionFactoryError& e) {
    EXPECT_STREQ(e.what(), "No factory registered for action type 16");
  }
  EXPECT_EQ(factory().decode(200, Bytes{}), nullptr);
  const auto resign = factory().create(ActionType::ResignGame);
  EXPECT_EQ(static_cast<const ResignGameAction&>(*resign).localPlayerName, "Me");
  // A factory made without a name leaves localPlayerName unset on its actions.
  const auto playback = makeActionFactory();
  EXPECT_FALSE(static_cast<const DropPlayerAction&>(*playback.create(ActionType::DropPlayer)).localPlayerName);
}

// The payload is the order type, a count n and the first n fields in fixed order: x, y, queue
// flag, object id, bridge mode. With a target cell, n reaches the last field that is set and unset
// ones before it are filled with 0, so a bridge mode without an object gives n = 5 and object id
// 0. Without a target n is 0, and the queue flag drops out of bytes and text.
TEST(Actions, OrderUnitsFieldCountFollowsTheFieldsThatAreSet) {
  struct Case {
    std::string label;
    std::function<void(OrderUnitsAction&)> set;
    Bytes payload;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {"n=0 no target", [](OrderUnitsAction& a) { a.orderType = OrderType::Stop; }, {11, 0}, "Stop order"},
      {"n=0 queue flag needs a target",
       [](OrderUnitsAction& a) {
         a.orderType = OrderType::Deploy;
         a.queue = true;
       },
       {9, 0},
       "Deploy order"},
      {"n=2 cell",
       [](OrderUnitsAction& a) {
         a.targetCell = Cell{4, 5};
       },
       {0, 2, 4, 0, 5, 0},
       "Move order [tile: 4,5]"},
      {"n=3 queued cell",
       [](OrderUnitsAction& a) {
         a.targetCell = Cell{4, 5};
         a.queue = true;
       },
       {0, 3, 4, 0, 5, 0, 1},
       "Move order [tile: 4,5](queue)"},
      {"n=4 object",
       [](OrderUnitsAction& a) {
         a.orderType = OrderType::Attack;
         a.targetCell = Cell{4, 5};
         a.targetObjectId = 258;
       },
       {2, 4, 4, 0, 5, 0, 0, 2, 1, 0, 0},
       "Attack order [obj: obj258, tile: 4,5]"},
      {"n=5 bridge mode without object",
       [](OrderUnitsAction& a) {
         a.targetCell = Cell{4, 5};
         a.bridgeMode = BridgeMode::Ground;
       },
       {0, 5, 4, 0, 5, 0, 0, 0, 0, 0, 0, 1},
       "Move order [tile: 4,5]"},
      {"n=5 everything (12 bytes)",
       [](OrderUnitsAction& a) {
         a.orderType = OrderType::ForceMove;
         a.targetCell = Cell{4, 5};
         a.queue = true;
         a.targetObjectId = 1;
         a.bridgeMode = BridgeMode::Bridge;
       },
       {1, 5, 4, 0, 5, 0, 1, 1, 0, 0, 0, 2},
       "ForceMove order [obj: obj1, tile: 4,5](queue)"},
  };
  const TestNames names;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    OrderUnitsAction action;
    c.set(action);
    EXPECT_EQ(action.serialize(), c.payload);
    EXPECT_EQ(action.print(names), c.printed);
    const auto back = readBack(action);
    EXPECT_TRUE(back->isValid());
    EXPECT_EQ(back->serialize(), c.payload);
  }
}

// A known type with a bad payload still yields an action, but an invalid one. Payloads must match
// exactly: SellObject takes 4 bytes, so 5 are refused even though the first 4 form an id. Enum
// values, flags and counts out of range are refused as well.
TEST(Actions, PayloadsThatDoNotFitTheirTypeAreInvalidAndPrintNothing) {
  struct Case {
    ActionType type;
    Bytes payload;
  };
  const std::vector<Case> cases = {
      {ActionType::DropPlayer, {0}},
      {ActionType::DebugCommand, {2, 0}},                  // unknown command
      {ActionType::DebugCommand, {0, 'a'}},                // C string without its 0
      {ActionType::PlaceBuilding, {1, 0, 0, 0, 1, 0, 1}},  // 7 bytes
      {ActionType::SellObject, {1, 0, 0, 0, 0}},           // trailing byte
      {ActionType::SelectUnits, {1, 0, 0}},                // not whole ids
      {ActionType::OrderUnits, {20, 0}},                   // order type 20
      {ActionType::OrderUnits, {0, 1, 0}},                 // n = 1
      {ActionType::OrderUnits, {0, 6, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {ActionType::OrderUnits, {0, 4, 1, 0, 1, 0, 0, 5}},              // n = 4 cut short
      {ActionType::OrderUnits, {0, 3, 1, 0, 1, 0, 2}},                 // queue flag 2
      {ActionType::OrderUnits, {0, 5, 1, 0, 1, 0, 0, 0, 0, 0, 0, 3}},  // bridge mode 3
      {ActionType::OrderUnits, {0, 0, 9}},                             // n = 0 with fields
      {ActionType::UpdateQueue, {6, 0, 0, 0, 0, 0, 0, 1, 0}},          // queue type 6
      {ActionType::UpdateQueue, {0, 5}},                               // update type 5
      {ActionType::UpdateQueue, {0, 0}},                               // Add without item
      {ActionType::UpdateQueue, {0, 0, 1, 0, 0, 0, 12, 1, 0}},         // object type 12
      {ActionType::UpdateQueue, {0, 2, 1}},                            // Pause with extra byte
      {ActionType::ToggleAlliance, {1, 2}},
      {ActionType::ActivateSuperWeapon, {1, 3, 0, 0, 0, 0}},       // cell-field count 3
      {ActionType::ActivateSuperWeapon, {255, 1, 2, 0, 0, 0, 0}},  // 255 without its u16
      {ActionType::ActivateSuperWeapon, {1, 4, 0, 0, 0, 0}},       // second cell missing
      {ActionType::PingLocation, {}},
      {ActionType::DeactivateSuperWeapon, {1}},
  };
  const TestNames names;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(enumName(c.type, kActionTypeNames)) + " " + std::to_string(c.payload.size()));
    const auto action = factory().decode(static_cast<std::uint8_t>(c.type), c.payload);
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->isValid());
    EXPECT_EQ(action->print(names), "");
  }
}

// The limit holds in both directions and is not an error. Writing 200 ids gives 128 * 4 = 512
// bytes, and reading an 800-byte payload keeps the first 128 ids and stays valid.
TEST(Actions, SelectUnitsKeepsTheFirst128Ids) {
  SelectUnitsAction select;
  for (std::uint32_t id = 1; id <= 200; ++id) select.unitIds.push_back(id);
  EXPECT_EQ(select.serialize().size(), 128u * 4);

  // The payload is written directly because SelectUnitsAction would already cut the list, and the
  // reader's own limit would not be reached.
  PayloadWriter w;
  for (std::uint32_t id = 1; id <= 200; ++id) w.u32(id);
  const auto read = factory().decode(static_cast<std::uint8_t>(ActionType::SelectUnits), w.bytes());
  ASSERT_TRUE(read->isValid());
  const auto& ids = static_cast<const SelectUnitsAction&>(*read).unitIds;
  ASSERT_EQ(ids.size(), 128u);
  EXPECT_EQ(ids.front(), 1u);
  EXPECT_EQ(ids.back(), 128u);
}

// A value too large for its field must throw and not be cut down, since the receiver would take
// the result for a real value: 65536 in two bytes becomes 0.
TEST(Actions, WriterRefusesValuesTheWireCannotCarry) {
  UpdateQueueAction queue;
  queue.updateType = QueueUpdateType::AddNext;
  // AddNext needs a quantity and none is set. The inner catch checks the message and rethrows, so
  // EXPECT_THROW can still check the type.
  EXPECT_THROW(
      {
        try {
          queue.serialize();
        } catch (const ActionEncodeError& e) {
          EXPECT_STREQ(e.what(), "Missing quantity");
          throw;
        }
      },
      ActionEncodeError);
  queue.quantity = 65536;
  try {
    queue.serialize();
    FAIL();
  } catch (const ActionEncodeError& e) {
    EXPECT_STREQ(e.what(), "Maximum quantity exceeded");
  }
  // The oversized quantity is still set, but it is checked only when it is to be written, so this
  // succeeds.
  queue.updateType = QueueUpdateType::Pause;  // carries no quantity
  EXPECT_EQ(queue.serialize(), (Bytes{0, 2}));

  ActivateSuperWeaponAction sw;
  sw.superWeaponTypeIndex = 65536;
  EXPECT_THROW(sw.serialize(), ActionEncodeError);
}

// Three actions go in and one line comes out. NoAction is left out although it is valid and has a
// text, and the one-byte sale is left out because it needs four bytes.
TEST(Actions, LoggerWritesPlayerTickAndTextAndSkipsFillersAndInvalidActions) {
  std::vector<std::string> lines;
  const ActionLogger logger([&](std::string_view line) { lines.emplace_back(line); });
  const TestNames names;
  SellObjectAction sell;
  sell.objectId = 4;
  logger.log(12, "Alice", sell, names);
  logger.log(13, "Alice", NoAction(), names);
  const auto broken = factory().decode(static_cast<std::uint8_t>(ActionType::SellObject), Bytes{1});
  logger.log(14, "Alice", *broken, names);
  EXPECT_EQ(lines, (std::vector<std::string>{"(Alice)@12: Sell object 4"}));
}

// A batch is a count byte, then type, two-byte payload length and payload for each action in
// order. Below, 2 is the count, 0, 0, 0 the empty NoAction and 6, 4, 0 the head of the sale.
// Reading returns raw types and payloads without decoding them.
TEST(ActionBatch, RoundTripsAndHoldsTheSizeLimit) {
  SellObjectAction sell;
  sell.objectId = 5;
  NoAction idle;
  const std::vector<const Action*> actions = {&idle, &sell};
  const auto batch = writePlayerActionBatch(std::span<const Action* const>(actions));
  EXPECT_EQ(batch, (Bytes{2, 0, 0, 0, 6, 4, 0, 5, 0, 0, 0}));
  const auto read = readPlayerActionBatch(batch);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (std::vector<RawAction>{{0, {}}, {6, {5, 0, 0, 0}}}));

  // One NoAction is the whole cost of an idle tick.
  const std::vector<const Action*> idleOnly = {&idle};
  EXPECT_EQ(writePlayerActionBatch(std::span<const Action* const>(idleOnly)).size(), 4u);

  // 1 + 3 + 65532 = 65536 bytes is the largest batch; one byte more is refused.
  std::vector<RawAction> largest = {{4, Bytes(65532, 1)}};
  EXPECT_EQ(writePlayerActionBatch(std::span<const RawAction>(largest)).size(), 65536u);
  // Now 65533 payload bytes, 65537 in total. That length would still fit its two bytes, so it is
  // the limit on the whole batch that refuses it.
  largest[0].payload.push_back(1);
  try {
    writePlayerActionBatch(std::span<const RawAction>(largest));
    FAIL();
  } catch (const ActionEncodeError& e) {
    EXPECT_STREQ(e.what(), "Maximum payload data size exceeded");
  }

  // Malformed peer input gives nothing.
  for (const Bytes& bad : {Bytes{}, Bytes{1, 6, 4, 0, 5}, Bytes{0, 9}, Bytes{1, 6, 0xFF, 0xFF}}) {
    // In turn: no count at all, 4 payload bytes announced but 1 present, a stray byte after a
    // count of 0, and 65535 bytes announced with none present. The sizes differ, so the printed
    // size identifies the row.
    EXPECT_FALSE(readPlayerActionBatch(bad)) << bad.size();
  }
}

// This form nests batches: a count byte, then for each player a number, a two-byte length and that
// many bytes. Here player 0 has the single byte 0 and player 3 has 1, 0, 0, 0.
TEST(ActionBatch, AllPlayersFormRoundTripsAndRefusesTruncation) {
  const std::vector<PlayerBatch> batches = {{0, {0}}, {3, {1, 0, 0, 0}}};
  const auto bytes = writeAllPlayersBatch(batches);
  EXPECT_EQ(bytes, (Bytes{2, 0, 1, 0, 0, 3, 4, 0, 1, 0, 0, 0}));
  EXPECT_EQ(readAllPlayersBatch(bytes), batches);
  // Player 3 now has 3 of its 4 announced bytes. The whole input is refused, and the complete part
  // for player 0 is not returned alone.
  EXPECT_FALSE(readAllPlayersBatch(std::span(bytes).first(bytes.size() - 1)));
  // 65536 is one more than a two-byte length can express.
  const std::vector<PlayerBatch> tooLong = {{0, Bytes(65536, 0)}};
  EXPECT_THROW(writeAllPlayersBatch(tooLong), ActionEncodeError);
}
