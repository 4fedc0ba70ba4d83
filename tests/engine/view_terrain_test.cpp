// The view's work on game data: the index atlas packer, the world camera's
// sprite geometry and the terrain mesh of a generated map.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "base/log.h"
#include "data/content/mounted_content.h"
#include "data/maps/map_file_loader.h"
#include "data/theaters/theater.h"
#include "data/view/index_atlas.h"
#include "data/view/sprite_geometry.h"
#include "data/view/terrain_mesh.h"
#include "engine/generated_game_support.h"
#include "gamegen/writers/game_folder.h"
#include "gamegen/writers/theater_assets.h"

using namespace kestrum;
using namespace kestrum::data;
using namespace kestrum::data::view;

namespace {

IndexedBitmap bitmap(std::int32_t w, std::int32_t h, std::uint8_t first) {
  IndexedBitmap b{w, h, {}};
  for (std::int32_t i = 0; i < w * h; ++i) b.pixels.push_back(static_cast<std::uint8_t>(first + i));
  return b;
}

std::uint8_t at(const IndexAtlas& atlas, int x, int y) { return atlas.pixels[std::size_t(y * atlas.width + x)]; }

// --- index atlas -------------------------------------------------------------

TEST(IndexAtlas, PadsSortsAndGrowsTheTreeAsTheRulesSay) {
  // Padded sizes: 3x3 -> 6x6, 1x1 -> 4x4, 4x2 -> 6x4. Sorted 6x6, 6x4, 4x4:
  // the 6x4 grows the root right (12x6), the 4x4 then grows it down (12x10).
  const std::vector<IndexedBitmap> images = {bitmap(3, 3, 1), bitmap(1, 1, 50), bitmap(4, 2, 100)};
  const IndexAtlas atlas = packIndexAtlas(images);
  EXPECT_EQ(atlas.width, 12);
  EXPECT_EQ(atlas.height, 10);
  EXPECT_EQ(atlas.rects[0], (AtlasRect{1, 1, 3, 3}));
  EXPECT_EQ(atlas.rects[1], (AtlasRect{1, 7, 1, 1}));
  EXPECT_EQ(atlas.rects[2], (AtlasRect{7, 1, 4, 2}));
  // Pixels in place, the border repeating the edges, the even-rounding column empty.
  EXPECT_EQ(at(atlas, 1, 1), 1);
  EXPECT_EQ(at(atlas, 3, 3), 9);
  EXPECT_EQ(at(atlas, 0, 0), 1) << "corner padding repeats the corner pixel";
  EXPECT_EQ(at(atlas, 4, 2), 6) << "right padding repeats the right column";
  EXPECT_EQ(at(atlas, 2, 4), 8) << "bottom padding repeats the bottom row";
  EXPECT_EQ(at(atlas, 5, 2), 0);
  EXPECT_EQ(at(atlas, 0, 7), 50);
  EXPECT_EQ(at(atlas, 2, 8), 50);
  EXPECT_EQ(at(atlas, 7, 1), 100);
  EXPECT_EQ(at(atlas, 11, 3), 107) << "corner padding of the 4x2";
}

TEST(IndexAtlas, ManyTilesNeverOverlapAndStayInside) {
  std::vector<IndexedBitmap> images;
  for (int i = 0; i < 60; ++i) images.push_back(bitmap(60, i % 3 == 0 ? 50 : 30, std::uint8_t(i)));
  images.push_back(bitmap(0, 0, 0));
  const IndexAtlas atlas = packIndexAtlas(images);
  for (std::size_t i = 0; i < images.size(); ++i) {
    const AtlasRect& a = atlas.rects[i];
    EXPECT_EQ(a.width, images[i].width);
    EXPECT_GE(a.x, 1);
    EXPECT_LE(a.x + a.width + 1, atlas.width);
    EXPECT_LE(a.y + a.height + 1, atlas.height);
    for (std::size_t j = i + 1; j < images.size(); ++j) {
      const AtlasRect& b = atlas.rects[j];
      // Padded cells (one pixel around) must not overlap either.
      const bool apart = a.x + a.width + 1 <= b.x - 1 || b.x + b.width + 1 <= a.x - 1 ||
                         a.y + a.height + 1 <= b.y - 1 || b.y + b.height + 1 <= a.y - 1;
      EXPECT_TRUE(apart || a.width == 0 || b.width == 0) << i << " and " << j;
    }
    if (a.width > 0) EXPECT_EQ(at(atlas, a.x, a.y), images[i].pixels[0]) << i;
  }
  // Growth keeps the atlas roughly square rather than one long strip.
  EXPECT_LT(std::max(atlas.width, atlas.height), 4 * std::min(atlas.width, atlas.height));
}

TEST(IndexAtlas, RefusesABitmapWhosePixelsDoNotMatchItsSize) {
  std::vector<IndexedBitmap> images = {bitmap(2, 2, 1)};
  images[0].pixels.pop_back();
  EXPECT_THROW(
      {
        try {
          packIndexAtlas(images);
        } catch (const std::invalid_argument& e) {
          EXPECT_STREQ(e.what(), "Bitmap 0 has 3 pixels, expected 2x2");
          throw;
        }
      },
      std::invalid_argument);
  EXPECT_TRUE(packIndexAtlas({}).rects.empty());
}

// --- sprite geometry -----------------------------------------------------------

// Screen pixels (x right, y down) of a world offset seen by the world camera at zoom 1.
struct Screen {
  double x, y, depth;
};
Screen project(const float* v) {
  const double s = std::sin(-std::numbers::pi / 6), c = std::cos(-std::numbers::pi / 6), k = std::sqrt(0.5);
  const double px = k * 256.0 / 30.0;
  const double right = v[0] * k - v[2] * k;
  const double up = v[0] * k * s + v[1] * c + v[2] * k * s;
  const double toward = v[0] * k * c - v[1] * s + v[2] * k * c;
  return {right / px, -up / px, toward / px};
}

TEST(SpriteGeometry, CameraFacingQuadsLandOnTheirScreenPixels) {
  struct Case {
    const char* name;
    SpriteRequest request;
    double left, top, split, right, bottom;  // screen pixels
  };
  SpriteRequest centred;
  centred.textureWidth = 128, centred.textureHeight = 64, centred.area = {2, 4, 60, 30};
  centred.alignX = 0;
  SpriteRequest topLeft = centred;
  topLeft.alignX = 1, topLeft.offsetX = -12, topLeft.offsetY = 5;
  SpriteRequest building = topLeft;
  building.depth = true, building.depthOffset = 0;
  SpriteRequest outside = building;
  outside.offsetX = 8;  // the anchor column lies outside the frame: fold at the middle
  const Case cases[] = {
      {"centred, top edge at the anchor", centred, -30, 0, 0, 30, 30},
      {"top-left pixel at the offset", topLeft, -12, 5, 18, 48, 35},
      {"depth sprite splits at its anchor column", building, -12, 5, 0, 48, 35},
      {"anchor outside the frame", outside, 8, 5, 38, 68, 35},
  };
  for (const auto& c : cases) {
    const SpriteGeometry g = createSpriteGeometry(c.request);
    const Screen tl = project(&g.positions[0]), split = project(&g.positions[3]);
    const Screen br = project(&g.positions[7 * 3]);
    EXPECT_NEAR(tl.x, c.left, 1e-3) << c.name;
    EXPECT_NEAR(tl.y, c.top, 1e-3) << c.name;
    EXPECT_NEAR(split.x, c.split, 1e-3) << c.name;
    EXPECT_NEAR(project(&g.positions[4 * 3]).x, c.split, 1e-3) << c.name << ": the quads meet";
    EXPECT_NEAR(br.x, c.right, 1e-3) << c.name;
    EXPECT_NEAR(br.y, c.bottom, 1e-3) << c.name;
  }
  // The fold: the anchor column is nearest, the edges recede by 0.8 |x| / cos(pitch).
  const SpriteGeometry g = createSpriteGeometry(building);
  const double px = std::sqrt(0.5) * 256.0 / 30.0;
  EXPECT_NEAR(project(&g.positions[3]).depth, 0, 1e-3);
  EXPECT_NEAR(project(&g.positions[0]).depth, -0.8 * 12 * px / std::cos(std::numbers::pi / 6) / px, 1e-3);
  EXPECT_NEAR(project(&g.positions[7 * 3]).depth, -0.8 * 48 * px / std::cos(std::numbers::pi / 6) / px, 1e-3);
  EXPECT_NEAR(project(&createSpriteGeometry(centred).positions[0]).depth, 0, 1e-3) << "no depth: no fold";
}

TEST(SpriteGeometry, TextureCoordinatesAddressTexelCentres) {
  SpriteRequest r;
  r.textureWidth = 128, r.textureHeight = 64, r.area = {2, 4, 60, 30}, r.alignX = 0;
  const SpriteGeometry g = createSpriteGeometry(r);
  // Left quad: columns 2..31; right quad: 32..61; rows 4..33 (flipped upload).
  EXPECT_FLOAT_EQ(g.uvs[0], 2.5f / 128);
  EXPECT_FLOAT_EQ(g.uvs[1], 1 - 4.5f / 64);
  EXPECT_FLOAT_EQ(g.uvs[2], 31.5f / 128);
  EXPECT_FLOAT_EQ(g.uvs[5], 1 - 33.5f / 64);
  EXPECT_FLOAT_EQ(g.uvs[8], 32.5f / 128);
  EXPECT_FLOAT_EQ(g.uvs[14], 61.5f / 128);
}

TEST(SpriteGeometry, FlatSpritesLieOnTheGround) {
  SpriteRequest r;
  r.textureWidth = 60, r.textureHeight = 30, r.area = {0, 0, 60, 30}, r.alignX = 0, r.flat = true;
  const SpriteGeometry g = createSpriteGeometry(r);
  for (int v = 0; v < 8; ++v) EXPECT_NEAR(g.positions[std::size_t(v * 3 + 1)], 0, 1e-3) << v;
  // A flat sprite's depth pixels are doubled so that on screen it keeps its picture's height.
  EXPECT_NEAR(project(&g.positions[7 * 3]).y, 30, 1e-3);
}

// --- the terrain of a generated map ------------------------------------------------

class GeneratedTerrain : public ::testing::Test {
 protected:
  void SetUp() override {
    content.initVfs(contentProfile("ra2"), test::rfsOf(gamegen::generateGameFolder()));
    content.mountImportedGame({test::engineResources()});
    content.loadRules();
  }
  LoadedMap load(const char* name) { return content.loadMap(name); }
  std::shared_ptr<const theaters::Theater> theater(const MapFile& map) { return content.loadTheater(map.theaterType); }
  MountedContent content;
};

TEST_F(GeneratedTerrain, EveryCellIsOneSpriteAnchoredAtItsTopCorner) {
  for (const char* name : {"kduel.map", "kcross.mpr", "kcamp01.map"}) {
    const LoadedMap loaded = load(name);
    LogCapture log;
    const auto th = theater(loaded.map);
    const TerrainMesh mesh = buildTerrainMesh(loaded.map, *th);
    // Cells whose template lacks their sub-tile are holes: the generated cliffs leave cell (1, 1)
    // of their last template empty and the maps use it, and the high-bridge heads keep the
    // sub-tile of the shore slot they replace on a 1 x 1 template.
    std::size_t holes = 0;
    for (const auto& t : loaded.map.tiles) {
      const auto& images = th->tileSets().getTile(t.tileNum)->files.at(0)->images();
      holes += std::size_t(t.subTile) >= images.size() || images[std::size_t(t.subTile)].tileData.empty();
    }
    EXPECT_GT(holes, 0u) << name;
    EXPECT_EQ(std::size_t(mesh.skippedCells), holes) << name;
    EXPECT_FALSE(log.contains("missing tileData")) << name;
    ASSERT_EQ(mesh.cells.size(), loaded.map.tiles.size() - holes) << name;
    EXPECT_EQ(mesh.positions.size(), mesh.cells.size() * 24);
    EXPECT_EQ(mesh.indices.size(), mesh.cells.size() * 12);
    EXPECT_EQ(mesh.indices.back(), mesh.cells.size() * 8 - 3) << "index 5 of the last quad";
    bool sawExtra = false;
    const double level = 128 * std::sqrt(0.5) / std::cos(std::numbers::pi / 6);
    for (std::size_t i = 0; i < mesh.cells.size(); ++i) {
      const TerrainCell& cell = mesh.cells[i];
      const auto& entry = *th->tileSets().getTile(cell.tileNum);
      const auto& file = *entry.files[std::size_t(cell.variant)];
      const TileBitmap drawn =
          tileBitmap(file.blockWidth(), file.blockHeight(), file.images()[std::size_t(cell.subTile)]);
      sawExtra = sawExtra || drawn.top < 0;
      // The sprite's top-left corner, relative to the cell's anchor, in screen pixels: the
      // diamond's top corner sits on the anchor, whatever the extra image adds around it.
      const float* v = &mesh.positions[i * 24];
      const float rel[3] = {float(v[0] - cell.rx * 256.0), float(v[1] - cell.z * level), float(v[2] - cell.ry * 256.0)};
      const Screen tl = project(rel);
      ASSERT_NEAR(tl.x, drawn.left - 30, 0.05) << name << " cell " << i;
      ASSERT_NEAR(tl.y, drawn.top, 0.05) << name << " cell " << i;
    }
    if (std::string(name) == "kduel.map") EXPECT_TRUE(sawExtra) << "rough ground rises above its diamond";
  }
}

TEST_F(GeneratedTerrain, TheDiamondBitmapKeepsTheTilePixelsAndTheExtraImage) {
  const LoadedMap loaded = load("kduel.map");
  const auto th = theater(loaded.map);
  const auto& tiles = th->tileSets();
  const theaters::TmpFile& rough = *tiles.getTile(gamegen::kTemRoughGroundTile + 2)->files[0];
  const theaters::TmpImage& image = rough.images()[0];
  ASSERT_TRUE(image.hasExtraData());
  const TileBitmap drawn = tileBitmap(rough.blockWidth(), rough.blockHeight(), image);
  EXPECT_EQ(drawn.top, image.extraY - image.y);
  EXPECT_LT(drawn.top, 0);
  // Diamond rows start 2 px further left each row down to the middle (row 10 at x = 8, after
  // 220 pixels; row 14 at x = 0, after 420); the extra image lies at its own offset above.
  auto pixel = [&](int x, int y) {
    return drawn.bitmap.pixels[std::size_t((y - drawn.top) * drawn.bitmap.width + (x - drawn.left))];
  };
  EXPECT_EQ(pixel(8, 10), image.tileData[220]);
  EXPECT_EQ(pixel(0, 14), image.tileData[420]);
  EXPECT_EQ(pixel(59, 14), image.tileData[479]);
  const int ex = image.extraX - image.x, ey = image.extraY - image.y;
  EXPECT_EQ(pixel(ex + 1, ey), image.extraData[1]);
  EXPECT_NE(image.extraData[1], 0);
  EXPECT_EQ(pixel(0, ey), 0);
  EXPECT_EQ(pixel(0, 0), 0) << "outside the diamond and the extra image stays transparent";
}

TEST(TerrainSprite, TheDiamondTopCornerSitsOnTheAnchorWhateverTheBitmapWidth) {
  struct Case {
    const char* name;
    std::int32_t width, height, left, top;
  };
  const Case cases[] = {
      {"plain diamond", 60, 30, 0, 0},
      {"extra image rising above", 60, 48, 0, -18},
      {"odd-width extra image to the right", 71, 30, 0, 0},
      {"odd-width extra image to the left and above", 65, 40, -5, -10},
  };
  for (const auto& c : cases) {
    TileBitmap drawn;
    drawn.bitmap.width = c.width, drawn.bitmap.height = c.height, drawn.left = c.left, drawn.top = c.top;
    const SpriteOffset offset = tileSpriteOffset(drawn, 60);
    SpriteRequest r;
    r.textureWidth = 128, r.textureHeight = 64, r.area = {0, 0, double(c.width), double(c.height)};
    r.alignX = 0, r.offsetX = offset.x, r.offsetY = offset.y;
    const SpriteGeometry g = createSpriteGeometry(r);
    EXPECT_NEAR(project(&g.positions[0]).x, c.left - 30, 1e-3) << c.name;
    EXPECT_NEAR(project(&g.positions[0]).y, c.top, 1e-3) << c.name;
  }
}

TEST_F(GeneratedTerrain, VariantsArePresentationChoicesStableBetweenBuilds) {
  const LoadedMap loaded = load("kcross.mpr");
  const auto th = theater(loaded.map);
  const TerrainMesh first = buildTerrainMesh(loaded.map, *th);
  const TerrainMesh second = buildTerrainMesh(loaded.map, *th);
  std::set<std::int32_t> waterVariants;
  for (std::size_t i = 0; i < first.cells.size(); ++i) {
    EXPECT_EQ(first.cells[i].variant, second.cells[i].variant);
    EXPECT_EQ(first.cells[i].variant,
              presentationVariant(first.cells[i].rx, first.cells[i].ry,
                                  std::int32_t(th->tileSets().getTile(first.cells[i].tileNum)->files.size())));
    if (first.cells[i].tileNum == gamegen::kTemWaterTile) waterVariants.insert(first.cells[i].variant);
  }
  EXPECT_EQ(waterVariants, (std::set<std::int32_t>{0, 1, 2, 3})) << "the lake shows every water variant";
  EXPECT_EQ(first.positions, second.positions);
}

TEST_F(GeneratedTerrain, CellsWithoutTileDataAreLeftOutAndTheRestIsBuilt) {
  LoadedMap loaded = load("kduel.map");
  MapFile map = loaded.map;
  const auto th = theater(map);
  const std::int32_t holes = buildTerrainMesh(loaded.map, *th).skippedCells;
  map.tiles[10].tileNum = 5000;  // no such tile
  map.tiles[11].subTile = 40;    // no such sub-tile
  map.tiles[12].tileNum = 2000;
  LogCapture log;
  const TerrainMesh mesh = buildTerrainMesh(map, *th);
  EXPECT_EQ(mesh.skippedCells, holes + 3);
  EXPECT_EQ(mesh.cells.size(), map.tiles.size() - std::size_t(holes) - 3);
  EXPECT_EQ(mesh.positions.size(), mesh.cells.size() * 24);
  EXPECT_TRUE(log.contains("[MapTileLayer] missing tileData for tile"));
  EXPECT_TRUE(log.contains("[MapTileLayer] bad tmpFile or subTile"));
  EXPECT_EQ(mesh.cells[10].rx, map.tiles[13].rx) << "the cells after the holes follow on";
}

}  // namespace
