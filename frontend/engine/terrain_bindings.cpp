// Bindings of the terrain the view draws: a map of the mounted game built
// into a TerrainMesh (data/view/terrain_mesh.h) once per map. The arrays
// cross out as typed arrays over the engine's memory, valid only until the
// builder's next call or until memory grows: the page's wrapper
// (view/terrain/terrain_data.ts) copies them at once.
//
//   build(mapName) -> {
//     map: {name, theater, width, height, localSize: {x, y, width, height},
//           startingLocations: [{rx, ry}], lighting: {...}, ionLighting: {...}},
//     cells: Int32Array (kCellStride per cell: rx, ry, z, rampType, tileNum,
//            subTile, variant, bitmap, terrainType),
//     positions: Float32Array, uvs: Float32Array, indices: Uint32Array,
//     atlas: {width, height, pixels: Uint8Array, rects: Int32Array (x, y, w, h per bitmap)},
//     palette: Uint8Array (the iso palette, 256 x RGB, 8-bit),
//     animations: [{cell, name, offsetX, offsetY}], skippedCells
//   }
//
// The rules are loaded first when the page has not loaded them (the theater
// needs them); the map's theater is loaded and becomes the active one.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/content/engine.h"
#include "data/images/shp_file.h"
#include "data/maps/map_file.h"
#include "data/maps/map_file_loader.h"
#include "data/theaters/theater.h"
#include "data/view/terrain_mesh.h"
#include "engine/door.h"

namespace {

using emscripten::typed_memory_view;
using emscripten::val;
using namespace kestrum::data;
using kestrum::door::guard;

constexpr int kCellStride = 9;

val lightingOf(const MapLighting& l) {
  val out = val::object();
  out.set("level", l.level);
  out.set("ambient", l.ambient);
  out.set("red", l.red);
  out.set("green", l.green);
  out.set("blue", l.blue);
  out.set("ground", l.ground);
  out.set("forceTint", l.forceTint);
  return out;
}

val rectOf(const MapRect& r) {
  val out = val::object();
  out.set("x", r.x);
  out.set("y", r.y);
  out.set("width", r.width);
  out.set("height", r.height);
  return out;
}

class TerrainBuilder {
 public:
  val build(const std::string& mapName) {
    return guard([&] {
      MountedContent& content = Engine::content();
      LoadedMap loaded = content.loadMap(mapName);
      try {
        content.getMatchContent();
      } catch (const std::logic_error&) {
        content.loadRules();
      }
      const auto theater = content.loadTheater(loaded.map.theaterType);
      mesh_ = view::buildTerrainMesh(loaded.map, *theater);
      return describe(loaded, *theater);
    });
  }

 private:
  val describe(const LoadedMap& loaded, const theaters::Theater& theater) {
    const MapFile& map = loaded.map;
    val info = val::object();
    info.set("name", loaded.name);
    info.set("theater", std::string(theaters::theaterTypeName(theater.type())));
    info.set("width", map.fullSize.width);
    info.set("height", map.fullSize.height);
    info.set("localSize", rectOf(map.localSize));
    val starts = val::array();
    for (const auto& s : map.startingLocations) {
      val cell = val::object();
      cell.set("rx", s.rx);
      cell.set("ry", s.ry);
      starts.call<void>("push", cell);
    }
    info.set("startingLocations", starts);
    info.set("lighting", lightingOf(map.lighting));
    info.set("ionLighting", lightingOf(map.ionLighting));

    cells_.clear();
    cells_.reserve(mesh_.cells.size() * kCellStride);
    for (const auto& c : mesh_.cells) {
      for (const std::int32_t v : {c.rx, c.ry, c.z, std::int32_t(c.rampType), c.tileNum, c.subTile, c.variant, c.bitmap,
                                   std::int32_t(c.terrainType)})
        cells_.push_back(v);
    }
    rects_.clear();
    for (const auto& r : mesh_.atlas.rects)
      for (const std::int32_t v : {r.x, r.y, r.width, r.height}) rects_.push_back(v);
    palette_.clear();
    for (std::size_t i = 0; i < 256; ++i) {
      const auto c = theater.isoPalette().getColor(i);
      palette_.push_back(c.r), palette_.push_back(c.g), palette_.push_back(c.b);
    }

    val atlas = val::object();
    atlas.set("width", mesh_.atlas.width);
    atlas.set("height", mesh_.atlas.height);
    atlas.set("pixels", val(typed_memory_view(mesh_.atlas.pixels.size(), mesh_.atlas.pixels.data())));
    atlas.set("rects", val(typed_memory_view(rects_.size(), rects_.data())));

    val animations = val::array();
    for (const auto& a : mesh_.animations) {
      val anim = val::object();
      anim.set("cell", a.cell);
      anim.set("name", a.name);
      anim.set("offsetX", a.offsetX);
      anim.set("offsetY", a.offsetY);
      animations.call<void>("push", anim);
    }

    val out = val::object();
    out.set("map", info);
    out.set("cellStride", kCellStride);
    out.set("cells", val(typed_memory_view(cells_.size(), cells_.data())));
    out.set("positions", val(typed_memory_view(mesh_.positions.size(), mesh_.positions.data())));
    out.set("uvs", val(typed_memory_view(mesh_.uvs.size(), mesh_.uvs.data())));
    out.set("indices", val(typed_memory_view(mesh_.indices.size(), mesh_.indices.data())));
    out.set("atlas", atlas);
    out.set("palette", val(typed_memory_view(palette_.size(), palette_.data())));
    out.set("animations", animations);
    out.set("skippedCells", mesh_.skippedCells);
    return out;
  }

  view::TerrainMesh mesh_;
  std::vector<std::int32_t> cells_, rects_;
  std::vector<std::uint8_t> palette_;
};

}  // namespace

// One sprite file's frames packed into an index atlas (one atlas per sprite
// file): {width, height, pixels, rects: Int32Array (x, y, w, h per frame),
// frames: Int32Array (x, y, width, height of each frame inside the sprite),
// spriteWidth, spriteHeight}. Frames without pixels are 0 x 0.
class SpriteAtlasBuilder {
 public:
  val packShp(val shpBytes, const std::string& name) {
    return guard([&] {
      std::vector<std::uint8_t> bytes(shpBytes["length"].as<std::size_t>());
      if (!bytes.empty()) val(typed_memory_view(bytes.size(), bytes.data())).call<void>("set", shpBytes);
      const images::ShpFile sprite(bytes, name);
      std::vector<view::IndexedBitmap> bitmaps;
      frames_.clear();
      for (const auto& f : sprite.images()) {
        const bool has = f.hasPixels();
        bitmaps.push_back({has ? f.width : 0, has ? f.height : 0, has ? f.imageData : std::vector<std::uint8_t>{}});
        for (const std::int32_t v : {f.x, f.y, f.width, f.height}) frames_.push_back(v);
      }
      atlas_ = view::packIndexAtlas(bitmaps);
      rects_.clear();
      for (const auto& r : atlas_.rects)
        for (const std::int32_t v : {r.x, r.y, r.width, r.height}) rects_.push_back(v);
      val out = val::object();
      out.set("width", atlas_.width);
      out.set("height", atlas_.height);
      out.set("pixels", val(typed_memory_view(atlas_.pixels.size(), atlas_.pixels.data())));
      out.set("rects", val(typed_memory_view(rects_.size(), rects_.data())));
      out.set("frames", val(typed_memory_view(frames_.size(), frames_.data())));
      out.set("spriteWidth", sprite.width());
      out.set("spriteHeight", sprite.height());
      return out;
    });
  }

 private:
  view::IndexAtlas atlas_;
  std::vector<std::int32_t> rects_, frames_;
};

EMSCRIPTEN_BINDINGS(kestrum_terrain) {
  emscripten::class_<TerrainBuilder>("TerrainBuilder").constructor<>().function("build", &TerrainBuilder::build);
  emscripten::class_<SpriteAtlasBuilder>("SpriteAtlasBuilder")
      .constructor<>()
      .function("packShp", &SpriteAtlasBuilder::packShp);
}
