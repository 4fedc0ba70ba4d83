// The map model's cells, bounds and map object: the generated maps built into
// cells, small hand-written maps for the cliff rule, smoothing, heights and
// the edge of the diamond, and bounds and clamping against values worked out
// by hand from the maps' Size and LocalSize.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/log.h"
#include "engine/map_model_support.h"
#include "gamegen/writers/tmp_writer.h"
#include "sim/map/game_map.h"
#include "sim/map/map_bounds.h"
#include "sim/map/terrain.h"
#include "sim/map/tile_collection.h"
#include "sim/map/tile_finders.h"

using namespace kestrum;
using namespace kestrum::sim;
using data::LandType;
using data::ObjectType;
using data::theaters::TheaterType;
using test::CellSpec;
using test::firstVariant;
using test::mapOfCells;

namespace {

// Generated temperate tile numbers (gamegen/writers/theater_assets.h).
constexpr int kClear = gamegen::kTemClearTile, kRoughLat = gamegen::kTemRoughLatTile;
constexpr int kClearToRough = gamegen::kTemClearToRoughTile, kRoughGround = gamegen::kTemRoughGroundTile;
constexpr int kRamp = gamegen::kTemRampTile, kRampSmooth = gamegen::kTemRampSmoothTile;
constexpr int kCliff = gamegen::kTemCliffTile, kWater = gamegen::kTemWaterTile;

TileCollection cellsOf(const data::MapFile& map, const data::Rules& rules = test::generatedRules(),
                       const data::theaters::Theater& theater = test::temperateTheater()) {
  return TileCollection(map, theater, rules, firstVariant());
}

const GameMap& duel() {
  static const GameMap map(test::generatedMap(0), test::temperateTheater(), test::generatedRules(), firstVariant());
  return map;
}

Tile& display(const GameMap& map, int dx, int dy) {
  Tile* tile = map.tiles().getByDisplayCoords(dx, dy);
  if (!tile) throw std::runtime_error("no cell at display " + std::to_string(dx) + "," + std::to_string(dy));
  return *tile;
}

std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// The small map most cell tests use: 6 x 6 cells of Size, so rx and ry run
// 0..11 and display coordinates 11 x 12.
constexpr int kSmallW = 6, kSmallH = 6;

}  // namespace

// --- units ---------------------------------------------------------------------

TEST(Coords, HeightsAndSubCells) {
  // cos(pi/4) / cos(pi/6) through the table sine: close to sqrt(2/3), not equal.
  EXPECT_NEAR(Coords::zScale(), 0.8164966, 2e-3);
  EXPECT_DOUBLE_EQ(Coords::tileHeightToWorld(2), 256 * Coords::zScale());
  EXPECT_DOUBLE_EQ(Coords::worldToTileHeight(Coords::tileHeightToWorld(3)), 3);
  const std::pair<int, Vector2> subCells[] = {
      {0, {128, 128}}, {1, {64, 64}}, {2, {192, 64}}, {3, {64, 192}}, {4, {192, 192}}};
  for (const auto& [n, offset] : subCells) {
    EXPECT_EQ(Coords::subCellOffset(n).x, offset.x) << n;
    EXPECT_EQ(Coords::subCellOffset(n).y, offset.y) << n;
  }
  EXPECT_EQ(errorOf([] { Coords::subCellOffset(5); }), "Unknown sub-cell 5");
  EXPECT_EQ(kInfantrySubCells, (std::array<int, 3>{2, 4, 3}));
}

// --- cells ---------------------------------------------------------------------

TEST(TileCollection, HoldsEveryMapCellInBothArrays) {
  const TileCollection& tiles = duel().tiles();
  // Size 40 x 30: rx + ry spans W + H, the display 2W - 1 columns by 2H rows.
  EXPECT_EQ(tiles.getMapSize().width, 70);
  EXPECT_EQ(tiles.getMapSize().height, 70);
  EXPECT_EQ(tiles.getDisplaySize().width, 79);
  EXPECT_EQ(tiles.getDisplaySize().height, 60);
  ASSERT_EQ(tiles.getAll().size(), 79u * 30u);
  int previous = -1;
  for (Tile* tile : tiles.getAll()) {
    ASSERT_EQ(tiles.getByMapCoords(tile->rx, tile->ry), tile);
    ASSERT_EQ(tiles.getByDisplayCoords(tile->dx, tile->dy), tile);
    ASSERT_EQ(tile->index, tile->rx + tile->ry * 70);
    ASSERT_GT(tile->index, previous) << "storage order";
    previous = tile->index;
    ASSERT_EQ(tile->id, std::to_string(tile->rx) + "_" + std::to_string(tile->ry));
  }
  // Outside the arrays, and holes the diamond leaves inside them.
  for (auto [x, y] : {std::pair{-1, 5}, {5, -1}, {70, 0}, {0, 70}, {0, 0}, {69, 69}})
    EXPECT_EQ(tiles.getByMapCoords(x, y), nullptr) << x << "," << y;
  for (auto [x, y] : {std::pair{-1, 0}, {79, 0}, {0, 60}, {1, 0}, {0, 1}})
    EXPECT_EQ(tiles.getByDisplayCoords(x, y), nullptr) << x << "," << y;
}

TEST(TileCollection, TakesTerrainAndLandTypesFromTheImages) {
  const TileCollection& tiles = duel().tiles();
  int water = 0, beach = 0, cliff = 0, rough = 0, ramps = 0;
  for (const Tile* t : tiles.getAll()) {
    if (t->tileNum == kWater || t->tileNum == kWater + 1) {
      ++water;
      EXPECT_EQ(t->landType, LandType::Water);
    }
    const struct {
      TerrainType terrain;
      LandType land;
      int* count;
    } kinds[] = {{TerrainType::Shore, LandType::Beach, &beach},
                 {TerrainType::Cliff, LandType::Cliff, &cliff},
                 {TerrainType::Rough, LandType::Rough, &rough}};
    for (const auto& k : kinds) {
      if (t->terrainType != k.terrain) continue;
      ++*k.count;
      EXPECT_EQ(t->landType, k.land) << t->id;
    }
    if (t->rampType != 0) ++ramps;
    EXPECT_FALSE(t->onBridgeLandType);
  }
  EXPECT_GT(water, 0);
  EXPECT_GT(beach, 0);
  EXPECT_GT(cliff, 0);
  EXPECT_GT(rough, 0);
  EXPECT_GT(ramps, 0);
  // The map's cell tag lands on its cell.
  const auto& cellTag = duel().file().cellTags.at(0);
  EXPECT_EQ(tiles.getByMapCoords(cellTag.rx, cellTag.ry)->tag, cellTag.tagId);
}

TEST(TileCollection, NeighboursComeInTheirFixedOrder) {
  const auto map = mapOfCells(kSmallW, kSmallH, {});
  const TileCollection tiles = cellsOf(*map);
  const Tile& centre = *tiles.getByMapCoords(6, 6);
  std::vector<std::pair<int, int>> got;
  for (const Tile* n : tiles.getAllNeighbourTiles(centre)) got.emplace_back(n->rx - 6, n->ry - 6);
  const std::vector<std::pair<int, int>> order = {{1, 1}, {-1, -1}, {-1, 1}, {1, -1}, {0, 1}, {1, 0}, {-1, 0}, {0, -1}};
  EXPECT_EQ(got, order);
  // At the diamond's top corner (display 0,0) only three neighbours exist.
  const Tile& corner = *tiles.getByDisplayCoords(0, 0);
  EXPECT_EQ(corner.rx, 1);
  EXPECT_EQ(corner.ry, 6);
  got.clear();
  for (const Tile* n : tiles.getAllNeighbourTiles(corner)) got.emplace_back(n->rx - 1, n->ry - 6);
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{1, 1}, {1, -1}, {1, 0}}));
  const struct {
    Direction direction;
    int rx, ry;
  } directions[] = {{Direction::Top, 5, 5},    {Direction::TopLeft, 5, 6},    {Direction::TopRight, 6, 5},
                    {Direction::Left, 5, 7},   {Direction::Right, 7, 5},      {Direction::BottomLeft, 6, 7},
                    {Direction::Bottom, 7, 7}, {Direction::BottomRight, 7, 6}};
  for (const auto& d : directions) {
    const Tile* n = tiles.getNeighbourTile(centre, d.direction);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(std::pair(n->rx, n->ry), std::pair(d.rx, d.ry)) << int(d.direction);
  }
  EXPECT_EQ(tiles.getNeighbourTile(corner, Direction::Left), nullptr);

  const auto inRect = tiles.getInRectangle({5, 5, 2, 3});
  std::vector<std::string> ids;
  for (const Tile* t : inRect) ids.push_back(t->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"5_5", "6_5", "5_6", "6_6", "5_7", "6_7"}));
  EXPECT_TRUE(tiles.getInRectangle({-3, -3, 2, 2}).empty());
}

TEST(TileCollection, PlaceholdersAreDetachedRockAtHeightZero) {
  const auto map = mapOfCells(kSmallW, kSmallH, {});
  const TileCollection tiles = cellsOf(*map);
  Tile& p = tiles.getPlaceholderTile(-1, 3);
  EXPECT_TRUE(p.placeholder);
  EXPECT_EQ(p.landType, LandType::Rock);
  EXPECT_EQ(p.z, 0);
  EXPECT_EQ(p.index, -1);
  EXPECT_EQ(p.id, "-1_3");
  EXPECT_EQ(&tiles.getPlaceholderTile(-1, 3), &p);
  EXPECT_EQ(tiles.getByMapCoords(-1, 3), nullptr) << "never part of the map";
}

TEST(TileCollection, CliffsMakeTheLowerCellsBehindThemRock) {
  // A cliff cell at height 4 on (6, 6); its neighbours at height 0 unless said.
  const std::vector<CellSpec> cells = {
      {6, 6, kCliff, 0, 4}, {4, 4, kClear},  // (-2,-2): turns to rock
      {5, 5, kRoughGround},                  // (-1,-1): rough terrain stays
      {5, 7, kClear, 0, 4},                  // (-1,+1): not lower
      {7, 5, kRamp},                         // (+1,-1): a ramp stays
      {6, 7, kClear},                        // (0,+1): turns to rock
      {7, 6, kWater},                        // (+1,0): water behind a cliff turns to rock too
      {7, 7, kClear},                        // (+1,+1): not behind
      {5, 6, kClear},                        // (-1,0): not behind
  };
  const auto map = mapOfCells(kSmallW, kSmallH, cells);
  const struct {
    int rx, ry;
    LandType two, one;  // with CliffBackImpassability 2, and 1
  } expected[] = {
      {6, 6, LandType::Cliff, LandType::Cliff}, {4, 4, LandType::Rock, LandType::Clear},
      {5, 5, LandType::Rough, LandType::Rough}, {5, 7, LandType::Clear, LandType::Clear},
      {7, 5, LandType::Clear, LandType::Clear}, {6, 7, LandType::Rock, LandType::Clear},
      {7, 6, LandType::Rock, LandType::Water},  {7, 7, LandType::Clear, LandType::Clear},
      {5, 6, LandType::Clear, LandType::Clear},
  };
  const TileCollection two = cellsOf(*map, *test::rulesWith("[General]\nCliffBackImpassability=2\n"));
  const TileCollection one = cellsOf(*map, *test::rulesWith("[General]\nCliffBackImpassability=1\n"));
  for (const auto& e : expected) {
    EXPECT_EQ(two.getByMapCoords(e.rx, e.ry)->landType, e.two) << e.rx << "," << e.ry;
    EXPECT_EQ(one.getByMapCoords(e.rx, e.ry)->landType, e.one) << e.rx << "," << e.ry;
  }
}

TEST(TileCollection, SmoothsLatAndRampsExceptInTheSnowTheater) {
  const std::vector<CellSpec> cells = {
      {8, 8, kRoughLat},  // four clear neighbours: clear-to-rough tile of mask 15
      {1, 6, kRoughLat},  // the diamond's top corner: only its BottomRight neighbour exists
      {7, 5, kRamp},      // ramp 1 between flat TopLeft and BottomRight: smoothing tile 2
  };
  const auto map = mapOfCells(kSmallW, kSmallH, cells);
  const TileCollection temperate = cellsOf(*map);
  EXPECT_EQ(temperate.getByMapCoords(8, 8)->tileNum, kClearToRough + 15);
  EXPECT_EQ(temperate.getByMapCoords(1, 6)->tileNum, kClearToRough + 2) << "cells off the diamond are no neighbours";
  EXPECT_EQ(temperate.getByMapCoords(7, 5)->tileNum, kRampSmooth + 2);
  EXPECT_EQ(temperate.getByMapCoords(7, 5)->rampType, 1) << "types stay those of the picked image";

  // The same tiles under the snow theater's type are left as the map has them.
  auto tiles = gamegen::isotempEntries();
  for (auto& e : tiles) e.name.replace(e.name.size() - 4, 4, ".sno");
  const auto snow = test::theaterOf(TheaterType::Snow, gamegen::temperateIni(false), tiles);
  const TileCollection snowy = cellsOf(*map, test::generatedRules(), *snow);
  EXPECT_EQ(snowy.getByMapCoords(8, 8)->tileNum, kRoughLat);
  EXPECT_EQ(snowy.getByMapCoords(1, 6)->tileNum, kRoughLat);
  EXPECT_EQ(snowy.getByMapCoords(7, 5)->tileNum, kRamp);
}

TEST(TileCollection, HeightsAndTheCutoffOfTheBottomRow) {
  const std::vector<CellSpec> cells = {
      {8, 10, kClear, 0, 3},    // display (3, 11): the bottom row, inside columns 1 .. 6
      {11, 7, kClear, 0, 7},    // display (9, 11): the bottom row, right of column 6
      {6, 6, kRamp + 2, 0, 2},  // ramp type 3
  };
  const auto map = mapOfCells(kSmallW, kSmallH, cells);
  const TileCollection tiles = cellsOf(*map);
  EXPECT_EQ(tiles.getByMapCoords(11, 7)->dx, 9);
  EXPECT_EQ(tiles.getMinTileHeight(), 0);
  EXPECT_EQ(tiles.getMaxTileHeight(), 7);
  EXPECT_EQ(tiles.getCutoffTileHeight(), 3);

  // Ramp 3 has corners [a, b, c, d] = [1, 1, 0, 0]: b at (0,0), c at (1,0), a at (0,1), d at (1,1).
  const Tile& ramp = *tiles.getByMapCoords(6, 6);
  ASSERT_EQ(ramp.rampType, 3);
  const struct {
    double fx, fy, height;
  } points[] = {{0, 0, 3}, {1, 0, 2}, {0, 1, 3}, {1, 1, 2}, {0.5, 0.5, 2.5}, {0.25, 1, 2.75}};
  for (const auto& p : points) EXPECT_DOUBLE_EQ(tiles.getHeightAt(ramp, p.fx, p.fy), p.height) << p.fx << "," << p.fy;
  EXPECT_DOUBLE_EQ(tiles.getHeightAt(*tiles.getByMapCoords(5, 5), 0.7, 0.2), 0);
  // The steep ramps rise two levels at one corner.
  EXPECT_EQ(rampCornerHeights(13), (std::array<std::int8_t, 4>{1, 0, 1, 2}));
  EXPECT_EQ(rampCornerHeights(20), (std::array<std::int8_t, 4>{0, 1, 0, 1}));
  EXPECT_EQ(errorOf([] { rampCornerHeights(21); }), "Unknown ramp type 21");
}

TEST(TileCollection, DrawsOneImageVariantPerCellFromTheMapsOwnSource) {
  const auto map = mapOfCells(kSmallW, kSmallH, {{6, 6, kWater}});
  std::vector<std::pair<int, int>> calls;
  const TileCollection tiles(*map, test::temperateTheater(), test::generatedRules(),
                             [&](std::int32_t lo, std::int32_t hi) {
                               calls.emplace_back(lo, hi);
                               return hi;
                             });
  ASSERT_EQ(calls.size(), 11u * 6u);
  EXPECT_EQ(calls.front(), std::pair(0, 2)) << "clear01 and its variants a and b";
  EXPECT_EQ(std::count(calls.begin(), calls.end(), std::pair(0, 3)), 1) << "the water tile has four files";
  EXPECT_EQ(tiles.getByMapCoords(6, 6)->landType, LandType::Water);
}

TEST(TileCollection, RefusesAnImageOfAnUnknownTerrainType) {
  auto cell = gamegen::makeDiamondCell(60, 30, 3, 4);
  cell.terrainType = 3;
  const auto theater = test::theaterOf(TheaterType::Temperate,
                                       "[General]\nRampBase=-1\nRampSmooth=-1\n"
                                       "[TileSet0000]\nSetName=Odd\nFileName=odd\nTilesInSet=1\n",
                                       {{"odd01.tem", std::nullopt, gamegen::writeTmp({1, 1, 60, 30, {cell}})}});
  const auto map = mapOfCells(2, 2, {});
  EXPECT_EQ(errorOf([&] { cellsOf(*map, test::generatedRules(), *theater); }),
            "Tile (1, 2) has unknown terrain type \"3\"");
}

// --- bounds --------------------------------------------------------------------
// kduel.map: Size 0,0,40,30 and LocalSize 2,4,36,22. Its bottom display row
// (dy 59) crosses the plateau at height 4, so the cutoff is max(9, 4) = 9.
//   local:     x 2*2 = 4, y 2*4 - 4 = 4, width 2*min(80 - 2 - 2, 36) = 72,
//              height min(2*(22 + 5) - 1, 2*30 - 2*(4 - 3) - 9) = min(53, 49) = 49
//   buildable: {4, 4 + 4, 72 - 2, 49 - 8} = {4, 8, 70, 41}: screen rows 8 .. 49
//   clamped full: {1, 2, 2*39 - 1/30, 2*29 + 1 - 1/30}

TEST(MapBounds, FollowTheMapFilesRectangles) {
  const MapBounds& bounds = duel().mapBounds();
  EXPECT_EQ(duel().tiles().getCutoffTileHeight(), 4);
  const auto full = bounds.getFullSize();
  EXPECT_EQ(std::tie(full.x, full.y, full.width, full.height), std::make_tuple(0, 0, 80, 60));
  const auto local = bounds.getLocalSize();
  EXPECT_EQ(std::tie(local.x, local.y, local.width, local.height), std::make_tuple(4, 4, 72, 49));
  const auto build = bounds.getBuildableRect();
  EXPECT_EQ(std::tie(build.x, build.y, build.width, build.height), std::make_tuple(4, 8, 70, 41));
  const auto hard = bounds.getClampedFullSize();
  EXPECT_DOUBLE_EQ(hard.width, 78 - 1.0 / 30);
  EXPECT_DOUBLE_EQ(hard.height, 59 - 1.0 / 30);

  // Size 0,0,10,12; the bottom display row is dy 23 and display (7, 23) is cell (16, 18).
  const struct {
    const char* localSize;
    int bottomHeight;
    TileRect local;
  } cases[] = {
      // height min(2*(6+5) - 1, 2*12 - 2*(4-3) - 9) = min(21, 13); width min(20 - 2 - 2, 30) = 16
      {"1,4,30,6", 0, {4, 4, 32, 13}},
      // a bottom row at height 11 cuts two rows more
      {"1,4,30,6", 11, {4, 4, 32, 11}},
      // a short rectangle: min(2*(1+5) - 1, 13) = 11
      {"1,4,30,1", 0, {4, 4, 32, 11}},
      // x 5, width min(20 - 2 - 5, 4) = 4; y 2: min(21, 24 + 2 - 9) = 17
      {"5,2,4,6", 0, {10, 0, 8, 17}},
  };
  for (const auto& c : cases) {
    std::vector<CellSpec> cells;
    if (c.bottomHeight) cells.push_back({16, 18, kClear, 0, c.bottomHeight});
    const auto map = mapOfCells(10, 12, cells, c.localSize);
    const TileCollection tiles = cellsOf(*map);
    const MapBounds b(*map, tiles);
    const auto l = b.getLocalSize();
    EXPECT_EQ(std::tie(l.x, l.y, l.width, l.height), std::tie(c.local.x, c.local.y, c.local.width, c.local.height))
        << c.localSize << " bottom " << c.bottomHeight;
  }
}

TEST(MapBounds, ACellIsInBoundsByItsScreenPoint) {
  const struct {
    int dx, dy, z;
    bool inside;
  } cases[] = {
      {4, 12, 4, true},    // the plateau: screen (4, 8), the top left corner
      {4, 10, 4, false},   // screen (4, 6), above the top
      {3, 13, 4, false},   // screen (3, 9), left of the rectangle
      {74, 48, 0, true},   // the right edge
      {76, 48, 0, false},  // beyond it
      {41, 49, 0, true},   // the bottom edge
      {41, 51, 0, false},  // below it
  };
  for (const auto& c : cases) {
    const Tile& tile = display(duel(), c.dx, c.dy);
    ASSERT_EQ(tile.z, c.z) << c.dx << "," << c.dy;
    EXPECT_EQ(duel().isWithinBounds(tile), c.inside) << c.dx << "," << c.dy;
  }
}

TEST(MapBounds, HardBoundsOfWorldPositions) {
  // With W = 40 the point is (u - v + 40, u + v - 40) for u = x / 256, v = z / 256.
  const struct {
    double u, v;
    bool inside;
  } cases[] = {
      {1.5, 40.5, true},       // (1, 2): the top left corner
      {1.49, 40.5, false},     // (0.99, 1.99)
      {35, 35, true},          // the middle
      {54.475, 15.525, true},  // x 78.95
      {54.49, 15.51, false},   // x 78.98, past 1 + 78 - 1/30
      {50.475, 50.475, true},  // y 60.95
      {50.5, 50.5, false},     // y 61, past 2 + 59 - 1/30
  };
  for (const auto& c : cases)
    EXPECT_EQ(duel().isWithinHardBounds({c.u * 256, 7, c.v * 256}), c.inside) << c.u << "," << c.v;
}

TEST(MapBounds, ClampingFindsTheCellSeenAtTheClampedPoint) {
  const struct {
    int dx, dy;      // the cell clamped
    int toDx, toDy;  // the cell it gives
  } cases[] = {
      // (0, 0) at height 4 clamps to screen (4, 8); display (4, 8) and (4, 10)
      // stand on the plateau and are seen higher; (4, 12) is the first in bounds.
      {0, 0, 4, 12},
      // (78, 58) clamps to (74, 49), whose parity moves it to row 50, past the
      // bottom, so back to 48; the flat cell below it is not high enough.
      {78, 58, 74, 48},
      // Cells in bounds give themselves: a plateau cell is found by walking
      // down from its screen point, a flat one directly.
      {10, 16, 10, 16},
      {10, 12, 10, 12},
      {60, 20, 60, 20},
  };
  for (const auto& c : cases) {
    const Tile& clamped = duel().clampWithinBounds(display(duel(), c.dx, c.dy));
    EXPECT_EQ(std::pair(clamped.dx, clamped.dy), std::pair(c.toDx, c.toDy)) << c.dx << "," << c.dy;
    EXPECT_TRUE(duel().isWithinBounds(clamped));
  }
  for (int dy : {12, 14, 16, 18}) EXPECT_EQ(display(duel(), 10, dy).z, 4);

  // A map that stands so high that no cell is ever seen inside the bounds.
  std::vector<CellSpec> cells;
  const auto flat = mapOfCells(4, 4, {});
  for (const auto& t : flat->tiles) cells.push_back({t.rx, t.ry, kClear, 0, 100});
  const auto high = mapOfCells(4, 4, cells);
  const TileCollection tiles = cellsOf(*high);
  const MapBounds bounds(*high, tiles);
  EXPECT_EQ(errorOf([&] { bounds.clampWithinBounds(*tiles.getAll().front()); }),
            "Exceeded max elevation while trying to clamp tile to map bounds");
}

TEST(MapBounds, TheLocalRectangleOnlyGrows) {
  const auto file = test::generatedMap(0);
  const TileCollection tiles = cellsOf(*file);
  MapBounds bounds(*file, tiles);
  int changes = 0;
  bounds.onLocalSizeChange.subscribe([&] { ++changes; });
  LogCapture log;
  EXPECT_FALSE(bounds.updateLocalSize({3, 4, 30, 20}));
  EXPECT_EQ(log.messages(), std::vector<std::string>{"New map limits must be outside old limits. Skipping."});
  EXPECT_EQ(bounds.getLocalSize().width, 72);
  EXPECT_EQ(changes, 0);
  // 2,3,36,24: {4, 2, 72, min(57, 60 + 0 - 9)} = {4, 2, 72, 51} holds {4, 4, 72, 49}.
  EXPECT_TRUE(bounds.updateLocalSize({2, 3, 36, 24}));
  const auto local = bounds.getLocalSize();
  EXPECT_EQ(std::tie(local.x, local.y, local.width, local.height), std::make_tuple(4, 2, 72, 51));
  const auto build = bounds.getBuildableRect();
  EXPECT_EQ(std::tie(build.x, build.y, build.width, build.height), std::make_tuple(4, 6, 70, 43));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(bounds.updateLocalSize({2, 3, 36, 24}));
  EXPECT_EQ(changes, 1) << "the same rectangle is no change";
}

// --- the map object --------------------------------------------------------------

TEST(GameMap, BuildsEveryGeneratedMapAndPassesItsDataThrough) {
  for (std::size_t i = 0; i < gamegen::generatedMaps().size(); ++i) {
    const auto file = test::generatedMap(i);
    const auto& theater = test::temperateTheater();
    LogCapture log;
    const GameMap map(file, theater, test::generatedRules(), firstVariant());
    EXPECT_TRUE(log.records().empty()) << i << ": " << log.messages().front();
    EXPECT_EQ(map.tiles().getAll().size(), map.file().tiles.size());
    EXPECT_EQ(map.getTheaterType(), TheaterType::Temperate);
  }
  const GameMap& map = duel();
  for (int i = 0; i < 2; ++i) {
    const auto start = map.getStartingLocation(i);
    ASSERT_TRUE(start && *start) << i;
    EXPECT_EQ(std::pair((*start)->rx, (*start)->ry),
              std::pair(map.file().startingLocations[i].rx, map.file().startingLocations[i].ry));
    EXPECT_EQ(map.getTileAtWaypoint(i), *start);
  }
  EXPECT_FALSE(map.getStartingLocation(2));
  EXPECT_FALSE(map.getStartingLocation(-1));
  EXPECT_NE(map.getTileAtWaypoint(10), nullptr);
  EXPECT_EQ(map.getTileAtWaypoint(12), nullptr);
  EXPECT_TRUE(map.getWaypoint(11));
  EXPECT_FALSE(map.getHomeLocation());
  EXPECT_EQ(map.getTags().size(), 2u);
  EXPECT_DOUBLE_EQ(map.getLighting().ambient, 0.9);

  const GameMap campaign(test::generatedMap(2), test::temperateTheater(), test::generatedRules(), firstVariant());
  EXPECT_TRUE(campaign.isCampaign());
  EXPECT_EQ(campaign.getHomeLocation(), std::optional(campaign.getTileAtWaypoint(0)));
  EXPECT_EQ(campaign.getHomeLocation(true), std::optional(campaign.getTileAtWaypoint(1)));
  ASSERT_NE(campaign.getHouse("AVALON"), nullptr);
  EXPECT_TRUE(campaign.getHouse("avalon")->playerControl);
  EXPECT_EQ(campaign.getHouse("Nobody"), nullptr);
  EXPECT_EQ(campaign.getBasic().nextScenario, "kcamp02.map");
}

TEST(GameMap, WiderLimitsDiscardThePassabilityGraphs) {
  GameMap map(test::generatedMap(0), test::temperateTheater(), test::generatedRules(), firstVariant());
  map.terrain().computeAllPassabilityGraphs();
  ASSERT_TRUE(map.terrain().hasPassabilityGraphs());
  LogCapture log;
  map.mapBounds().updateLocalSize({3, 4, 30, 20});
  EXPECT_TRUE(map.terrain().hasPassabilityGraphs()) << "refused limits change nothing";
  map.mapBounds().updateLocalSize({2, 3, 36, 24});
  EXPECT_FALSE(map.terrain().hasPassabilityGraphs());
}

TEST(GameMap, InitialObjectsComeByKindInCreationOrder) {
  const GameMap& map = duel();
  const auto objects = map.getInitialMapObjects();
  const auto& f = map.file();
  const std::pair<ObjectType, std::size_t> runs[] = {
      {ObjectType::Terrain, f.terrains.size()},    {ObjectType::Overlay, f.overlays.size()},
      {ObjectType::Smudge, f.smudges.size()},      {ObjectType::Building, f.structures.size()},
      {ObjectType::Infantry, f.infantries.size()}, {ObjectType::Vehicle, f.vehicles.size()},
      {ObjectType::Aircraft, f.aircrafts.size()},
  };
  std::size_t at = 0;
  for (const auto& [type, count] : runs) {
    ASSERT_GT(count, 0u);
    for (std::size_t i = 0; i < count; ++i, ++at) {
      ASSERT_LT(at, objects.size());
      EXPECT_EQ(objects[at].type, type) << at;
    }
  }
  EXPECT_EQ(at, objects.size());
  EXPECT_EQ(objects.front().terrain, &f.terrains.front());
  EXPECT_EQ(objects.back().unit, &f.aircrafts.back());
  EXPECT_EQ(objects[f.terrains.size() + f.overlays.size() + f.smudges.size() + f.structures.size()].infantry,
            &f.infantries.front());
}

TEST(GameMap, ZonesFollowTheBridgeLevel) {
  Tile water;
  water.landType = LandType::Water;
  Tile beach;
  beach.landType = LandType::Beach;
  Tile bridged = water;
  bridged.onBridgeLandType = LandType::Road;
  EXPECT_EQ(getTileZone(water), ZoneType::Water);
  EXPECT_EQ(getTileZone(beach), ZoneType::Water);
  EXPECT_EQ(getTileZone(bridged), ZoneType::Ground) << "on the deck";
  EXPECT_EQ(getTileZone(bridged, true), ZoneType::Water) << "under it";
  EXPECT_EQ(duel().getTileZone(bridged, true), ZoneType::Water);
}

// --- cell finders -------------------------------------------------------------------

namespace {

using Cells = std::vector<std::pair<int, int>>;

Cells drain(TileFinder& finder) {
  Cells out;
  while (Tile* tile = finder.getNextTile()) out.emplace_back(tile->rx, tile->ry);
  EXPECT_EQ(finder.getNextTile(), nullptr) << "a finder stays done";
  return out;
}

struct SmallMap {
  SmallMap() : file(mapOfCells(kSmallW, kSmallH, {})), tiles(cellsOf(*file)), bounds(*file, tiles) {}
  const Tile& at(int rx, int ry) const { return *tiles.getByMapCoords(rx, ry); }
  std::shared_ptr<const data::MapFile> file;
  TileCollection tiles;
  MapBounds bounds;
};

const TileFinderOptions kAnywhere{.ignoreBounds = true};

}  // namespace

TEST(TileFinders, RingsGoRoundTheFoundationEdgeByEdge) {
  const SmallMap m;
  RadialTileFinder single(m.tiles, m.bounds, m.at(6, 6), {1, 1}, 0, 1, kAnywhere);
  EXPECT_EQ(drain(single), (Cells{{6, 6},  // distance 0
                                  {7, 7},
                                  {6, 7},
                                  {5, 7},  // bottom, right to left
                                  {7, 6},  // right, bottom to top
                                  {5, 5},
                                  {6, 5},
                                  {7, 5},     // top, left to right
                                  {5, 6}}));  // left, top to bottom
  RadialTileFinder wide(m.tiles, m.bounds, m.at(6, 6), {2, 1}, 1, 1, kAnywhere);
  EXPECT_EQ(drain(wide), (Cells{{8, 7}, {7, 7}, {6, 7}, {5, 7}, {8, 6}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {5, 6}}));
  // Cells off the diamond and cells failing the predicate are left out.
  // Around the top corner (1, 6) only (2, 7), (2, 6) and (2, 5) exist.
  TileFinderOptions notSix{.predicate = [](const Tile& t) { return t.ry != 6; }, .ignoreBounds = true};
  RadialTileFinder corner(m.tiles, m.bounds, m.at(1, 6), {1, 1}, 1, 1, notSix);
  EXPECT_EQ(drain(corner), (Cells{{2, 7}, {2, 5}}));
  // Within the playable bounds only, unless told otherwise.
  const GameMap& map = duel();
  const Tile& outside = display(map, 0, 0);
  RadialTileFinder bounded(map.tiles(), map.mapBounds(), outside, {1, 1}, 0, 6);
  for (Tile* t = bounded.getNextTile(); t; t = bounded.getNextTile()) EXPECT_TRUE(map.isWithinBounds(*t)) << t->id;
  RadialTileFinder unbounded(map.tiles(), map.mapBounds(), outside, {1, 1}, 0, 0, kAnywhere);
  EXPECT_EQ(unbounded.getNextTile(), &outside);
}

TEST(TileFinders, TheSquareFinderDrawsAmongTheCellsNotDrawnYet) {
  const SmallMap m;
  std::vector<std::pair<int, int>> draws;
  auto lowest = [&](std::int32_t lo, std::int32_t hi) {
    draws.emplace_back(lo, hi);
    return lo;
  };
  RandomTileFinder inOrder(m.tiles, m.bounds, m.at(6, 6), 1, lowest, kAnywhere);
  EXPECT_EQ(drain(inOrder), (Cells{{5, 5}, {6, 5}, {7, 5}, {5, 6}, {7, 6}, {5, 7}, {6, 7}, {7, 7}}));
  EXPECT_EQ(draws, (std::vector<std::pair<int, int>>{{0, 7}, {0, 6}, {0, 5}, {0, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0}}));

  // A skipped cell still costs its draw; the start cell joins when asked.
  draws.clear();
  TileFinderOptions notFive{.predicate = [](const Tile& t) { return t.ry != 5; }, .ignoreBounds = true};
  RandomTileFinder highest(
      m.tiles, m.bounds, m.at(6, 6), 1,
      [&](std::int32_t lo, std::int32_t hi) {
        draws.emplace_back(lo, hi);
        return hi;
      },
      notFive, true);
  EXPECT_EQ(drain(highest), (Cells{{7, 7}, {6, 7}, {5, 7}, {7, 6}, {6, 6}, {5, 6}}));
  EXPECT_EQ(draws.size(), 9u);
}

TEST(TileFinders, FloodAndLineFinders) {
  const SmallMap m;
  TileFinderOptions block{.predicate = [](const Tile& t) { return t.rx >= 5 && t.rx <= 7 && t.ry >= 5 && t.ry <= 7; },
                          .ignoreBounds = true};
  FloodTileFinder flood(m.tiles, m.bounds, m.at(6, 6), block);
  // Depth first: the neighbour pushed last, (0,-1), is searched next.
  EXPECT_EQ(drain(flood), (Cells{{6, 6}, {6, 5}, {5, 6}, {7, 6}, {6, 7}, {7, 5}, {5, 7}, {5, 5}, {7, 7}}));
  FloodTileFinder refused(m.tiles, m.bounds, m.at(2, 6), block);
  EXPECT_TRUE(drain(refused).empty());

  LineTileFinder down(m.tiles, m.bounds, m.at(6, 6), Direction::Bottom, 3, kAnywhere);
  EXPECT_EQ(drain(down), (Cells{{7, 7}, {8, 8}, {9, 9}}));
  TileFinderOptions skip{.predicate = [](const Tile& t) { return t.rx != 8; }, .ignoreBounds = true};
  LineTileFinder withStart(m.tiles, m.bounds, m.at(6, 6), Direction::Bottom, 3, skip, true);
  EXPECT_EQ(drain(withStart), (Cells{{6, 6}, {7, 7}, {9, 9}}));
  // (9, 3) is off the diamond: the walk ends there.
  LineTileFinder toEdge(m.tiles, m.bounds, m.at(6, 6), Direction::Right, 10, kAnywhere);
  EXPECT_EQ(drain(toEdge), (Cells{{7, 5}, {8, 4}}));
}
