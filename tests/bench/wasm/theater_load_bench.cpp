// Theater loading speed: the generated temperate theater (the tile-set
// catalogue from its INI and every TMP file it names, with its palettes)
// loaded from an in-memory archive, as a match does after mounting. The same
// source is built natively and with em++ by run_theater_load_bench.sh, which
// runs both side by side and prints the ratio.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "base/log.h"
#include "data/images/palette.h"
#include "data/ini/ini_file.h"
#include "data/mix/mem_archive.h"
#include "data/theaters/theater.h"
#include "data/vfs/virtual_file_system.h"
#include "gamegen/writers/image_writers.h"
#include "gamegen/writers/theater_assets.h"

int main() {
  using namespace kestrum;
  using namespace kestrum::data;
  setLogSink([](LogLevel, std::string_view) {});
  auto archive = std::make_shared<MemArchive>();
  std::size_t bytes = 0;
  for (auto list : {gamegen::isotempEntries(), gamegen::temperatEntries()})
    for (auto& e : list) {
      bytes += e.bytes.size();
      archive->addFile(VirtualFile::fromBytes(std::move(e.bytes), e.name));
    }
  for (const char* name : {"unittem.pal", "anim.pal"})
    archive->addFile(VirtualFile::fromBytes(gamegen::writePal(gamegen::makePatternPalette6(3)), name));
  VirtualFileSystem vfs;
  vfs.addArchive(archive, "theater.mix");
  const IniFile ini = IniFile::fromText(gamegen::temperateIni(false));
  const auto& settings = theaters::getTheaterSettings(EngineType::RedAlert2, theaters::TheaterType::Temperate);

  const auto load = [&] {
    LazyResourceCollection<theaters::TmpFile> tmp([](VirtualFile f) { return std::make_shared<theaters::TmpFile>(f); });
    LazyResourceCollection<images::Palette> palettes(
        [](VirtualFile f) { return std::make_shared<images::Palette>(images::Palette::fromFile(f)); });
    tmp.setVfs(&vfs);
    palettes.setVfs(&vfs);
    const auto theater = theaters::Theater::create(
        settings, ini,
        [&](std::string_view name) -> std::shared_ptr<const images::Palette> {
          return palettes.has(name) ? palettes.get(name) : nullptr;
        },
        tmp);
    return theater->tileSets().numTiles() == 58 && tmp.size() > 58;
  };
  if (!load()) {
    std::puts("the theater did not load its 58 tiles");
    return 1;
  }
  for (int i = 0; i < 3; ++i) load();  // warm-up: let the engine tier up
  // Best of several trials: the machine may be busy with other work.
  double best = 1e30;
  for (int trial = 0; trial < 20; ++trial) {
    const auto start = std::chrono::steady_clock::now();
    load();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (seconds.count() < best) best = seconds.count();
  }
  std::printf("%.3f ms per theater (%zu bytes of tiles and palettes)\n", best * 1e3, bytes);
  return 0;
}
