// The map model of a generated 200 x 200 map: building it with every
// passability graph, rebuilding the graphs, and updating every graph after
// one 3 x 3 building is placed or removed. The same program runs natively and
// in WebAssembly under Node (run_map_model_bench.sh builds both and prints the
// ratios); best of several trials, since the machine may be busy.
//
// Output: cells N model-ms M rebuild-ms R update-us U
#include <chrono>
#include <cstdio>
#include <memory>

#include "engine/map_model_support.h"
#include "sim/map/game_map.h"
#include "sim/map/terrain.h"
#include "sim/map/tile_occupation.h"
#include "sim/objects/techno.h"

using namespace kestrum;
using namespace kestrum::sim;

namespace {

template <typename F>
double bestUs(F f, int trials, int repeat) {
  double best = 1e300;
  for (int i = 0; i < trials; ++i) {
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repeat; ++r) f();
    const std::chrono::duration<double, std::micro> us = std::chrono::steady_clock::now() - start;
    if (us.count() / repeat < best) best = us.count() / repeat;
  }
  return best;
}

void updateAllGraphs(Terrain& terrain, volatile std::int32_t& sink) {
  for (int speed = 0; speed < 7; ++speed)
    for (bool infantry : {false, true})
      sink = sink + terrain.getPassabilityGraph(SpeedType(speed), infantry).islandCount();
}

}  // namespace

int main() {
  const auto file = std::make_shared<const data::MapFile>(
      data::MapFile::fromString(gamegen::writeMapText({.title = "Bench", .width = 200, .height = 200, .players = 8})));
  const auto& theater = test::temperateTheater();
  const auto& rules = test::generatedRules();
  volatile std::int32_t sink = 0;
  const double model = bestUs(
      [&] {
        GameMap map(file, theater, rules, test::firstVariant());
        map.terrain().computeAllPassabilityGraphs();
        sink = sink + map.terrain().levels().size();
      },
      5, 1);
  GameMap map(file, theater, rules, test::firstVariant());
  const double rebuild = bestUs([&] { map.terrain().computeAllPassabilityGraphs(); }, 5, 1);
  ObjectArt art;
  art.foundation = {3, 3};
  Building building(1, "KPOWR", rules.getBuilding("KPOWR"), art);
  Tile* corner = map.tiles().getByDisplayCoords(2 * 200 * 3 / 10, 200 / 2 * 2 / 3);
  building.position.tile = corner;
  bool placed = false;
  const double update = bestUs(
      [&] {
        if (placed) map.tileOccupation().unoccupyTileRange(*corner, building);
        else map.tileOccupation().occupyTileRange(*corner, building);
        placed = !placed;
        updateAllGraphs(map.terrain(), sink);
      },
      7, 200);
  if (placed) map.tileOccupation().unoccupyTileRange(*corner, building);
  std::printf("cells %zu model-ms %.2f rebuild-ms %.2f update-us %.2f\n", map.tiles().getAll().size(), model / 1000,
              rebuild / 1000, update);
  return 0;
}
