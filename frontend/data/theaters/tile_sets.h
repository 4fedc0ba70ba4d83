#pragma once
// TileSets: the tile-set catalogue of a theater INI.
//
// Model and invariants
// - Sets are the sections TileSet0000, TileSet0001, ... up to the first
//   number that is missing; whatever follows is not a set. Set numbers are
//   positions in `sets()`.
// - Each set has TilesInSet entries (negative counts read as 0; counts above
//   kMaxTilesInSet are cut there with a warning, since every entry costs
//   file look-ups). Entry i of a set (0-based) names the main file
//   FileName + (i + 1) in two digits + extension, and its variants with the
//   letters a..z before the extension, taken until the first missing one; the
//   set "Bridges" has no variants. An entry without any file is kept.
// - Tile numbers are global: `orderedEntries()` holds every entry of every
//   set in set order, and an entry's position there is its tile number (what
//   maps store). getSetNum and getTileNumFromSet convert both ways.
// - [General] is required. Its set numbers (LAT, CLAT, cliff, bridge, road
//   sets, ramps) default to 0, Medians to 71; a theater that lacks one of
//   those sets must name -1 or it aliases the first set.
// - Picking the file of a cell takes the caller's random source: the map
//   model passes its own generator, drawing code never the game's.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/theaters/tmp_file.h"
#include "data/vfs/lazy_resource_collection.h"

namespace kestrum::data {
class IniFile;
}

namespace kestrum::data::theaters {

class TileSetsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Returns an integer between min and max, both included.
using RandomSource = std::function<std::int32_t(std::int32_t min, std::int32_t max)>;

struct TileSetAnim {
  std::string name;          // Tile<nn>Anim
  std::int32_t subTile = 0;  // Tile<nn>AttachesTo
  std::int32_t offsetX = 0;  // Tile<nn>XOffset
  std::int32_t offsetY = 0;  // Tile<nn>YOffset
};

struct TileSetEntry {
  std::int32_t owner = 0;                             // the set number
  std::int32_t index = 0;                             // in the set, 0-based
  std::vector<std::shared_ptr<const TmpFile>> files;  // main file, then variants
  std::optional<TileSetAnim> animation;

  // The file a map cell draws: chosen by `random` (0..files - 1) when there
  // is any file at all; nullptr for an entry without files.
  const TmpFile* getTmpFile(const RandomSource& random) const;
};

struct TileSet {
  std::string fileName;
  std::string setName;
  std::int32_t tilesInSet = 0;
  std::vector<TileSetEntry> entries;
};

enum class HighBridgeHeadType : std::uint8_t {
  TopLeft = 0,
  BottomRight = 1,
  TopRight = 2,
  BottomLeft = 3,
  MiddleTlBr = 4,
  MiddleTrBl = 5
};

class TileSets {
 public:
  static constexpr std::int32_t kMaxTilesInSet = 1000;

  // Throws TileSetsError "Missing [General] section in theater ini".
  explicit TileSets(const IniFile& theaterIni);

  // Finds the files of every entry in `tmpFiles` (names built with `extension`, e.g. ".tem").
  // A set whose FileName cannot name a game file keeps its entries without
  // files, with a warning.
  void loadTileData(LazyResourceCollection<TmpFile>& tmpFiles, std::string_view extension);

  const std::vector<TileSet>& sets() const { return sets_; }
  std::int32_t numTiles() const { return totalTiles_; }

  // Every entry in tile-number order (pointers into this catalogue).
  std::vector<const TileSetEntry*> orderedEntries() const;
  // nullptr outside the tile numbers.
  const TileSetEntry* getTile(std::int32_t tileNum) const;
  // Throws TileSetsError "TileNum <n> not found" or "SubTile <n> not found".
  const TmpImage& getTileImage(std::int32_t tileNum, std::int32_t subTile, const RandomSource& random) const;
  // Throws TileSetsError "Invalid tileNum <n>".
  std::int32_t getSetNum(std::int32_t tileNum) const;
  // -1 for a set that does not exist.
  std::int32_t getTileNumFromSet(std::int32_t setNum, std::int32_t index = 0) const;
  // The sum of TilesInSet over the consecutive sets (what a map's tile numbers must stay below).
  std::int32_t readMaxTileNum() const { return maxTileNum_; }
  static std::int32_t readMaxTileNum(const IniFile& theaterIni);

  // A [General] value, its default when absent (0 for keys without one).
  std::int32_t getGeneralValue(std::string_view key) const;

  bool isLAT(std::int32_t setNum) const;
  bool isCLAT(std::int32_t setNum) const;
  // The LAT set of a CLAT set, and the CLAT set of a LAT set; -1 when none.
  std::int32_t getLAT(std::int32_t clatSetNum) const;
  std::int32_t getCLATSet(std::int32_t latSetNum) const;
  bool canConnectTiles(std::int32_t setA, std::int32_t setB) const;

  std::optional<HighBridgeHeadType> getHighBridgeHeadType(std::int32_t tileNum) const;
  // Throws TileSetsError "Middle bridge heads can't have opposites".
  static HighBridgeHeadType getOppositeHighBridgeHeadType(HighBridgeHeadType type);
  bool isCliffTile(std::int32_t tileNum) const;
  bool isHighBridgeBoundaryTile(std::int32_t tileNum) const;
  bool isHighBridgeMiddleTile(std::int32_t tileNum) const;

 private:
  struct GeneralValue {
    std::string key;
    std::int32_t value;
  };
  void readGeneral(const IniFile& ini);
  void readAnimations(const IniFile& ini);
  static void loadSetFiles(TileSet& set, LazyResourceCollection<TmpFile>& tmpFiles, std::string_view extension);
  bool isHighBridgeSet(std::int32_t setNum) const;
  std::int32_t general(std::size_t slot) const { return general_[slot].value; }

  std::vector<TileSet> sets_;
  std::vector<std::int32_t> firstTiles_;  // per set
  std::int32_t totalTiles_ = 0;
  std::int32_t maxTileNum_ = 0;
  std::vector<GeneralValue> general_;
};

}  // namespace kestrum::data::theaters
