// Objects on a small map: positions and their heights, targets, the object
// hash, and object state carried into a fresh world.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/hash/fnv.h"
#include "engine/map_model_support.h"
#include "gamegen/writers/theater_assets.h"
#include "sim/map/coords.h"
#include "sim/objects/health_trait.h"
#include "sim/objects/object_art.h"
#include "sim/objects/object_factory.h"
#include "sim/objects/object_state.h"
#include "sim/objects/suppression_trait.h"
#include "sim/objects/target.h"
#include "sim/objects/techno.h"
#include "sim/players/player_list.h"

using namespace kestrum;
using data::StateValue;
using sim::ObjectType;

namespace {

// One world: a 6 x 6 map with a ramp at (7, 5), two players, a factory
// bound to the cells.
struct SmallWorld {
  // The members are built in the order they are declared, and that order matters: the tiles read
  // the map, the art collection takes the parsed art, and the factory takes the art, the id
  // counter and the tiles. Moving one above something it needs would hand it an object not yet
  // built.
  std::shared_ptr<const data::MapFile> map = test::mapOfCells(6, 6, {{7, 5, gamegen::kTemRampTile}});
  sim::TileCollection tiles{*map, test::temperateTheater(), test::generatedRules(), test::firstVariant()};
  data::IniFile artIni = data::IniFile::fromText(gamegen::generatedArtIni());
  sim::ObjectArtCollection art{test::generatedRules(), artIni};
  // Each world counts its ids from 1, so two worlds that make the same objects in the same order
  // give them the same ids.
  sim::BoxedVar<double> nextObjectId{1};
  sim::ObjectFactory factory{test::generatedRules(), art, nextObjectId, tiles};
  sim::PlayerList players;
  // Owns the objects in the order they were made, which the world hash and the restore by index
  // rely on. It is declared last and so destroyed first, while the map, art and players that
  // objects point to still exist.
  std::vector<std::unique_ptr<sim::GameObject>> objects;

  // The players take list indices 0 (Ann) and 1 (Bob), and those indices are what a saved owner
  // refers to.
  SmallWorld() {
    const auto& country = test::generatedRules().getCountry("Avalon");
    players.add(std::make_unique<sim::Player>(sim::PlayerSetup{"Ann", &country}));
    players.add(std::make_unique<sim::Player>(sim::PlayerSetup{"Bob", &country}));
  }
  // Dereferences the lookup without a check, so it is only for cells that exist on the map.
  sim::Tile& cell(int rx, int ry) { return *tiles.getByMapCoords(rx, ry); }
  template <class T = sim::GameObject>
  T& make(ObjectType type, const char* name) {
    objects.push_back(factory.create(type, name));
    // The cast is not checked: T has to be the class the factory makes for the given type. The
    // returned reference stays good when the vector grows, as the vector holds pointers.
    return static_cast<T&>(*objects.back());
  }
  // Lets a restore turn saved cell coordinates and player indices back into pointers of this
  // world. The functions capture the world itself, so it must outlive them. A cell off the map or
  // an index past the last player gives null, which the restore reports as an error.
  sim::ObjectStateWorld stateWorld() {
    return {[this](int rx, int ry) { return tiles.getByMapCoords(rx, ry); },
            [this](int index) -> sim::Player* {
              return index < static_cast<int>(players.size()) ? &players.getPlayerAt(index) : nullptr;
            }};
  }
};

// Turns a world height into tile levels, so the ramp checks can be written as 0.5 and 4.5.
double levels(double worldY) { return sim::Coords::worldToTileHeight(worldY); }

TEST(ObjectPosition, MovesKeepTheWorldPositionAndSignalCellChanges) {
  SmallWorld w;
  auto& tank = w.make(ObjectType::Vehicle, "KTANK");
  std::vector<bool> changes;
  tank.position.onPositionChange.subscribe([&](sim::PositionChange c) { changes.push_back(c.tileChanged); });

  tank.position.moveToTileCell(w.cell(6, 6));
  // A move to a cell puts the object in its middle: 6 * 256 + 128 = 1664 on both axes.
  EXPECT_EQ(tank.position.worldPosition, (sim::Vector3{6 * 256 + 128, 0, 6 * 256 + 128}));
  tank.position.moveByLeptons(10, -20);  // stays in the cell
  // 128 + 10 and 128 - 20, both still within 0 to 255, so the cell does not change.
  EXPECT_EQ(tank.position.getTileOffset(), (sim::Vector2{138, 108}));
  // Fractions are kept: 5.25 is cell 5 with an offset of 0.25 * 256 = 64, and 6.5 is cell 6 with
  // 128.
  tank.position.moveToTileCoords(5.25, 6.5);
  EXPECT_EQ(tank.position.tile, &w.cell(5, 6));
  EXPECT_EQ(tank.position.getTileOffset(), (sim::Vector2{64, 128}));
  // One signal for each move, also for the one inside the cell, which carries false.
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));

  // On the ramp (corner heights 0,0,1,1) the ground rises with the x fraction.
  tank.position.moveToTileCell(w.cell(7, 5), 0);
  EXPECT_DOUBLE_EQ(levels(tank.position.worldPosition.y), 0.5);
  tank.position.setTileElevation(4);
  // The elevation is added to the ground below the object, 4 on top of the ramp's 0.5 at mid-cell.
  EXPECT_DOUBLE_EQ(levels(tank.position.worldPosition.y), 4.5);
  // In flight: an absolute height that a 3-D move changes.
  tank.position.moveByLeptons3({0, 100, 256});
  EXPECT_EQ(tank.position.tile, &w.cell(7, 6));
  EXPECT_EQ(tank.position.absoluteWorldHeight(), sim::Coords::tileHeightToWorld(4.5) + 100);

  // Off the map: an error, or a placeholder cell when allowed.
  try {
    tank.position.moveToTileCoords(-1, 3.5);
    ADD_FAILURE() << "moved off the map";
  } catch (const std::range_error& e) {
    EXPECT_STREQ(e.what(), "Attempted move to a non-existent tile: [-1,3.5]");
  }
  // The last argument allows cells that do not exist: the same move now succeeds and leaves the
  // object on a cell marked as a placeholder.
  tank.position.moveToTileCoords(-1, 3.5, true);
  EXPECT_TRUE(tank.position.tile->placeholder);

  // A building's world position is its footprint centre.
  auto& factory = w.make(ObjectType::Building, "KFACT");  // 4 x 3
  factory.position.moveToTileCell(w.cell(5, 5));
  // Counted from the corner of cell (5, 5), half of 4 cells is 512 leptons and half of 3 cells is
  // 384.
  EXPECT_EQ(factory.position.worldPosition, (sim::Vector3{5 * 256 + 512, 0, 5 * 256 + 384}));
  const sim::CellOffset centre = static_cast<sim::Building&>(factory).foundationCenter();
  EXPECT_EQ(centre.dx, 1);
  EXPECT_EQ(centre.dy, 1);
}

TEST(ObjectHash, IdOwnerPositionBytesThenTraitHashes) {
  SmallWorld w;
  auto& tree = w.make(ObjectType::Terrain, "KTREE01");
  tree.position.moveToTileCell(w.cell(6, 6));
  // id, no owner (2, -1, no name bytes), x = 1664.0, y = 0, z = 1664.0 as
  // little-endian bytes, then the health trait's hash.
  std::vector<double> items = {1, 2, -1, 0, 0, 0, 0, 0, 0, 0x9A, 0x40, 0,    0,   0,
                               0, 0, 0,  0, 0, 0, 0, 0, 0, 0,    0,    0x9A, 0x40};
  items.push_back(tree.traits.get<sim::HealthTrait>().getHash());
  EXPECT_EQ(tree.getHash(), fnv32a(std::span<const double>(items)));

  // An owner with a list index hashes as 1 and the index; one without an
  // index by its name.
  auto& tank = w.make<sim::Techno>(ObjectType::Vehicle, "KTANK");
  tank.position.moveToTileCell(w.cell(6, 7));
  const auto unowned = tank.getHash();
  tank.owner = &w.players.getPlayerAt(1);
  const auto owned = tank.getHash();
  // Carries the name of player 1 but is in no list. The two hashes can therefore differ only
  // because a listed owner is hashed by index and this one by name.
  sim::Player stray(sim::PlayerSetup{"Bob"});
  tank.owner = &stray;
  EXPECT_NE(owned, unowned);
  EXPECT_NE(tank.getHash(), unowned);
  EXPECT_NE(tank.getHash(), owned);

  // -0 hashes as 0; a height that is not a number throws.
  tank.position.setAbsoluteWorldHeight(0.0);
  const auto zero = tank.getHash();
  // The two zeros compare equal but differ in their sign bit, so hashing the raw bytes would tell
  // them apart. The sign is dropped before the bytes are taken.
  tank.position.setAbsoluteWorldHeight(-0.0);
  EXPECT_EQ(tank.getHash(), zero);
  tank.position.setAbsoluteWorldHeight(std::numeric_limits<double>::quiet_NaN());
  try {
    tank.getHash();
    ADD_FAILURE() << "hashed NaN";
  } catch (const std::range_error& e) {
    EXPECT_STREQ(e.what(), "Non-finite canonical Float64 in GameObject.position.y");
  }
}

TEST(Target, ObjectsOreBridgesAndCells) {
  SmallWorld w;
  auto& tank = w.make(ObjectType::Vehicle, "KTANK");
  tank.position.moveToTileCell(w.cell(6, 7));
  auto& power = w.make<sim::Building>(ObjectType::Building, "KPOWR");
  power.position.moveToTileCell(w.cell(5, 5));
  // Nothing spawns the building in this test, so its centre cell is set by hand; a target on a
  // building takes its cell from there.
  power.centerTile = &w.cell(5, 5);
  auto& ore = w.make(ObjectType::Overlay, "KORE01");
  ore.position.moveToTileCell(w.cell(7, 7));
  // A bridge piece: the generated roster has no bridge ids, so one is made with a low-bridge id.
  sim::Overlay bridge(99, "KBRIDGE1", test::generatedRules().getOverlay("KBRIDGE1"),
                      w.art.getObject("KBRIDGE1", ObjectType::Overlay), 74);
  bridge.position.moveToTileCell(w.cell(6, 5));
  // Compares cells by address, so it reports the bridge for (6, 5) alone and null for every other
  // cell.
  const sim::BridgeOnTile bridgeOn = [&](const sim::Tile& t) -> sim::GameObject* {
    return &t == &w.cell(6, 5) ? &bridge : nullptr;
  };

  struct Case {
    const char* what;
    sim::Target got;
    sim::Target expected;
  };
  // The mode decides what a cell under a bridge means: Auto picks up the bridge, Ground leaves it
  // out. Aiming at the bridge overlay itself sets the mode to Bridge even though Ground was asked
  // for, and Bridge mode on a cell without one keeps the mode but has no bridge.
  const std::vector<Case> cases = {
      {"a unit", sim::createTarget(&tank, nullptr, sim::BridgeMode::Auto, bridgeOn), {&tank, &w.cell(6, 7)}},
      {"a building at its centre",
       sim::createTarget(&power, nullptr, sim::BridgeMode::Auto, bridgeOn),
       {&power, &w.cell(5, 5)}},
      {"ore",
       sim::createTarget(&ore, nullptr, sim::BridgeMode::Auto, bridgeOn),
       {nullptr, &w.cell(7, 7), nullptr, sim::BridgeMode::Auto, true}},
      {"a bridge overlay",
       sim::createTarget(&bridge, nullptr, sim::BridgeMode::Ground, bridgeOn),
       {nullptr, &w.cell(6, 5), &bridge, sim::BridgeMode::Bridge}},
      {"a cell under a bridge, auto",
       sim::createTarget(nullptr, &w.cell(6, 5), sim::BridgeMode::Auto, bridgeOn),
       {nullptr, &w.cell(6, 5), &bridge}},
      {"a cell under a bridge, ground",
       sim::createTarget(nullptr, &w.cell(6, 5), sim::BridgeMode::Ground, bridgeOn),
       {nullptr, &w.cell(6, 5), nullptr, sim::BridgeMode::Ground}},
      {"a plain cell, bridge mode",
       sim::createTarget(nullptr, &w.cell(8, 8), sim::BridgeMode::Bridge, bridgeOn),
       {nullptr, &w.cell(8, 8), nullptr, sim::BridgeMode::Bridge}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got, c.expected) << c.what;
    // Checked on its own because comparing two targets leaves the mode out.
    EXPECT_EQ(c.got.bridgeMode, c.expected.bridgeMode) << c.what;
  }
  // Equality ignores the mode, not the ore flag.
  sim::Target cell{nullptr, &w.cell(8, 8)};
  sim::Target oreCell = cell;
  oreCell.isOre = true;
  sim::Target groundCell = cell;
  groundCell.bridgeMode = sim::BridgeMode::Ground;
  EXPECT_NE(cell, oreCell);
  EXPECT_EQ(cell, groundCell);
  // With neither an object nor a cell there is nothing to aim at, so the call throws instead of
  // returning an empty target.
  EXPECT_THROW(sim::createTarget(nullptr, nullptr, sim::BridgeMode::Auto, bridgeOn), std::invalid_argument);
}

// A world with a few objects in states other than their defaults.
void populate(SmallWorld& w) {
  auto& rifle = w.make<sim::Infantry>(ObjectType::Infantry, "KRIFLE");
  rifle.position.moveToTileCell(w.cell(6, 6), 3);
  rifle.owner = &w.players.getPlayerAt(1);
  rifle.stance = sim::StanceType::Guard;
  // Sets the suppression timer running; the saved record of this soldier then holds
  // "ticksLeft":30, which the strict restore test edits.
  rifle.traits.get<sim::SuppressionTrait>().suppress();
  // 40 of the rifleman's 125 hit points, so that a restore that left the full health in place
  // would be noticed.
  rifle.traits.get<sim::HealthTrait>().setHitPoints(40);
  rifle.guardArea = &w.cell(5, 5);
  // The 3 is the control group, which the round trip checks by name.
  rifle.limboData = sim::LimboData{true, 3, false};
  rifle.isSpawned = true;

  auto& tank = w.make<sim::Vehicle>(ObjectType::Vehicle, "KTANK");
  tank.position.moveToTileCell(w.cell(7, 5));
  // An elevation above a ramp, so the restored height has to take both the slope and the elevation
  // into account.
  tank.position.setTileElevation(1.5);
  tank.owner = &w.players.getPlayerAt(0);
  tank.direction = 135;
  tank.rocking = 0.25;
  tank.veteranLevel = sim::VeteranLevel::Elite;

  auto& hawk = w.make<sim::Aircraft>(ObjectType::Aircraft, "KHAWK");
  hawk.position.moveToTileCell(w.cell(5, 7));
  // The offsets become 128 + 30 = 158 and 128 - 10 = 118, so the aircraft stays in its cell but
  // off its middle, at a height of its own.
  hawk.position.moveByLeptons3({30, 512, -10});
  hawk.pitch = 12.5;

  auto& power = w.make<sim::Building>(ObjectType::Building, "KPOWR");
  power.position.moveToTileCell(w.cell(5, 6));
  power.centerTile = &w.cell(5, 6);
  power.buildStatus = sim::BuildStatus::Ready;

  auto& ore = w.make<sim::Overlay>(ObjectType::Overlay, "KORE01");
  ore.position.moveToTileCell(w.cell(8, 8));
  ore.value = 7;
}

// Combines the object hashes in the order the objects were made, so two worlds agree only if they
// hold equal objects in the same order.
std::uint32_t worldHash(const SmallWorld& w) {
  std::vector<double> hashes;
  for (const auto& obj : w.objects) hashes.push_back(obj->getHash());
  return fnv32a(std::span<const double>(hashes));
}

TEST(ObjectState, RoundTripIntoAFreshWorldGivesTheSameHash) {
  SmallWorld a;
  populate(a);
  std::vector<StateValue> saved;
  for (const auto& obj : a.objects) saved.push_back(sim::captureObjectState(*obj));

  SmallWorld b;
  // The same kinds in the same order as in the populated world, because records are matched to
  // objects by index and a record is refused if its id or name differs from the object's.
  const std::vector<std::pair<ObjectType, const char*>> kinds = {{ObjectType::Infantry, "KRIFLE"},
                                                                 {ObjectType::Vehicle, "KTANK"},
                                                                 {ObjectType::Aircraft, "KHAWK"},
                                                                 {ObjectType::Building, "KPOWR"},
                                                                 {ObjectType::Overlay, "KORE01"}};
  for (const auto& [type, name] : kinds) b.make(type, name);
  // Proves that the fresh world starts out different; otherwise equal hashes after the restore
  // would say nothing.
  ASSERT_NE(worldHash(a), worldHash(b));
  for (std::size_t i = 0; i < saved.size(); ++i) sim::restoreObjectState(*b.objects[i], saved[i], b.stateWorld());

  EXPECT_EQ(worldHash(a), worldHash(b));
  for (std::size_t i = 0; i < saved.size(); ++i) {
    // Compares the records as well as the hash, so a difference is shown field by field and tied
    // to the name of the object.
    EXPECT_EQ(sim::captureObjectState(*b.objects[i]).toJson(), saved[i].toJson()) << a.objects[i]->name;
  }
  const auto& rifle = static_cast<const sim::Infantry&>(*b.objects[0]);
  // The owner and the guarded cell must be those of the new world; pointers carried over from the
  // first one would fail here.
  EXPECT_EQ(rifle.owner, &b.players.getPlayerAt(1));
  EXPECT_EQ(rifle.guardArea, &b.cell(5, 5));
  EXPECT_EQ(rifle.getEffectiveStance(), sim::StanceType::Guard);
  EXPECT_EQ(rifle.limboData->controlGroup, 3);
}

TEST(ObjectState, StrictRestoreNamesWhatDoesNotFitAndChangesNothing) {
  SmallWorld a;
  populate(a);
  // The rifleman is the first object made and so has id 1, the value the id case alters.
  const StateValue rifleState = sim::captureObjectState(*a.objects[0]);
  const std::string json = rifleState.toJson();

  struct Case {
    std::string from, to, message;
  };
  // Each case spoils one spot of a good record and names the path the error must give. The two
  // tile cases separate a malformed value from a well-formed cell that is not on the map. 400 hit
  // points exceed the type's 125, and 31 ticks exceed the 30 that suppression set.
  const std::vector<Case> cases = {
      {R"("version":1)", R"("version":2)", "Unsupported game object state version: 2"},
      {R"("id":1)", R"("id":2)", "Invalid game object state: id"},
      {R"("name":"KRIFLE")", R"("name":"KSAPPER")", "Invalid game object state: name"},
      {R"("tile":[6,6])", R"("tile":[6])", "Invalid game object state: position.tile"},
      {R"("tile":[6,6])", R"("tile":[40,2])", "Cannot restore game object state: cell 40,2 does not exist"},
      {R"("subCell":3)", R"("subCell":5)", "Invalid game object state: position.subCell"},
      {R"("owner":1)", R"("owner":4)", "Cannot restore game object state: player 4 does not exist"},
      {R"("stance":1)", R"("stance":9)", "Invalid game object state: kind.stance"},
      {R"("controlGroup":3)", R"("controlGroup":"3")", "Invalid game object state: techno.limboData.controlGroup"},
      {R"("name":"SuppressionTrait")", R"("name":"HealthTrait")",
       "Invalid game object state: traits[0] (expected SuppressionTrait)"},
      {R"("name":"SuppressionTrait","state")", R"("name":"SuppressionTrait","stat")",
       "Invalid game object state: traits[0].state"},
      {R"("hitPoints":40)", R"("hitPoints":400)", "Invalid health trait state: hitPoints"},
      {R"("ticksLeft":30)", R"("ticksLeft":31)", "Invalid suppression trait state: ticksLeft"},
  };
  SmallWorld b;
  // The first object of its world and of the same type, so id and name match the record and each
  // refusal comes from the spoilt spot alone.
  auto& fresh = b.make(ObjectType::Infantry, "KRIFLE");
  const auto before = sim::captureObjectState(fresh).toJson();
  for (const Case& c : cases) {
    const auto at = json.find(c.from);
    // Stops the test if the text to replace is not in the record, since a replace at npos would
    // throw an error that has nothing to do with the restore.
    ASSERT_NE(at, std::string::npos) << c.from;
    // Works on a fresh copy of the good record each time, so the damage of one case does not carry
    // over into the next.
    const std::string broken = std::string(json).replace(at, c.from.size(), c.to);
    try {
      sim::restoreObjectState(fresh, StateValue::parse(broken), b.stateWorld());
      ADD_FAILURE() << "accepted " << c.to;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    // This matters most for errors found late, such as bad hit points: the position, owner and
    // stance in that record are good, yet none of them may have been applied to the object when
    // the restore gives up.
    EXPECT_EQ(sim::captureObjectState(fresh).toJson(), before) << "changed by a refused record: " << c.to;
  }
}

}  // namespace
