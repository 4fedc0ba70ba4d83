// Building the map model of a generated 200 x 200 map: the cells alone
// (TileCollection: images, land types, cliff backs, smoothing), the whole
// GameMap (cells, bounds, occupation, occlusion, techno index, terrain,
// bridges), and the GameMap with every passability graph computed; then, on
// one map, a full rebuild of the graphs and the update of every graph after
// one 3 x 3 building is placed or removed. The same
// source is built natively and with em++ by run_map_model_bench.sh, which
// runs both side by side and prints the ratios.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

#include "base/log.h"
#include "data/images/palette.h"
#include "data/ini/ini_file.h"
#include "data/maps/map_file.h"
#include "data/mix/mem_archive.h"
#include "data/rules/rules.h"
#include "data/theaters/theater.h"
#include "data/vfs/virtual_file_system.h"
#include "gamegen/writers/map_writer.h"
#include "gamegen/writers/rules_writer.h"
#include "gamegen/writers/theater_assets.h"
#include "sim/map/game_map.h"
#include "sim/map/terrain.h"
#include "sim/map/tile_occupation.h"
#include "sim/objects/techno.h"
#include "sim/random/prng.h"

namespace {

using namespace kestrum;

// Best of several trials, after a warm-up that lets the engine tier up.
double bestMs(const std::function<void()>& run, int trials) {
  for (int i = 0; i < 2; ++i) run();
  double best = 1e30;
  for (int trial = 0; trial < trials; ++trial) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
    if (ms.count() < best) best = ms.count();
  }
  return best;
}

}  // namespace

int main() {
  using namespace kestrum::data;
  setLogSink([](LogLevel, std::string_view) {});
  auto archive = std::make_shared<MemArchive>();
  for (auto& e : gamegen::isotempEntries()) archive->addFile(VirtualFile::fromBytes(std::move(e.bytes), e.name));
  VirtualFileSystem vfs;
  vfs.addArchive(archive, "isotemp.mix");
  LazyResourceCollection<theaters::TmpFile> tmp([](VirtualFile f) { return std::make_shared<theaters::TmpFile>(f); });
  tmp.setVfs(&vfs);
  const auto theater = theaters::Theater::create(
      theaters::getTheaterSettings(EngineType::RedAlert2, theaters::TheaterType::Temperate),
      IniFile::fromText(gamegen::temperateIni(false)),
      [](std::string_view) { return std::make_shared<const images::Palette>(); }, tmp);
  const Rules rules(IniFile::fromText(gamegen::generatedRulesIni(false)));
  const auto map = std::make_shared<const MapFile>(
      MapFile::fromString(gamegen::writeMapText({.title = "Bench", .width = 200, .height = 200, .players = 8})));

  // The map model's own generator, seeded as a skirmish seeds it.
  const auto randomOf = [](sim::Prng& prng) {
    return [&prng](std::int32_t min, std::int32_t max) {
      return static_cast<std::int32_t>(prng.generateRandomInt(min, max));
    };
  };
  std::size_t cells = 0;
  const double cellsMs = bestMs(
      [&] {
        auto prng = sim::Prng::factory("0", 1000);
        const sim::TileCollection tiles(*map, *theater, rules, randomOf(prng));
        cells = tiles.getAll().size();
      },
      10);
  const double mapMs = bestMs(
      [&] {
        auto prng = sim::Prng::factory("0", 1000);
        const sim::GameMap gameMap(map, *theater, rules, randomOf(prng));
      },
      10);
  const double graphsMs = bestMs(
      [&] {
        auto prng = sim::Prng::factory("0", 1000);
        sim::GameMap gameMap(map, *theater, rules, randomOf(prng));
        gameMap.terrain().computeAllPassabilityGraphs();
      },
      5);
  auto prng = sim::Prng::factory("0", 1000);
  sim::GameMap gameMap(map, *theater, rules, randomOf(prng));
  const double rebuildMs = bestMs([&] { gameMap.terrain().computeAllPassabilityGraphs(); }, 5);
  sim::ObjectArt art;
  art.foundation = {3, 3};
  sim::Building building(1, "KPOWR", rules.getBuilding("KPOWR"), art);
  sim::Tile* corner = gameMap.tiles().getByDisplayCoords(2 * 200 * 3 / 10, 200 / 2 * 2 / 3);
  building.position.tile = corner;
  bool placed = false;
  volatile std::int32_t sink = 0;
  constexpr int kUpdates = 200;
  const double updatesMs = bestMs(
      [&] {
        for (int i = 0; i < kUpdates; ++i) {
          if (placed) gameMap.tileOccupation().unoccupyTileRange(*corner, building);
          else gameMap.tileOccupation().occupyTileRange(*corner, building);
          placed = !placed;
          for (int speed = 0; speed < 7; ++speed)
            for (bool infantry : {false, true})
              sink = sink + gameMap.terrain().getPassabilityGraph(sim::SpeedType(speed), infantry).islandCount();
        }
      },
      5);
  if (placed) gameMap.tileOccupation().unoccupyTileRange(*corner, building);
  std::printf("%.3f ms cells (%zu cells)\n", cellsMs, cells);
  std::printf("%.3f ms map model\n", mapMs);
  std::printf("%.3f ms map model with every passability graph\n", graphsMs);
  std::printf("%.3f ms full rebuild of the passability graphs\n", rebuildMs);
  std::printf("%.4f ms every graph updated after one building\n", updatesMs / kUpdates);
  return 0;
}
