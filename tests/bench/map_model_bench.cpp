// The map model of a generated 200 x 200 map: building it with every
// passability graph, rebuilding the graphs from scratch, and bringing every
// graph up to date after one 3 x 3 building was placed (or removed again).
// The closing ratio line says how many incremental updates one full rebuild
// costs.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/map_model_support.h"
#include "ratios.h"
#include "sim/map/game_map.h"
#include "sim/map/terrain.h"
#include "sim/map/tile_occupation.h"
#include "sim/objects/techno.h"

namespace {

using namespace kestrum;
using namespace kestrum::sim;

const kestrum::bench::Ratio graphUpdateRatio{"BM_PassabilityAfterOneBuilding", "BM_PassabilityFullRebuild",
                                             "one building's graph update against a full rebuild"};

std::shared_ptr<const data::MapFile> bigMap() {
  static const auto map = std::make_shared<const data::MapFile>(
      data::MapFile::fromString(gamegen::writeMapText({.title = "Bench", .width = 200, .height = 200, .players = 8})));
  return map;
}

std::unique_ptr<GameMap> buildMap() {
  return std::make_unique<GameMap>(bigMap(), test::temperateTheater(), test::generatedRules(), test::firstVariant());
}

void updateAllGraphs(Terrain& terrain) {
  for (int speed = 0; speed < 7; ++speed)
    for (bool infantry : {false, true})
      benchmark::DoNotOptimize(terrain.getPassabilityGraph(SpeedType(speed), infantry).islandCount());
}

void BM_MapModelWithGraphs(benchmark::State& state) {
  (void)test::temperateTheater();
  for (auto _ : state) {
    auto map = buildMap();
    map->terrain().computeAllPassabilityGraphs();
    benchmark::DoNotOptimize(map->terrain().levels().size());
  }
}

void BM_PassabilityFullRebuild(benchmark::State& state) {
  auto map = buildMap();
  for (auto _ : state) map->terrain().computeAllPassabilityGraphs();
  state.counters["cells"] = double(map->tiles().getAll().size());
}

void BM_PassabilityAfterOneBuilding(benchmark::State& state) {
  auto map = buildMap();
  map->terrain().computeAllPassabilityGraphs();
  ObjectArt art;
  art.foundation = {3, 3};
  Building building(1, "KPOWR", test::generatedRules().getBuilding("KPOWR"), art);
  // A clear cell in the open, away from the lake and the plateau.
  Tile* corner = map->tiles().getByDisplayCoords(2 * 200 * 3 / 10, 200 / 2 * 2 / 3);
  building.position.tile = corner;
  bool placed = false;
  for (auto _ : state) {
    if (placed) map->tileOccupation().unoccupyTileRange(*corner, building);
    else map->tileOccupation().occupyTileRange(*corner, building);
    placed = !placed;
    updateAllGraphs(map->terrain());
  }
  if (placed) map->tileOccupation().unoccupyTileRange(*corner, building);
}

BENCHMARK(BM_MapModelWithGraphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassabilityFullRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassabilityAfterOneBuilding)->Unit(benchmark::kMillisecond);

}  // namespace
