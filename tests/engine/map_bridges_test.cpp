// Bridges: pieces chained along their axis, their images, specs from heads
// and boundary tiles, the domino walk, repair checks, placeholders and the
// map-load rules, on small hand-built bridges over a hand-written map.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/log.h"
#include "data/maps/map_file.h"
#include "engine/map_model_support.h"
#include "gamegen/writers/tmp_writer.h"
#include "sim/map/bridges.h"
#include "sim/map/game_map.h"
#include "sim/map/tile_occupation.h"
#include "sim/objects/health_trait.h"
#include "sim/objects/techno.h"

using namespace kestrum;
using namespace kestrum::sim;
using data::ObjectType;
using test::CellSpec;

namespace {

constexpr int kHighBridgeTile = gamegen::kTemHighBridgeTile;  // TopLeft; +1 BottomRight, +2 TopRight, +3 BottomLeft
// Low wooden ids: middle 74 (+9 along y), start heads 94 (x) and 96 (y), end heads 92 (x) and 98 (y).
constexpr int kLow = 74, kStartX = 94, kEndX = 92, kStartY = 96, kEndY = 98;
constexpr int kHighX = 24;

std::string overlayName(int id) { return "KOV" + std::to_string(id); }

// The generated rules with an overlay at every id up to 238.
const data::Rules& bridgeRules() {
  static const auto rules = [] {
    std::string types = "[OverlayTypes]\n", sections;
    for (int id = 6; id <= 238; ++id) {
      types += std::to_string(id) + "=" + overlayName(id) + "\n";
      sections += "[" + overlayName(id) + "]\nStrength=1000\nLand=Road\n";
    }
    return test::rulesWith(types + sections);
  }();
  return *rules;
}

std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// A 10 x 10 map (cells rx, ry up to 19) with a high-bridge gap at ry 14:
// boundary tiles at (6, 14) and (11, 14) stand at height 4, the cells
// between at 0; the hut cell (5, 14) stands at 4 too.
struct Fixture {
  Fixture()
      : Fixture(test::mapOfCells(
            10, 10, {{6, 14, kHighBridgeTile, 0, 4}, {11, 14, kHighBridgeTile + 1, 0, 4}, {5, 14, 0, 0, 4}})) {}
  explicit Fixture(std::shared_ptr<const data::MapFile> file)
      : map(std::move(file), test::temperateTheater(), bridgeRules(), test::firstVariant()) {}

  Tile& at(int rx, int ry) { return *map.tiles().getByMapCoords(rx, ry); }
  Bridges& bridges() { return map.bridges(); }

  Overlay& place(int id, int rx, int ry) {
    const std::string name = overlayName(id);
    auto overlay = std::make_unique<Overlay>(nextId++, name, bridgeRules().getOverlay(name), art, id);
    overlay->position.tile = &at(rx, ry);
    overlay->traits.add(std::make_unique<HealthTrait>(1000));
    bridges().addPiece(*overlay);
    map.tileOccupation().occupySingleTile(at(rx, ry), *overlay);
    objects.push_back(std::move(overlay));
    return *objects.back();
  }
  GameObject& put(ObjectType type, std::string_view name, int rx, int ry) {
    const auto& rules = bridgeRules().getObject(name, type);
    std::unique_ptr<GameObject> object;
    if (type == ObjectType::Smudge) object = std::make_unique<Smudge>(nextId++, std::string(name), rules, art);
    else object = std::make_unique<TerrainObject>(nextId++, std::string(name), rules, art);
    object->position.tile = &at(rx, ry);
    map.tileOccupation().occupySingleTile(at(rx, ry), *object);
    others.push_back(std::move(object));
    return *others.back();
  }
  Vehicle& putVehicle(int rx, int ry, bool onBridge) {
    const auto& rules = static_cast<const data::TechnoRules&>(bridgeRules().getObject("KTANK", ObjectType::Vehicle));
    auto vehicle = std::make_unique<Vehicle>(nextId++, "KTANK", rules, art, 1000);
    vehicle->onBridge = onBridge;
    vehicle->position.tile = &at(rx, ry);
    map.tileOccupation().occupySingleTile(at(rx, ry), *vehicle);
    Vehicle& placed = *vehicle;
    others.push_back(std::move(vehicle));
    return placed;
  }
  void remove(Overlay& overlay) {
    bridges().removePiece(overlay);
    map.tileOccupation().unoccupySingleTile(*overlay.position.tile, overlay);
  }
  Overlay& pieceAt(int rx, int ry) { return *bridges().getPieceAtTile(at(rx, ry))->object; }
  int idAt(int rx, int ry) { return pieceAt(rx, ry).overlayId; }

  // A low wooden bridge along x on ry 10 (heads at rx 5 and 10) and one
  // along y on rx 12 (heads at ry 6 and 9).
  void buildLowBridges() {
    place(kStartX, 5, 10);
    for (int rx = 6; rx <= 9; ++rx) place(kLow, rx, 10);
    place(kEndX, 10, 10);
    place(kStartY, 12, 6);
    place(kLow + 9, 12, 7);
    place(kLow + 9, 12, 8);
    place(kEndY, 12, 9);
  }
  void buildHighBridge() {
    for (int rx = 7; rx <= 10; ++rx) place(kHighX, rx, 14);
  }

  ObjectArt art;
  std::int32_t nextId = 1;
  GameMap map;
  std::vector<std::unique_ptr<Overlay>> objects;
  std::vector<std::unique_ptr<GameObject>> others;
};

std::vector<std::pair<int, int>> cellsOf(const std::vector<BridgePiece*>& pieces) {
  std::vector<std::pair<int, int>> out;
  for (const BridgePiece* p : pieces) out.emplace_back(p->tile().rx, p->tile().ry);
  return out;
}

}  // namespace

TEST(Bridges, ChainPiecesAndRecomputeTheirImages) {
  Fixture f;
  f.buildLowBridges();
  const BridgePiece& start = *f.bridges().getPieceAtTile(f.at(5, 10));
  EXPECT_EQ(start.headType, BridgeHeadType::Start);
  EXPECT_EQ(start.prev, nullptr);
  ASSERT_NE(start.next, nullptr);
  EXPECT_EQ(&start.next->tile(), &f.at(6, 10));
  EXPECT_EQ(f.bridges().getPieceAtTile(f.at(10, 10))->headType, BridgeHeadType::End);
  EXPECT_EQ(f.bridges().getPieceAtTile(f.at(8, 10))->headType, BridgeHeadType::None);
  EXPECT_EQ(f.bridges().getPieceAtTile(f.at(12, 8))->prev, f.bridges().getPieceAtTile(f.at(12, 7)));
  for (int rx = 6; rx <= 9; ++rx) EXPECT_EQ(f.idAt(rx, 10), kLow) << rx;

  // A gap: the pieces beside it end the bridge on one side (7 before, 8 after).
  f.remove(f.pieceAt(8, 10));
  EXPECT_EQ(f.idAt(7, 10), kLow + 8);
  EXPECT_EQ(f.idAt(9, 10), kLow + 7);
  EXPECT_EQ(f.idAt(5, 10), kStartX) << "its neighbour is still there";
  // Half health and below: the piece itself 6; its intact neighbours 4 or 5.
  auto& health = *f.pieceAt(6, 10).traits.find<HealthTrait>();
  health.setHealth(50);
  f.bridges().handlePieceHealthChange(f.pieceAt(6, 10));
  EXPECT_EQ(f.idAt(6, 10), kLow + 6);
  EXPECT_EQ(f.idAt(7, 10), kLow + 8) << "the missing side comes first";
  f.pieceAt(9, 10).traits.find<HealthTrait>()->setHealth(20);
  f.bridges().handlePieceHealthChange(f.pieceAt(9, 10));
  EXPECT_EQ(f.idAt(10, 10), kEndX) << "heads keep their image while their neighbour stands";

  const struct {
    int rx, ry, removed, id;
  } yCases[] = {
      {12, 8, 9, kLow + 9 + 8},  // end head gone: the middle piece ends after it
      {12, 6, 7, kStartY + 1},   // the piece after the start head gone: the odd head id
  };
  for (const auto& c : yCases) {
    f.remove(f.pieceAt(12, c.removed));
    EXPECT_EQ(f.idAt(c.rx, c.ry), c.id) << c.rx << "," << c.ry;
  }
  EXPECT_EQ(f.bridges().getPieceAtTile(f.at(12, 8))->prev, nullptr);

  // Intact again once its neighbour heals.
  health.setHealth(100);
  f.bridges().handlePieceHealthChange(f.pieceAt(6, 10));
  EXPECT_EQ(f.idAt(6, 10), kLow);

  EXPECT_EQ(errorOf([&] { f.place(kLow, 6, 10); }), "A bridge piece already exists at tile (6,10)");
  Overlay& gone = *f.objects[3];
  ASSERT_EQ(gone.position.tile, &f.at(8, 10));
  EXPECT_EQ(errorOf([&] { f.bridges().removePiece(gone); }), "Bridge piece was alredy removed at tile (8,10)");
}

TEST(Bridges, DominoPiecesFallUpToTheOpenEnd) {
  Fixture f;
  f.buildLowBridges();
  auto domino = [&](int rx) {
    return cellsOf(f.bridges().findDominoPieces(*f.bridges().getPieceAtTile(f.at(rx, 10))));
  };
  using Cells = std::vector<std::pair<int, int>>;
  // Between two heads nothing else falls.
  EXPECT_EQ(domino(7), Cells{});
  // With (9, 10) gone, (7, 10) has one open end: the pieces up to it fall.
  f.remove(f.pieceAt(9, 10));
  EXPECT_EQ(domino(7), (Cells{{8, 10}}));
  EXPECT_EQ(domino(6), (Cells{{7, 10}, {8, 10}}));
  // Open at the back: the walk meets the end head ahead and turns round.
  f.place(kLow, 9, 10);
  f.remove(f.pieceAt(6, 10));
  EXPECT_EQ(domino(8), (Cells{{7, 10}}));
  EXPECT_EQ(domino(9), (Cells{{8, 10}, {7, 10}}));

  // The units on a falling deck, not those on the ground below it.
  Vehicle& onDeck = f.putVehicle(8, 10, true);
  f.putVehicle(8, 10, false);
  f.putVehicle(9, 10, true);
  const auto falling = f.bridges().findDominoPieces(*f.bridges().getPieceAtTile(f.at(9, 10)));
  EXPECT_EQ(f.bridges().getUnitsOnDeck(falling), std::vector<Unit*>{&onDeck});
}

TEST(Bridges, SpecsRunFromHeadToHead) {
  Fixture f;
  f.buildLowBridges();
  f.buildHighBridge();
  f.bridges().findAndAssignSpecs();
  const auto& specs = f.bridges().getSpecs();
  ASSERT_EQ(specs.size(), 3u);
  // Low specs in storage order of their start heads (ry 6 before ry 10), then the high one.
  const struct {
    std::pair<int, int> start, end;
    bool high;
    BridgeType type;
    std::size_t cells, pieces;
  } expected[] = {
      {{12, 6}, {12, 9}, false, BridgeType::Wood, 4, 4},
      {{5, 10}, {10, 10}, false, BridgeType::Wood, 6, 6},
      {{6, 14}, {11, 14}, true, BridgeType::Concrete, 6, 4},
  };
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const BridgeSpec& s = *specs[i];
    const auto& e = expected[i];
    EXPECT_EQ(std::pair(s.start->rx, s.start->ry), e.start) << i;
    EXPECT_EQ(std::pair(s.end->rx, s.end->ry), e.end) << i;
    EXPECT_EQ(s.isHigh, e.high) << i;
    EXPECT_EQ(s.type, e.type) << i;
    EXPECT_EQ(f.bridges().findAllBridgeTiles(s).size(), e.cells) << i;
    const auto pieces = f.bridges().findBridgePieces(s);
    EXPECT_EQ(pieces.size(), e.pieces) << i;
    for (const BridgePiece* p : pieces) EXPECT_EQ(p->spec, &s) << i;
  }
  // High pieces: heads by the height of the cells beside them, frames as their value.
  const Bridges& b = f.bridges();
  EXPECT_EQ(b.getPieceAtTile(f.at(7, 14))->headType, BridgeHeadType::Start);
  EXPECT_EQ(b.getPieceAtTile(f.at(10, 14))->headType, BridgeHeadType::End);
  EXPECT_EQ(b.getPieceAtTile(f.at(8, 14))->headType, BridgeHeadType::None);
  EXPECT_EQ(f.pieceAt(8, 14).value, 0);
  EXPECT_EQ(f.pieceAt(7, 14).value, 7) << "nothing before the first piece";
  EXPECT_EQ(f.pieceAt(8, 14).overlayId, kHighX);

  // Huts find the bridge whose head or boundary tile is nearest.
  EXPECT_EQ(b.findHutBridge(f.at(3, 10), {1, 1}), specs[1].get());
  EXPECT_EQ(b.findHutBridge(f.at(5, 14), {1, 1}), specs[2].get());
  LogCapture log;
  EXPECT_EQ(b.findHutBridge(f.at(16, 14), {1, 1}), nullptr);
  EXPECT_EQ(log.messages(), std::vector<std::string>{"No bridge associated with hut at 16, 14."});
}

TEST(Bridges, ALowBridgeIsNotLimitedInLength) {
  // 60 x 60: the row ry 60 runs from rx 1 to 119.
  Fixture f(test::mapOfCells(60, 60, {}));
  f.place(kStartX, 5, 60);
  f.place(kEndX, 110, 60);
  f.bridges().findAndAssignSpecs();
  ASSERT_EQ(f.bridges().getSpecs().size(), 1u);
  const BridgeSpec& spec = *f.bridges().getSpecs()[0];
  EXPECT_EQ(std::pair(spec.end->rx, spec.end->ry), std::pair(110, 60));
  EXPECT_EQ(f.bridges().findDestroyedPieceTiles(spec).size(), 104u);
}

TEST(Bridges, RepairNeedsAMissingPieceAndFreeCells) {
  Fixture f;
  f.buildLowBridges();
  f.buildHighBridge();
  f.bridges().findAndAssignSpecs();
  const BridgeSpec& low = *f.bridges().getSpecs()[1];
  const BridgeSpec& high = *f.bridges().getSpecs()[2];
  EXPECT_FALSE(f.bridges().canBeRepaired(low)) << "nothing missing";

  // Placeholders under the middle pieces and beside them across the bridge.
  std::vector<std::pair<int, int>> lowPlaceholders;
  for (const auto& p : f.bridges().findPlaceholders())
    if (p.tile->ry >= 9 && p.tile->ry <= 11 && p.tile->rx <= 10) {
      lowPlaceholders.emplace_back(p.tile->rx, p.tile->ry);
      EXPECT_EQ(p.overlayId, 100);
    }
  EXPECT_EQ(lowPlaceholders.size(), 12u);
  EXPECT_EQ(lowPlaceholders[0], std::pair(6, 10));
  EXPECT_EQ(lowPlaceholders[1], std::pair(6, 9));
  EXPECT_EQ(lowPlaceholders[2], std::pair(6, 11));

  f.remove(f.pieceAt(7, 10));
  f.remove(f.pieceAt(5, 10));
  const auto missing = f.bridges().findDestroyedPieceTiles(low);
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_TRUE(f.bridges().canBeRepaired(low));
  const auto plan = f.bridges().planRepair(low);
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(std::pair(plan[0].tile->rx, plan[0].overlayId), std::pair(5, kStartX)) << "a head where the head was";
  EXPECT_EQ(std::pair(plan[1].tile->rx, plan[1].overlayId), std::pair(7, kLow));

  // A smudge beside a missing piece does not stand in the way; a tree does.
  f.put(ObjectType::Smudge, "KCRAT01", 7, 11);
  EXPECT_TRUE(f.bridges().canBeRepaired(low));
  f.put(ObjectType::Terrain, "KTREE01", 7, 9);
  EXPECT_FALSE(f.bridges().canBeRepaired(low));

  // Under a high bridge only buildings stand in the way.
  f.remove(f.pieceAt(9, 14));
  f.put(ObjectType::Terrain, "KTREE01", 9, 13);
  EXPECT_TRUE(f.bridges().canBeRepaired(high));
  const auto highPlan = f.bridges().planRepair(high);
  ASSERT_EQ(highPlan.size(), 1u);
  EXPECT_EQ(std::tie(highPlan[0].overlayId, highPlan[0].elevation), std::make_tuple(kHighX, 4));
}

TEST(Bridges, MapLoadKeepsOnlyWholeLowSegmentsAndShiftsHighPieces) {
  using data::MapOverlay;
  const std::vector<MapOverlay> overlays = {
      {kLow, 0, 5, 5},       {kLow, 1, 6, 5},      // after a value 0: kept as 0
      {kLow, 1, 8, 5},       {kLow, 2, 9, 5},      // before a value 2: kept as 0
      {kLow, 1, 20, 20},                           // alone: dropped
      {kLow + 9, 1, 3, 3},   {kLow + 9, 0, 4, 3},  // along y the neighbours are (3, 2) and (3, 4): dropped
      {kHighX, 3, 7, 7},                           // along x: moves to (7, 6)
      {kHighX + 1, 3, 7, 7},                       // along y: moves to (6, 7)
      {2, 0, 1, 1},                                // not a bridge
  };
  LogCapture log;
  const auto out = Bridges::prepareMapOverlays(overlays);
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"Invalid bridge segment @20,20. Skipping.",
                                                      "Invalid bridge segment @3,3. Skipping."}));
  std::vector<std::tuple<int, int, int, int>> got;
  for (const auto& o : out) got.emplace_back(o.id, o.value, o.rx, o.ry);
  const std::vector<std::tuple<int, int, int, int>> expected = {
      {kLow, 0, 5, 5},     {kLow, 0, 6, 5},   {kLow, 0, 8, 5},       {kLow, 2, 9, 5},
      {kLow + 9, 0, 4, 3}, {kHighX, 3, 7, 6}, {kHighX + 1, 3, 6, 7}, {2, 0, 1, 1},
  };
  EXPECT_EQ(got, expected);
}

TEST(Bridges, AHighBridgeTileWithoutAHeadTypeIsLeftOutWithAWarning) {
  // Set 1 is the high-bridge set; its seventh tile (index 6) is no head key's.
  std::string ini =
      "[General]\nBridgeSet=1\nWoodBridgeSet=-1\nRampBase=-1\nRampSmooth=-1\nCliffSet=-1\nWaterCliffs=-1\n"
      "DestroyableCliffs=-1\nRoughTile=-1\nSandTile=-1\nGreenTile=-1\nPaveTile=-1\nClearToRoughLat=-1\n"
      "ClearToSandLat=-1\nClearToGreenLat=-1\nClearToPaveLat=-1\n"
      "BridgeTopLeft1=1\nBridgeBottomRight1=2\nBridgeTopRight1=3\nBridgeBottomLeft1=4\nBridgeMiddle1=5\n"
      "BridgeMiddle2=6\n"
      "[TileSet0000]\nSetName=Clear\nFileName=clear\nTilesInSet=1\n"
      "[TileSet0001]\nSetName=High Bridges\nFileName=hb\nTilesInSet=7\n";
  std::vector<gamegen::MixWriterEntry> files;
  auto add = [&](const std::string& name, std::uint8_t terrain) {
    auto cell = gamegen::makeDiamondCell(60, 30, 5, 6);
    cell.terrainType = terrain;
    files.push_back({name, std::nullopt, gamegen::writeTmp({1, 1, 60, 30, {cell}})});
  };
  add("clear01.tem", 13);
  for (int i = 1; i <= 7; ++i) add("hb0" + std::to_string(i) + ".tem", 11);
  const auto theater = test::theaterOf(data::theaters::TheaterType::Temperate, ini, files);
  // Tiles 1 (TopLeft), 5 (Middle1) and 7 (no head type) on three cells.
  const auto file = test::mapOfCells(10, 10, {{6, 14, 1}, {7, 14, 5}, {8, 14, 7}});
  const GameMap map(file, *theater, bridgeRules(), test::firstVariant());
  LogCapture log;
  const auto heads = map.bridges().findMapHighBridgeHeadTiles();
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0], map.tiles().getByMapCoords(6, 14));
  EXPECT_EQ(log.messages(), std::vector<std::string>{"Couldn't find a valid bridge type for index \"6\" @ 8,14"});
}
