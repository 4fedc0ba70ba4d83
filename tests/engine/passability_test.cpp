// Occupation, land types and passability on real cells: small hand-written
// maps for the blocking rules, bridges and laser fences, and the generated
// map for the incremental graph updates against full rebuilds.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/map_model_support.h"
#include "sim/map/game_map.h"
#include "sim/map/technos_by_tile.h"
#include "sim/map/terrain.h"
#include "sim/map/tile_occlusion.h"
#include "sim/map/tile_occupation.h"
#include "sim/objects/techno.h"

using namespace kestrum;
using namespace kestrum::sim;
using data::LandType;
using data::ObjectType;
using data::SpeedType;
using test::CellSpec;

namespace {

// Goes in the third field of a CellSpec to turn a cell into water; the bridge test below checks
// that such a cell reads as LandType::Water. A 0 in that field leaves the other tests with land
// that wheels can cross.
constexpr int kWater = gamegen::kTemWaterTile;

// Object types the generated rules lack.
const char* const kExtraRules =
    "[BuildingTypes]\n20=KLFENCE\n21=KGATE\n22=KPASSAGE\n23=KROWS\n24=KGHOST\n"
    "[KLFENCE]\nLaserFence=yes\nStrength=100\n"
    "[KGATE]\nGate=yes\nStrength=100\n"
    "[KPASSAGE]\nIsPassable=yes\nStrength=100\n"
    "[KROWS]\nNumberImpassableRows=1\nStrength=100\n"
    "[KGHOST]\nInvisibleInGame=yes\nStrength=100\n"
    "[OverlayTypes]\n6=KSANDBAG\n7=KROCKS\n8=KLOWBRIDGE\n"
    "[KSANDBAG]\nWall=yes\nCrushable=yes\n"
    "[KROCKS]\nLand=Rock\n"
    "[KLOWBRIDGE]\nLand=Rough\n"
    "[TerrainTypes]\n2=KGATETREE\n"
    "[KGATETREE]\nGate=yes\nTemperateOccupationBits=1\n"
    "[Wall]\nFoot=0%\nTrack=0%\nWheel=0%\n"
    "[Road]\nFloat=0%\n[Rough]\nFloat=0%\n";

// The rules are built on the first call and then shared by every scene, because the static keeps
// them until the program ends. References taken from them therefore outlive each test's objects.
// Tests must treat them as read-only, or one case would change the next.
const data::Rules& passabilityRules() {
  static const auto rules = test::rulesWith(kExtraRules);
  return *rules;
}

// A 10 x 10 map (cells around (10, 10)) with its occupation and terrain;
// every cell counts as within bounds. Objects made here live as long as it.
struct Scene {
  // With no cell specs the map is plain ground, on which the tests expect LandType::Clear. The
  // bounds test passed to the terrain accepts every tile, so a closed cell in a Scene is closed by
  // its land or by its objects; the real playable bounds are exercised through GameMap further
  // down.
  explicit Scene(const std::vector<CellSpec>& cells = {})
      : map(test::mapOfCells(10, 10, cells)),
        tiles(*map, test::temperateTheater(), passabilityRules(), test::firstVariant()),
        occupation(tiles),
        terrain(tiles, occupation, passabilityRules(), data::TheaterKind::Temperate, [](const Tile&) { return true; }) {
  }

  // Throws with the coordinates instead of handing back a null reference, so a test that names a
  // cell off the small map fails with a readable message.
  Tile& at(int rx, int ry) {
    Tile* tile = tiles.getByMapCoords(rx, ry);
    if (!tile) throw std::runtime_error("no cell " + std::to_string(rx) + "," + std::to_string(ry));
    return *tile;
  }

  // Each call appends a new art, so two objects never share a foundation. The size comes from the
  // test and not from the rules, which is how KPOWR can be 1 x 1 in one test and 3 x 3 in another.
  const ObjectArt& art(int width = 1, int height = 1) {
    arts.push_back(ObjectArt{});
    arts.back().foundation = {width, height};
    return arts.back();
  }

  // Builds the object with the next id and hands back a reference that stays good while the scene
  // lives: the vector may move its unique_ptrs as it grows, but the objects themselves stay where
  // they are on the heap. Making an object does not put it on the map; place() does that.
  template <class T, class... A>
  T& make(A&&... args) {
    auto object = std::make_unique<T>(nextId++, std::forward<A>(args)...);
    T& ref = *object;
    objects.push_back(std::move(object));
    return ref;
  }

  Building& building(const std::string& name, int w, int h) {
    return make<Building>(name, passabilityRules().getBuilding(name), art(w, h));
  }
  // The overlay id is given apart from the name, so a test can pair one set of rules with another
  // id. KCRATE with id 100 is such a pair, and the bridge pieces use 24 and 74.
  Overlay& overlay(const std::string& name, int overlayId) {
    return make<Overlay>(name, passabilityRules().getOverlay(name), art(), overlayId);
  }
  Overlay& overlay(const std::string& name) { return overlay(name, passabilityRules().getOverlay(name).index); }
  TerrainObject& tree(const std::string& name) {
    return make<TerrainObject>(name, passabilityRules().getObject(name, ObjectType::Terrain), art());
  }
  // The cast is unchecked, so the type must be one whose rules really are TechnoRules. The callers
  // here ask for infantry, vehicles and aircraft.
  const data::TechnoRules& techno(const std::string& name, ObjectType type) {
    return static_cast<const data::TechnoRules&>(passabilityRules().getObject(name, type));
  }

  // Places an object with its corner at the cell.
  GameObject& place(GameObject& object, Tile& tile) {
    // The position is set before the cells are occupied because the two are separate facts:
    // occupation lists the object on its cells, while the position says where it stands. The
    // obstacle test depends on the difference, with a tank listed on a cell it does not stand on.
    object.position.tile = &tile;
    occupation.occupyTileRange(tile, object);
    return object;
  }

  // Answers from the tile itself, with a speed of 0 meaning blocked. hasNode() asks the prepared
  // graph the same question, so a test that checks both catches a graph that has fallen behind the
  // cells.
  bool passable(Tile& tile, SpeedType speed, bool infantry, bool onBridge = false) {
    return terrain.getPassableSpeed(tile, speed, infantry, onBridge) > 0;
  }
  // Fetches the graph on each call and keeps no reference. Tests call it straight after occupying
  // or leaving a cell and expect the change to be there already, with no update step of their own.
  bool hasNode(Tile& tile, SpeedType speed, bool infantry, NodeLayer layer = NodeLayer::Ground) {
    return terrain.getPassabilityGraph(speed, infantry).hasNode({tile.index, layer});
  }

  // The order of these members matters. Construction follows it, and tiles, occupation and terrain
  // each take the ones before them. Destruction runs backwards, so the objects go before the arts
  // they were given and before the occupation that lists them.
  std::shared_ptr<const data::MapFile> map;
  TileCollection tiles;
  TileOccupation occupation;
  Terrain terrain;
  // A deque, since appending to it leaves references to earlier elements valid; a vector could
  // move the arts while objects built from them are still in use.
  std::deque<ObjectArt> arts;
  std::vector<std::unique_ptr<GameObject>> objects;
  std::int32_t nextId = 1;
};

// Turns the outcome into a string so that one comparison covers both results. If nothing is
// thrown, the failure shows "accepted" beside the expected message.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "accepted";
}

}  // namespace

// --- blocking ------------------------------------------------------------------

TEST(Passability, WhoIsBlockedByWhat) {
  struct Mover {
    SpeedType speed;
    bool infantry;
  };
  const Mover rifle{SpeedType::Foot, true}, wheel{SpeedType::Wheel, false}, track{SpeedType::Track, false},
      hover{SpeedType::Hover, false}, flyer{SpeedType::Winged, false};
  struct Case {
    const char* what;
    // A function and not an object, because the object belongs to a scene and each case gets a
    // scene of its own. It must make exactly one object: the loop below takes the last one made as
    // the object under test.
    std::function<GameObject&(Scene&)> make;
    Mover mover;
    bool passable;
  };
  // The sandbag rows turn on two settings in kExtraRules: KSANDBAG is both a wall and crushable,
  // and [Wall] gives 0% to Foot, Track and Wheel without mentioning Hover. Wheels are thus
  // stopped, tracks get through by crushing, and hover passes. KWALL stops the same tracked mover.
  const Case cases[] = {
      // A tree on some sub-cells lets infantry through, not vehicles; one on all blocks everyone.
      {"partial tree", [](Scene& s) -> GameObject& { return s.tree("KTREE01"); }, rifle, true},
      {"partial tree", [](Scene& s) -> GameObject& { return s.tree("KTREE01"); }, wheel, false},
      {"partial tree", [](Scene& s) -> GameObject& { return s.tree("KTREE01"); }, track, false},
      {"whole tree", [](Scene& s) -> GameObject& { return s.tree("KTREE02"); }, rifle, false},
      {"wall", [](Scene& s) -> GameObject& { return s.overlay("KWALL"); }, rifle, false},
      {"wall", [](Scene& s) -> GameObject& { return s.overlay("KWALL"); }, track, false},
      // A crushable wall: tracked movers read the cell by its own land type and crush through.
      {"sandbags", [](Scene& s) -> GameObject& { return s.overlay("KSANDBAG"); }, track, true},
      {"sandbags", [](Scene& s) -> GameObject& { return s.overlay("KSANDBAG"); }, hover, true},
      {"sandbags", [](Scene& s) -> GameObject& { return s.overlay("KSANDBAG"); }, wheel, false},
      {"ore", [](Scene& s) -> GameObject& { return s.overlay("KORE01"); }, wheel, true},
      {"crate", [](Scene& s) -> GameObject& { return s.overlay("KCRATE"); }, wheel, true},
      {"placeholder", [](Scene& s) -> GameObject& { return s.overlay("KCRATE", 100); }, wheel, true},
      {"gate", [](Scene& s) -> GameObject& { return s.building("KGATE", 1, 1); }, wheel, true},
      {"passable building", [](Scene& s) -> GameObject& { return s.building("KPASSAGE", 1, 1); }, wheel, true},
      {"invisible building", [](Scene& s) -> GameObject& { return s.building("KGHOST", 1, 1); }, rifle, true},
      {"building", [](Scene& s) -> GameObject& { return s.building("KPOWR", 1, 1); }, rifle, false},
      {"building", [](Scene& s) -> GameObject& { return s.building("KPOWR", 1, 1); }, flyer, false},
      {"rubble",
       [](Scene& s) -> GameObject& {
         Building& b = s.building("KPOWR", 1, 1);
         // Set before the building is placed, so the cell is rubble from the moment it is
         // occupied. The same KPOWR left standing blocks its cell in the rows above.
         b.isDestroyed = true;
         return b;
       },
       wheel, true},
      {"infantry",
       [](Scene& s) -> GameObject& {
         return s.make<Infantry>("KRIFLE", s.techno("KRIFLE", ObjectType::Infantry), s.art());
       },
       wheel, true},
      {"vehicle",
       [](Scene& s) -> GameObject& {
         return s.make<Vehicle>("KTANK", s.techno("KTANK", ObjectType::Vehicle), s.art(), 3.0);
       },
       rifle, true},
      {"smudge",
       [](Scene& s) -> GameObject& {
         return s.make<Smudge>("KCRAT01", passabilityRules().getObject("KCRAT01", ObjectType::Smudge), s.art());
       },
       wheel, true},
  };
  for (const Case& c : cases) {
    Scene scene;
    Tile& cell = scene.at(10, 10);
    // The bare cell must be open to this mover first. Without that, a case expecting a blocked
    // cell could pass because of the land and not because of the object.
    ASSERT_TRUE(scene.passable(cell, c.mover.speed, c.mover.infantry)) << c.what;
    // The graphs are built while the cell is still empty, so the node check further down tests how
    // they follow a placement. Built afterwards, they would see the object from the start and the
    // update would go untested.
    scene.terrain.computeAllPassabilityGraphs();
    scene.place(c.make(scene), cell);
    EXPECT_EQ(scene.passable(cell, c.mover.speed, c.mover.infantry), c.passable)
        << c.what << " speed " << int(c.mover.speed) << (c.mover.infantry ? " infantry" : "");
    // Winged movers have no graph, and asking the terrain for one throws, so the flyer case stops
    // at the direct check.
    if (Terrain::hasGraphFor(c.mover.speed))
      EXPECT_EQ(scene.hasNode(cell, c.mover.speed, c.mover.infantry), c.passable) << c.what << " (graph)";
    // Ignoring objects, or this one, sees the land alone.
    GameObject* self = scene.objects.back().get();
    // The last argument ignores every object on the cell. Walls are let off because they change
    // the cell's own land type to Wall: with the object ignored the land still reads Wall, which
    // is 0% for foot and tracks.
    EXPECT_TRUE(scene.terrain.getPassableSpeed(cell, c.mover.speed, c.mover.infantry, false, {}, true) > 0 ||
                cell.landType == LandType::Wall)
        << c.what;
    // Here the ignore list names just this object, as a span of one pointer. It should open the
    // cell exactly as ignoring everything does, with the same exception for walls.
    if (cell.landType != LandType::Wall)
      EXPECT_GT(scene.terrain.getPassableSpeed(cell, c.mover.speed, c.mover.infantry, false, std::span(&self, 1)), 0)
          << c.what;
  }
}

// Rows are counted along ry from the building's corner, the lowest ry being the back. With KROWS
// at (9, 9) and one impassable row, wheels are stopped at ry 9 and pass at ry 10 and 11, whatever
// the column. Infantry are stopped on all nine cells, so the row setting has no effect on them.
TEST(Passability, BuildingsBlockTheirRowsFromTheBack) {
  struct Case {
    const char* name;
    bool infantry;
    std::vector<bool> blockedRows;
  };
  const Case cases[] = {
      {"KPOWR", false, {true, true, true}},    // no key: every row
      {"KWEAP", false, {true, true, false}},   // a weapons factory: all but the front row
      {"KROWS", false, {true, false, false}},  // NumberImpassableRows=1
      {"KWEAP", true, {true, true, true}},     // infantry: every row
      {"KROWS", true, {true, true, true}},
  };
  for (const Case& c : cases) {
    Scene scene;
    Building& b = scene.building(c.name, 3, 3);
    scene.place(b, scene.at(9, 9));
    const SpeedType speed = c.infantry ? SpeedType::Foot : SpeedType::Wheel;
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 3; ++column)
        EXPECT_EQ(!scene.passable(scene.at(9 + column, 9 + row), speed, c.infantry), c.blockedRows[std::size_t(row)])
            << c.name << (c.infantry ? " infantry" : "") << " row " << row;
  }
}

TEST(Passability, LaserFenceBlocksGroundMoversOnlyWhileActive) {
  Scene scene;
  Tile& cell = scene.at(10, 10);
  scene.terrain.computeAllPassabilityGraphs();
  Building& fence = scene.building("KLFENCE", 1, 1);
  scene.place(fence, cell);
  bool active = true;
  // The check captures the flag by reference, so each case can switch the fence by assigning to it
  // while the building stays in place. Winged movers pass even an active fence, although an
  // ordinary building stops them.
  scene.terrain.setLaserFenceCheck([&](const GameObject&) { return active; });
  struct Case {
    bool active;
    SpeedType speed;
    bool infantry;
    bool passable;
  };
  const Case cases[] = {
      {true, SpeedType::Wheel, false, false}, {true, SpeedType::Foot, true, false},
      {true, SpeedType::Winged, false, true}, {false, SpeedType::Wheel, false, true},
      {false, SpeedType::Foot, true, true},   {false, SpeedType::Winged, false, true},
  };
  for (const Case& c : cases) {
    active = c.active;
    std::vector<Tile*> cells{&cell};
    // Flipping the flag changes no occupation, so nothing else tells the terrain that the cell may
    // read differently now. Without this call the graphs could keep the node from the previous
    // case.
    scene.terrain.invalidateTiles(cells);
    EXPECT_EQ(scene.passable(cell, c.speed, c.infantry), c.passable) << c.active << " " << int(c.speed);
    if (Terrain::hasGraphFor(c.speed)) EXPECT_EQ(scene.hasNode(cell, c.speed, c.infantry), c.passable);
  }
}

TEST(Passability, NeighboursLinkOneHeightLevelApartButNotTwo) {
  // A flat cell at height 2 with a neighbour at 3 and another at 4 (their
  // own neighbours raised alike, so that only the pairs asked about meet).
  std::vector<CellSpec> cells;
  // Height depends on x alone, so every row has the same steps and no path can go round the one
  // being tested.
  for (int x = 4; x <= 16; ++x)
    for (int y = 4; y <= 16; ++y) cells.push_back({x, y, 0, 0, x < 10 ? 2 : (x == 10 ? 3 : 4)});
  Scene scene(cells);
  const auto& graph = scene.terrain.getPassabilityGraph(SpeedType::Wheel, false);
  auto island = [&](int x, int y) { return graph.getIsland({scene.at(x, y).index, NodeLayer::Ground}); };
  // Island 0 means that the cell has no node. This has to be ruled out first, or the two
  // equalities below would also hold for cells that are all impassable. Together they put x = 9
  // and x = 11 in one island although they differ by two levels, because the path climbs 2, 3, 4
  // through x = 10.
  EXPECT_NE(island(9, 10), 0);
  EXPECT_EQ(island(9, 10), island(10, 10)) << "heights 2 and 3";
  EXPECT_EQ(island(10, 10), island(11, 10)) << "heights 3 and 4";
  // Without the middle column, heights 2 and 4 meet and do not link.
  std::vector<CellSpec> steep;
  for (int x = 4; x <= 16; ++x)
    for (int y = 4; y <= 16; ++y) steep.push_back({x, y, 0, 0, x < 10 ? 2 : 4});
  Scene cliff(steep);
  const auto& cut = cliff.terrain.getPassabilityGraph(SpeedType::Wheel, false);
  // The step is now 2 to 4 between x = 9 and x = 10 in every row, so the two sides have no link
  // anywhere and must end up in different islands.
  EXPECT_NE(cut.getIsland({cliff.at(9, 10).index, NodeLayer::Ground}),
            cut.getIsland({cliff.at(10, 10).index, NodeLayer::Ground}));
}

// --- bridges ------------------------------------------------------------------

TEST(Passability, DeckAndGroundAreSeparateNodesAndTheDeckFallsAlone) {
  // Water from (8, 10) to (12, 10); a high bridge piece over (9, 10) and a
  // low one over (11, 10).
  std::vector<CellSpec> cells;
  // The channel is one cell wide, so a boat has no way round a closed cell. That makes (9, 10) and
  // (11, 10) the deciding cells for the zone checks below.
  for (int x = 8; x <= 12; ++x) cells.push_back({x, 10, kWater, 0, 0});
  Scene scene(cells);
  Tile& high = scene.at(9, 10);
  Tile& low = scene.at(11, 10);
  // Built before the bridges exist, so both the arrival and the removal of the decks must reach
  // the graphs as updates.
  scene.terrain.computeAllPassabilityGraphs();
  Overlay& highPiece = scene.overlay("KBRIDGE2", 24);
  Overlay& lowPiece = scene.overlay("KLOWBRIDGE", 74);
  scene.place(highPiece, high);
  scene.place(lowPiece, low);

  EXPECT_EQ(high.onBridgeLandType, LandType::Road);  // a high deck is road
  EXPECT_EQ(low.onBridgeLandType, LandType::Rough);  // a low one has its overlay's land
  EXPECT_EQ(high.landType, LandType::Water);
  // The water lies at height 0, so the high deck is at 4 and the low one at 0. A deck at 0 is
  // still a deck; its absence is marked by kNoDeck, as the last check of this test shows.
  EXPECT_EQ(scene.terrain.levels().deck[std::size_t(high.index)], 4);
  EXPECT_EQ(scene.terrain.levels().deck[std::size_t(low.index)], 0);
  EXPECT_EQ(scene.occupation.getBridgeOnTile(high), &highPiece);
  // With a bridge on the cell the plain question is answered for the deck, hence Ground over
  // water. Passing true looks beneath it and finds the water.
  EXPECT_EQ(scene.occupation.getTileZone(high), ZoneType::Ground);
  EXPECT_EQ(scene.occupation.getTileZone(high, true), ZoneType::Water);

  // Walkers use the decks; boats the water, under the high deck but not the low one.
  EXPECT_TRUE(scene.hasNode(high, SpeedType::Foot, true, NodeLayer::Deck));
  EXPECT_FALSE(scene.hasNode(high, SpeedType::Foot, true, NodeLayer::Ground));
  EXPECT_TRUE(scene.hasNode(low, SpeedType::Foot, true, NodeLayer::Deck));
  EXPECT_TRUE(scene.hasNode(high, SpeedType::Float, false, NodeLayer::Ground));
  EXPECT_FALSE(scene.hasNode(low, SpeedType::Float, false, NodeLayer::Ground));
  // Going from x = 8 to x = 10 leads through x = 9, under the high deck, and is open. Going from x
  // = 10 to x = 12 leads through x = 11, where the low deck has taken the boat's ground node, so
  // the channel is cut there.
  EXPECT_TRUE(scene.terrain.areInSameMovementZone(scene.at(8, 10), scene.at(10, 10), SpeedType::Float, false, false));
  EXPECT_FALSE(scene.terrain.areInSameMovementZone(scene.at(10, 10), scene.at(12, 10), SpeedType::Float, false, false));
  // One cell is one zone, deck or ground (the water under the deck has no node for walkers).
  EXPECT_TRUE(scene.terrain.areInSameMovementZone(high, high, SpeedType::Foot, true, false, true));

  // Destroying the decks removes their nodes only; the low bridge no longer
  // closes the water.
  scene.occupation.unoccupyTileRange(high, highPiece);
  scene.occupation.unoccupyTileRange(low, lowPiece);
  EXPECT_FALSE(high.onBridgeLandType.has_value());
  EXPECT_FALSE(scene.hasNode(high, SpeedType::Foot, true, NodeLayer::Deck));
  EXPECT_TRUE(scene.hasNode(high, SpeedType::Float, false, NodeLayer::Ground));
  EXPECT_FALSE(scene.hasNode(low, SpeedType::Foot, true, NodeLayer::Deck));
  EXPECT_TRUE(scene.hasNode(low, SpeedType::Float, false, NodeLayer::Ground));
  // The same pair of cells was in two zones while the low deck stood. Removing it gave x = 11 its
  // ground node back and joined them again.
  EXPECT_TRUE(scene.terrain.areInSameMovementZone(scene.at(10, 10), scene.at(12, 10), SpeedType::Float, false, false));
  EXPECT_EQ(scene.terrain.levels().deck[std::size_t(high.index)], CellLevels::kNoDeck);
}

// --- occupation and land types ---------------------------------------------------

TEST(TileOccupation, LandTypesFollowTheFirstDecidingObject) {
  Scene scene;
  Tile& cell = scene.at(10, 10);
  std::vector<std::string> events;
  // Each change is noted as its type, the object's name and the number of cells, so one comparison
  // at the end checks both the order of the events and how far each one reached.
  auto unsubscribe = scene.occupation.onChange.subscribe([&](const TileOccupationChange& c) {
    events.push_back(std::string(occupationChangeTypeName(c.type)) + " " + c.object.name + " " +
                     std::to_string(c.tiles.size()));
  });
  Overlay& ore = scene.overlay("KORE01");
  Overlay& wall = scene.overlay("KWALL");
  Overlay& rocks = scene.overlay("KROCKS");
  scene.place(ore, cell);
  EXPECT_EQ(cell.landType, LandType::Tiberium);
  scene.place(wall, cell);
  EXPECT_EQ(cell.landType, LandType::Tiberium) << "the ore came first";
  // The wall has been on the cell all along without deciding its land. Once the ore leaves, the
  // land must be worked out again from what remains, not put straight back to Clear.
  scene.occupation.unoccupyTileRange(cell, ore);
  EXPECT_EQ(cell.landType, LandType::Wall);
  scene.occupation.unoccupyTileRange(cell, wall);
  EXPECT_EQ(cell.landType, LandType::Clear);
  // An overlay's own land, and the cell's loaded land back once it leaves.
  scene.place(rocks, cell);
  EXPECT_EQ(cell.landType, LandType::Rock);
  scene.occupation.unoccupyTileRange(cell, rocks);
  EXPECT_EQ(cell.landType, LandType::Clear);
  // A wall building over four cells; refresh recomputes without moving anything.
  Building& wallBuilding = scene.building("KWALL", 2, 2);
  scene.place(wallBuilding, scene.at(11, 11));
  // (12, 12) is the far corner of the 2 x 2 foundation placed at (11, 11), so this shows that the
  // land type reaches the whole range and not just the corner cell.
  EXPECT_EQ(scene.at(12, 12).landType, LandType::Wall);
  scene.occupation.refreshTile(scene.at(11, 11), wallBuilding);
  // Occupying twice keeps one entry.
  scene.occupation.occupySingleTile(cell, ore);
  scene.occupation.occupySingleTile(cell, ore);
  EXPECT_EQ(scene.occupation.getObjectsOnTile(cell).size(), 1u);
  // The last two entries are both "added KORE01 1": occupying a cell again raises the event again,
  // although the cell's list keeps one entry. A subscriber cannot take each "added" as a new
  // object.
  EXPECT_EQ(events, (std::vector<std::string>{"added KORE01 1", "added KWALL 1", "removed KORE01 1", "removed KWALL 1",
                                              "added KROCKS 1", "removed KROCKS 1", "added KWALL 4",
                                              "refreshed KWALL 4", "added KORE01 1", "added KORE01 1"}));
  // The handler writes to a local vector that is destroyed before the scene, so it is detached
  // while the vector still exists.
  unsubscribe();
}

TEST(TileOccupation, RockCellsStayRock) {
  // Behind a cliff of height 4, the cliff-back rule makes the lower cells Rock.
  const auto map = test::generatedMap(0);
  GameMap game(map, test::temperateTheater(), passabilityRules(), test::firstVariant());
  Tile* rock = nullptr;
  for (Tile* tile : game.tiles().getAll())
    if (tile->landType == LandType::Rock) rock = tile;
  // The loop keeps the last Rock cell it meets. Should the generated map have none, the test stops
  // here before the pointer is used.
  ASSERT_NE(rock, nullptr);
  Overlay wall(1, "KWALL", passabilityRules().getOverlay("KWALL"), ObjectArt{}, 2);
  game.tileOccupation().occupyTileRange(*rock, wall);
  EXPECT_EQ(rock->landType, LandType::Rock);
  EXPECT_EQ(game.tileOccupation().getBaseLandType(*rock), LandType::Rock);
  // The wall is a local declared after the map and is destroyed first, so it is taken off the cell
  // before the occupation would be left listing a dead object.
  game.tileOccupation().unoccupyTileRange(*rock, wall);
}

TEST(TileOccupation, LayersZonesAndEmptyCells) {
  Scene scene;
  Tile& cell = scene.at(10, 10);
  const std::size_t empty = scene.occupation.getEmptyTiles().size();
  EXPECT_EQ(empty, scene.tiles.getAll().size());
  Aircraft& hawk = scene.make<Aircraft>("KHAWK", scene.techno("KHAWK", ObjectType::Aircraft), scene.art());
  Building& power = scene.building("KPOWR", 1, 1);
  scene.place(hawk, cell);
  scene.place(power, cell);
  // Set after the aircraft was placed, and changed again below without occupying the cell anew.
  // The layer queries must therefore read the zone when asked and not remember the layer from the
  // time of placement.
  hawk.zone = ZoneType::Air;
  using Objects = std::vector<GameObject*>;
  EXPECT_EQ(scene.occupation.getObjectsOnTileByLayer(cell, LayerType::Air), (Objects{&hawk}));
  EXPECT_EQ(scene.occupation.getObjectsOnTileByLayer(cell, LayerType::Ground), (Objects{&power}));
  // Results come in the order the objects were placed, which the comparisons rely on.
  EXPECT_EQ(scene.occupation.getObjectsOnTileByLayer(cell, LayerType::All), (Objects{&hawk, &power}));
  hawk.zone = ZoneType::Ground;  // landed
  EXPECT_EQ(scene.occupation.getGroundObjectsOnTile(cell), (Objects{&hawk, &power}));
  EXPECT_EQ(errorOf([&] { scene.occupation.getObjectsOnTileByLayer(cell, LayerType(5)); }),
            "Unhandled layer type \"5\"");
  EXPECT_TRUE(scene.occupation.isTileOccupiedBy(cell, power));
  EXPECT_FALSE(scene.occupation.isTileOccupiedBy(scene.at(10, 11), power));
  // Two objects stand on the one cell, so the count of empty cells drops by one and not by two.
  EXPECT_EQ(scene.occupation.getEmptyTiles().size(), empty - 1);
  // A unit just off the map stands on a placeholder cell.
  Tile& off = scene.tiles.getPlaceholderTile(-1, 3);
  scene.occupation.occupySingleTile(off, hawk);
  EXPECT_EQ(scene.occupation.getObjectsOnTile(off), (Objects{&hawk}));
  EXPECT_EQ(off.landType, LandType::Rock);
}

TEST(TileOccupation, LandTypeStateRoundTripsAndRestoresStrictly) {
  std::vector<CellSpec> water{{10, 10, kWater, 0, 0}};
  Scene scene(water), other(water);
  scene.place(scene.overlay("KORE01"), scene.at(9, 9));
  scene.place(scene.overlay("KBRIDGE2", 24), scene.at(10, 10));
  const data::StateValue state = scene.occupation.captureState();
  // An entry is the cell's index, its land and its deck's land, with -1 for no deck. The ore cell
  // has land 9 (Tiberium) and no deck; the bridge cell has land 7 (Water) and deck land 1 (Road).
  // Untouched cells are left out, while the bridge cell is listed for its deck although its own
  // land never changed.
  EXPECT_EQ(state.toJson(), "{\"version\":1,\"landTypes\":[[" + std::to_string(scene.at(9, 9).index) + ",9,-1],[" +
                                std::to_string(scene.at(10, 10).index) + ",7,1]]}");
  EXPECT_NE(other.occupation.getHash(), scene.occupation.getHash());
  // The other scene has the same map but no objects. Equal hashes after the restore show that the
  // hash depends on the land types and not on the overlays that caused them.
  other.occupation.restoreState(state);
  EXPECT_EQ(other.occupation.getHash(), scene.occupation.getHash());
  EXPECT_EQ(other.at(10, 10).onBridgeLandType, LandType::Road);

  const std::string index = std::to_string(scene.at(9, 9).index);
  struct Case {
    std::string json, message;
  };
  const Case cases[] = {
      {"[]", "Invalid tile occupation state: expected an object"},
      {"{\"landTypes\":[]}", "Unsupported tile occupation state version: undefined"},
      {"{\"version\":2,\"landTypes\":[]}", "Unsupported tile occupation state version: 2"},
      {"{\"version\":1}", "Invalid tile occupation state: landTypes"},
      {"{\"version\":1,\"landTypes\":[[" + index + ",11,-1]]}", "Invalid tile occupation state: landTypes[0]"},
      {"{\"version\":1,\"landTypes\":[[" + index + ",1]]}", "Invalid tile occupation state: landTypes[0]"},
      {"{\"version\":1,\"landTypes\":[[0.5,1,-1]]}", "Invalid tile occupation state: landTypes[0]"},
      {"{\"version\":1,\"landTypes\":[[0,1,-1]]}", "Invalid tile occupation state: landTypes[0]"},  // no cell 0
      {"{\"version\":1,\"landTypes\":[[" + index + ",1,-1],[" + index + ",1,-1]]}",
       "Invalid tile occupation state: landTypes[1]"},
  };
  // Taken once, before the loop, so every rejected state is measured against the same good one.
  // The last case matters most: its first entry is valid and would turn cell (9, 9) from land 9 to
  // land 1. If entries were applied as they were read, the duplicate after it would be refused too
  // late and the hash would differ.
  const std::uint32_t before = other.occupation.getHash();
  for (const Case& c : cases) {
    EXPECT_EQ(errorOf([&] { other.occupation.restoreState(data::StateValue::parse(c.json)); }), c.message) << c.json;
    EXPECT_EQ(other.occupation.getHash(), before) << "a rejected state changes nothing";
  }
}

// --- occlusion and the techno index ---------------------------------------------

TEST(TileOcclusion, TallObjectsMarkTheCellsBehindThem) {
  Scene scene;
  ObjectArt tall;
  tall.canHideThings = true;
  tall.occupyHeight = 4;
  tall.foundation = {2, 2};
  Building& a = scene.make<Building>("KPOWR", passabilityRules().getBuilding("KPOWR"), tall);
  Building& b = scene.make<Building>("KPOWR", passabilityRules().getBuilding("KPOWR"), tall);
  // The occluder's cells are worked out from its position, so the tile is set before it is added.
  // Nothing here goes through the occupation.
  a.position.tile = &scene.at(10, 10);
  b.position.tile = &scene.at(11, 10);
  TileOcclusion occlusion(scene.tiles);
  occlusion.addOccluder(a);
  occlusion.addOccluder(b);
  EXPECT_TRUE(scene.at(8, 8).occluded);                                // two steps up-left of a's back corner
  EXPECT_EQ(occlusion.getOccludersOnTile(scene.at(9, 9)).size(), 2u);  // (-1,-1) of a, (-2,-1) of b
  EXPECT_EQ(occlusion.getOccludedTiles(a).size(), 6u);
  occlusion.removeOccluder(a);
  // From b at (11, 10) this cell is (-3, -2), out of its reach, so a was the one object hiding it.
  // Cell (9, 9) had two, and its flag stays until the second is removed.
  EXPECT_FALSE(scene.at(8, 8).occluded);
  EXPECT_TRUE(scene.at(9, 9).occluded) << "b still hides it";
  occlusion.removeOccluder(b);
  EXPECT_FALSE(scene.at(9, 9).occluded);
  ObjectArt low = tall;
  // The height stays at 4, so canHideThings alone decides that nothing is marked.
  low.canHideThings = false;
  Building& flat = scene.make<Building>("KPOWR", passabilityRules().getBuilding("KPOWR"), low);
  flat.position.tile = &scene.at(10, 10);
  occlusion.addOccluder(flat);
  EXPECT_FALSE(scene.at(9, 9).occluded);
}

TEST(TechnosByTile, BuildingsAreKeyedByTheirCentre) {
  Scene scene;
  TechnosByTile index(scene.tiles.getMapSize());
  Building& factory = scene.building("KWEAP", 3, 3);
  factory.position.tile = &scene.at(8, 8);
  factory.centerTile = &scene.at(9, 9);
  Infantry& rifle = scene.make<Infantry>("KRIFLE", scene.techno("KRIFLE", ObjectType::Infantry), scene.art());
  rifle.position.tile = &scene.at(12, 12);
  index.add(factory);
  index.add(rifle);
  using Found = std::vector<Techno*>;
  // A range is x, y, width and height. {9, 9, 1, 1} is the centre cell alone and finds the
  // factory; the same size at its corner (8, 8) finds nothing, although the building stands there.
  EXPECT_EQ(index.queryRange({9, 9, 1, 1}), (Found{&factory}));
  EXPECT_EQ(index.queryRange({8, 8, 1, 1}), Found{});
  // Five cells from 8 run up to and including 12, so the infantry at (12, 12) sits on the last
  // cell of the range.
  EXPECT_EQ(index.queryRange({8, 8, 5, 5}), (Found{&factory, &rifle}));
  // The index follows a unit that changes cells.
  rifle.position.moveToTileCell(scene.at(5, 12), 2);
  EXPECT_EQ(index.queryRange({8, 8, 5, 5}), (Found{&factory}));
  EXPECT_EQ(index.queryRange({5, 12, 1, 1}), (Found{&rifle}));
  index.remove(factory);
  EXPECT_FALSE(index.contains(factory));
  EXPECT_EQ(index.queryRange({0, 0, 40, 40}), (Found{&rifle}));
  // ... until it is removed.
  index.remove(rifle);
  // Moves back into a cell that the query covers. Had the index gone on following the position
  // after the removal, the unit would show up again.
  rifle.position.moveToTileCell(scene.at(12, 12), 2);
  EXPECT_EQ(index.queryRange({0, 0, 40, 40}), Found{});
}

// --- obstacles and zones ---------------------------------------------------------

TEST(Passability, ObstaclesForAMover) {
  Scene scene;
  Tile& cell = scene.at(10, 10);
  // Reduces each obstacle to a name and a number, which compare easily and print readably when a
  // check fails. The order is kept as found.
  auto kinds = [&](const GameObject& unit, bool onBridge = false) {
    std::vector<std::pair<std::string, int>> out;
    for (const Obstacle& o : scene.terrain.findObstacles({&cell, onBridge}, unit))
      out.emplace_back(o.object->name, int(o.kind));
    return out;
  };
  using Kinds = std::vector<std::pair<std::string, int>>;
  const auto& rifleRules = scene.techno("KRIFLE", ObjectType::Infantry);
  Infantry& standing = scene.make<Infantry>("KRIFLE", rifleRules, scene.art());
  Infantry& walker = scene.make<Infantry>("KRIFLE", rifleRules, scene.art());
  Vehicle& tank = scene.make<Vehicle>("KTANK", scene.techno("KTANK", ObjectType::Vehicle), scene.art(), 3.0);
  standing.position.desiredSubCell = 2;
  scene.place(standing, cell);
  walker.position.desiredSubCell = 4;
  EXPECT_EQ(kinds(walker), Kinds{}) << "another sub-cell";
  walker.position.desiredSubCell = 2;
  EXPECT_EQ(kinds(walker), (Kinds{{"KRIFLE", int(ObstacleKind::Unit)}}));
  // The tank was given no sub-cell, yet the infantry is in its way: a vehicle needs the whole
  // cell, whereas the walker collides just when it wants the same sub-cell.
  EXPECT_EQ(kinds(tank), (Kinds{{"KRIFLE", int(ObstacleKind::Unit)}}));
  EXPECT_EQ(kinds(tank, true), Kinds{}) << "the infantry stands below the deck";
  EXPECT_EQ(kinds(standing), Kinds{}) << "a unit is no obstacle to itself";
  // Cleared so that the next lists hold the newly placed object alone.
  scene.occupation.unoccupyTileRange(cell, standing);
  // A unit listed on a cell it does not stand on has reserved it.
  tank.position.tile = &scene.at(10, 11);
  scene.occupation.occupySingleTile(cell, tank);
  walker.position.desiredSubCell = 3;
  EXPECT_EQ(kinds(walker), (Kinds{{"KTANK", int(ObstacleKind::Unit)}}));
  scene.occupation.unoccupySingleTile(cell, tank);
  // Crushables for tracked movers, trees in the wanted sub-cell for infantry, gates for all.
  scene.place(scene.overlay("KSANDBAG"), cell);
  EXPECT_EQ(kinds(tank), (Kinds{{"KSANDBAG", int(ObstacleKind::Crushable)}}));
  EXPECT_EQ(kinds(walker), (Kinds{{"KSANDBAG", int(ObstacleKind::Static)}}));
  // A second scene, because the sandbags are still on the first one's cell and would appear in
  // every list.
  Scene grove;
  Tile& treeCell = grove.at(10, 10);
  grove.place(grove.tree("KTREE01"), treeCell);    // sub-cells 0..3
  grove.place(grove.tree("KGATETREE"), treeCell);  // a gate on sub-cells 0..2
  Infantry& scout = grove.make<Infantry>("KRIFLE", rifleRules, grove.art());
  auto groveKinds = [&] {
    Kinds out;
    for (const Obstacle& o : grove.terrain.findObstacles({&treeCell, false}, scout))
      out.emplace_back(o.object->name, int(o.kind));
    return out;
  };
  // Sub-cell 4 is free of the tree; the gate is in everyone's way.
  scout.position.desiredSubCell = 4;
  EXPECT_EQ(groveKinds(), (Kinds{{"KGATETREE", int(ObstacleKind::Gate)}}));
  scout.position.desiredSubCell = 2;
  // Sub-cell 2 lies within both objects' ranges. The tree is listed now that its sub-cell is
  // wanted, and it comes first because it was placed first.
  EXPECT_EQ(groveKinds(),
            (Kinds{{"KTREE01", int(ObstacleKind::TerrainObject)}, {"KGATETREE", int(ObstacleKind::Gate)}}));
}

TEST(Passability, MovementZones) {
  // A band of water two cells wide across the map keeps walkers apart (one
  // cell wide, a diagonal step would cross it).
  std::vector<CellSpec> cells;
  // A diagonal step changes x + y by at most 2. With water on 20 and 21, getting from 19 to 22
  // takes a change of 3, which no single step makes; with water on 20 alone, a step from 19 to 21
  // would jump it.
  for (int x = 0; x < 24; ++x)
    for (int y = 0; y < 24; ++y)
      if (x + y == 20 || x + y == 21) cells.push_back({x, y, kWater, 0, 0});
  Scene scene(cells);
  Tile& north = scene.at(9, 9);
  Tile& south = scene.at(12, 12);
  Tile& lake = scene.at(10, 10);
  EXPECT_FALSE(scene.terrain.areInSameMovementZone(north, south, SpeedType::Foot, false, false, true));
  EXPECT_TRUE(scene.terrain.areInSameMovementZone(north, scene.at(8, 9), SpeedType::Foot, false, false, true));
  // Winged movers have no graph to look an island up in, so the answer must come without one, and
  // the water does not matter to them.
  EXPECT_TRUE(scene.terrain.areInSameMovementZone(north, south, SpeedType::Winged, false, false));
  // A cell is in one zone with itself even where the mover has no node. The next check, between
  // two different water cells, shows that sharing island 0 is not enough.
  EXPECT_TRUE(scene.terrain.areInSameMovementZone(lake, lake, SpeedType::Foot, false, false));
  EXPECT_FALSE(scene.terrain.areInSameMovementZone(lake, scene.at(11, 9), SpeedType::Foot, false, false))
      << "two cells without nodes are not one zone";
  EXPECT_THROW(scene.terrain.getPassabilityGraph(SpeedType::Winged, false), std::invalid_argument);
  EXPECT_THROW(scene.terrain.computePath(SpeedType::Foot, true, north, false, south, false), std::logic_error);
  // The key is the speed type's number, an underscore, and 1 for infantry or 0 for others.
  EXPECT_EQ(Terrain::graphKey(SpeedType::Wheel, false), "2_0");
  EXPECT_EQ(Terrain::graphKey(SpeedType::Foot, true), "0_1");
}

TEST(Passability, CellsOutsideThePlayableBoundsAreClosed) {
  const auto map = test::generatedMap(0);
  GameMap game(map, test::temperateTheater(), passabilityRules(), test::firstVariant());
  int inside = 0, outside = 0;
  for (Tile* tile : game.tiles().getAll()) {
    // Other land may be closed to wheels for its own sake, so just Clear cells are kept, where the
    // bounds are what is being tested.
    if (tile->landType != LandType::Clear) continue;
    const bool open = game.terrain().getPassableSpeed(*tile, SpeedType::Wheel, false, false) > 0;
    EXPECT_EQ(open, game.isWithinBounds(*tile)) << tile->id;
    (open ? inside : outside)++;
    // A cell outside the bounds counts as being in the same zone as the map's first cell, though
    // it has no node for this mover. This differs from the two water cells in the zone test above,
    // which lie within bounds and are kept apart.
    if (!open)
      EXPECT_TRUE(
          game.terrain().areInSameMovementZone(*tile, *game.tiles().getAll().front(), SpeedType::Wheel, false, false));
  }
  // Both counts must be above zero, or the loop could pass without having met one of the two kinds
  // of cell.
  EXPECT_GT(inside, 0);
  EXPECT_GT(outside, 0);
}

// --- incremental updates -----------------------------------------------------------

TEST(Passability, IslandsAfterUpdatesEqualAFullRebuild) {
  const auto map = test::generatedMap(1);
  GameMap game(map, test::temperateTheater(), passabilityRules(), test::firstVariant());
  const auto bounds = [&](const Tile& t) { return game.isWithinBounds(t); };
  // Builds every graph before the first change, so all that follows reaches them as updates.
  game.terrain().computeAllPassabilityGraphs();
  const std::vector<Tile*>& all = game.tiles().getAll();
  std::deque<ObjectArt> arts;
  // Objects stay here even after they leave the map; removal touches the placed list alone. The
  // vector therefore never shrinks, and its size plus one is a fresh id each time.
  std::vector<std::unique_ptr<GameObject>> objects;
  std::vector<std::pair<GameObject*, Tile*>> placed;
  std::uint32_t seed = 2024;
  // A small generator with a set seed, so a failing round comes back the same on every run. The
  // multiplication wraps at 32 bits by design, and the low 8 bits are dropped because in such
  // generators they repeat after short cycles. n must not be 0, which is why the removal branch
  // checks for an empty list first.
  auto next = [&](std::size_t n) {
    seed = seed * 1664525u + 1013904223u;
    return std::size_t(seed >> 8) % n;
  };
  const char* overlays[] = {"KWALL", "KSANDBAG", "KORE01", "KROCKS"};
  const char* buildings[] = {"KPOWR", "KWEAP", "KLFENCE"};
  for (int round = 0; round < 300; ++round) {
    const std::size_t changes = 1 + next(4);
    for (std::size_t i = 0; i < changes; ++i) {
      if (!placed.empty() && next(3) == 0) {
        const std::size_t k = next(placed.size());
        game.tileOccupation().unoccupyTileRange(*placed[k].second, *placed[k].first);
        placed.erase(placed.begin() + std::ptrdiff_t(k));
        continue;
      }
      // Any cell will do, even one already occupied or at the map's edge. Overlapping objects are
      // wanted here, since removing one of them must leave the cell as the others make it.
      Tile* tile = all[next(all.size())];
      GameObject* object = nullptr;
      if (next(2) == 0) {
        const char* name = overlays[next(std::size(overlays))];
        const auto& rules = passabilityRules().getOverlay(name);
        arts.emplace_back();
        objects.push_back(std::make_unique<Overlay>(int(objects.size()) + 1, name, rules, arts.back(), rules.index));
      } else {
        const char* name = buildings[next(std::size(buildings))];
        arts.emplace_back();
        arts.back().foundation = {1 + int(next(3)), 1 + int(next(3))};
        objects.push_back(std::make_unique<Building>(int(objects.size()) + 1, name,
                                                     passabilityRules().getBuilding(name), arts.back()));
      }
      object = objects.back().get();
      object->position.tile = tile;
      game.tileOccupation().occupyTileRange(*tile, *object);
      placed.emplace_back(object, tile);
    }
    // Graphs are compared in rounds 24, 49 and so on up to 299, twelve times in all. In between,
    // changes are left to gather, so that an update has to cope with several rounds at once.
    if (round % 25 != 24) {
      // Touch one graph now and then, so that updates pile up unevenly.
      (void)game.terrain().getPassabilityGraph(SpeedType(next(7)), next(2) == 1);
      continue;
    }
    // The reference terrain is built over the same tiles and occupation and with the same bounds,
    // so a difference can come just from how the updates were applied.
    Terrain fresh(game.tiles(), game.tileOccupation(), passabilityRules(), data::TheaterKind::Temperate, bounds);
    fresh.computeAllPassabilityGraphs();
    for (int speed = 0; speed < 7; ++speed) {
      for (bool infantry : {false, true}) {
        const auto& updated = game.terrain().getPassabilityGraph(SpeedType(speed), infantry);
        const auto& rebuilt = fresh.getPassabilityGraph(SpeedType(speed), infantry);
        // The counts are compared first, then the island number of each node. Matching groups
        // would not do: the numbers themselves must agree, so an update has to renumber islands
        // just as a full build would.
        ASSERT_EQ(updated.islandCount(), rebuilt.islandCount()) << "round " << round << " graph " << speed;
        for (const Tile* tile : all)
          for (NodeLayer layer : {NodeLayer::Ground, NodeLayer::Deck})
            ASSERT_EQ(updated.getIsland({tile->index, layer}), rebuilt.getIsland({tile->index, layer}))
                << "round " << round << " graph " << Terrain::graphKey(SpeedType(speed), infantry) << " cell "
                << tile->id;
      }
    }
  }
}
