#pragma once
// Map model fixtures for engine tests: the generated temperate theater (or
// its tiles under another theater type), the generated rules with extra keys
// merged over them, the generated maps, and small maps written cell by cell.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
#include "sim/map/tile_collection.h"

namespace kestrum::test {

// A theater of `type` over the given theater INI and TMP entries; every
// palette it asks for exists (all black).
inline std::shared_ptr<const data::theaters::Theater> theaterOf(data::theaters::TheaterType type,
                                                                const std::string& ini,
                                                                const std::vector<gamegen::MixWriterEntry>& tiles) {
  auto archive = std::make_shared<data::MemArchive>();
  for (const auto& e : tiles)
    archive->addFile(data::VirtualFile::fromBytes(std::vector<std::uint8_t>(e.bytes), e.name));
  data::VirtualFileSystem vfs;
  vfs.addArchive(archive, "tiles.mix");
  data::LazyResourceCollection<data::theaters::TmpFile> tmp(
      [](data::VirtualFile file) { return std::make_shared<data::theaters::TmpFile>(file); });
  tmp.setVfs(&vfs);
  const auto palettes = [](std::string_view) { return std::make_shared<const data::images::Palette>(); };
  return data::theaters::Theater::create(data::theaters::getTheaterSettings(data::EngineType::RedAlert2, type),
                                         data::IniFile::fromText(ini), palettes, tmp);
}

// The generated temperate theater.
inline const data::theaters::Theater& temperateTheater() {
  static const auto theater =
      theaterOf(data::theaters::TheaterType::Temperate, gamegen::temperateIni(false), gamegen::isotempEntries());
  return *theater;
}

// The generated rules with `extra` merged over them.
inline std::unique_ptr<data::Rules> rulesWith(std::string_view extra = {}) {
  data::IniFile ini = data::IniFile::fromText(gamegen::generatedRulesIni(true));
  if (!extra.empty()) ini.mergeWith(data::IniFile::fromText(extra));
  return std::make_unique<data::Rules>(std::move(ini));
}

inline const data::Rules& generatedRules() {
  static const auto rules = rulesWith();
  return *rules;
}

// Generated map 0 (kduel.map, 40 x 30), 1 (kcross.mpr, 56 x 44) or 2 (kcamp01.map, 36 x 28).
inline std::shared_ptr<const data::MapFile> generatedMap(std::size_t index) {
  return std::make_shared<const data::MapFile>(
      data::MapFile::fromString(gamegen::writeMapText(gamegen::generatedMaps().at(index).spec)));
}

// One cell of a hand-written map; the cells not listed are flat clear.
struct CellSpec {
  int rx = 0, ry = 0, tileNum = 0, subTile = 0, z = 0;
};

// A width x height map (the map file's Size) with the given cells and
// LocalSize, in the temperate theater.
inline std::shared_ptr<const data::MapFile> mapOfCells(int width, int height, const std::vector<CellSpec>& cells,
                                                       const std::string& localSize = "2,4,2,2",
                                                       const std::string& more = "") {
  std::vector<std::uint8_t> records;
  auto put16 = [&](int v) {
    records.push_back(std::uint8_t(v & 0xFF));
    records.push_back(std::uint8_t((v >> 8) & 0xFF));
  };
  for (const auto& c : cells) {
    put16(c.rx), put16(c.ry), put16(c.tileNum), put16(0);
    records.push_back(std::uint8_t(c.subTile));
    records.push_back(std::uint8_t(c.z));
    records.push_back(0);
  }
  const std::string text = "[Map]\r\nSize=0,0," + std::to_string(width) + "," + std::to_string(height) +
                           "\r\nLocalSize=" + localSize + "\r\nTheater=temperate\r\n" +
                           gamegen::packedSectionText("IsoMapPack5", gamegen::lzoBlocks(records)) + more;
  return std::make_shared<const data::MapFile>(data::MapFile::fromString(text));
}

// The first image of every cell (no variants).
inline sim::MapRandomInt firstVariant() {
  return [](std::int32_t min, std::int32_t) { return min; };
}

}  // namespace kestrum::test
