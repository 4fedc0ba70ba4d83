#pragma once
// Bridges: the bridge pieces on the map (bridge overlays), chained along
// their bridge's axis, and the bridge specs between heads.
//
// Model and invariants
// - Overlay ids (bridge_overlay_ids.h): low wooden 74..99, low concrete
//   205..230, high concrete 24..25, high wooden 237..238; placeholders 100,
//   101 (wood) and 231, 232 (concrete), the first of each pair along x.
//   Within a low range, offsets 0..8 and 18..21 run along x (the rx axis),
//   the others along y; offsets 18..25 are heads, 20..23 start heads. The
//   first id of a high range runs along x.
// - A piece is one bridge overlay object on its cell; a cell holds at most
//   one piece ("A bridge piece already exists at tile (rx,ry)"). Its previous
//   piece is the piece one cell back along its axis, its next one cell on,
//   when that piece is of the same height class and axis. Pieces come and go
//   with their overlays (addPiece on spawn, removePiece when it leaves).
// - Head types: a low piece is a head by its id; a high piece is a start
//   head when the cell before it stands at deck height (its cell's height
//   plus 4), an end head when the cell after it does.
// - A spec is a whole bridge from a start head to its end head: found at map
//   load from the low start heads (walking cells along the axis to the first
//   end-head piece, up to the map's edge) and from the high-bridge boundary
//   tiles (TopLeft walks +x to a BottomRight tile, TopRight +y to a
//   BottomLeft one, at most 100 cells). Low spec cells run from head to
//   head; high spec cells lie strictly between the boundary tiles. Specs
//   live as long as the map.
// - Images: whenever a piece or a neighbour is added, removed or changes
//   health, the piece's image is recomputed: the overlay id of a low piece,
//   the frame value of a high one (recomputeImage documents the choice).
// - Nothing here owns objects or spawns them: map load, destruction and
//   repair hand the decisions back to the game (the placeholder cells, the
//   domino pieces, the cells to repair), which creates and destroys objects.
// - World state: bridge health is the pieces' health traits and the pieces
//   are the spawned bridge overlays, so both are in the world hash and saves
//   through the objects; specs are derived from the map's tiles.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/map/coords.h"
#include "sim/map/tile_collection.h"

namespace kestrum::data {
struct MapOverlay;
namespace theaters {
class TileSets;
}
}  // namespace kestrum::data

namespace kestrum::sim {

class GameObject;
class MapBounds;
class Overlay;
class TileOccupation;
class Unit;

enum class BridgeHeadType : std::int8_t { None = 0, Start = 1, End = 2 };
enum class BridgeType : std::int8_t { Wood = 0, Concrete = 1 };

// Low-bridge ids and what they say.
bool isLowBridgeAlongX(int overlayId);
bool isBridgeAlongX(int overlayId);
BridgeHeadType lowBridgeHeadType(int overlayId);
BridgeType bridgeTypeOf(int overlayId);
int placeholderOverlayId(BridgeType type, bool alongX);

struct BridgeSpec {
  Tile* start = nullptr;
  Tile* end = nullptr;
  BridgeType type = BridgeType::Concrete;
  bool isHigh = false;
  bool alongX() const { return start->ry == end->ry; }
};

struct BridgePiece {
  Overlay* object = nullptr;
  BridgePiece* prev = nullptr;
  BridgePiece* next = nullptr;
  BridgeHeadType headType = BridgeHeadType::None;
  const BridgeSpec* spec = nullptr;
  bool isHigh() const;
  bool alongX() const;
  Tile& tile() const;
};

// A cell that gets a bridge placeholder overlay at map load.
struct BridgePlaceholder {
  Tile* tile = nullptr;
  int overlayId = 0;
};

class Bridges {
 public:
  static constexpr int kHighBridgeElevation = 4;
  static constexpr int kMaxHighBridgeLength = 100;

  Bridges(const TileCollection& tiles, const MapBounds& bounds, const TileOccupation& occupation,
          const data::theaters::TileSets& tileSets);
  Bridges(const Bridges&) = delete;
  Bridges& operator=(const Bridges&) = delete;
  ~Bridges();

  // --- map load (before the overlays are created) ---
  // The map's overlays as the game creates them: a low-bridge overlay of
  // value 1 is kept only when the overlay one cell back along its axis has
  // value 0 or the one a cell on has value 2, and then takes value 0;
  // otherwise it is dropped with "Invalid bridge segment @rx,ry. Skipping.".
  // A high-bridge overlay moves one cell back across its bridge (-y for a
  // bridge along x, -x for one along y). Everything else passes unchanged.
  static std::vector<data::MapOverlay> prepareMapOverlays(const std::vector<data::MapOverlay>& overlays);

  // --- after the overlays are created ---
  // Finds the specs (low start heads, then the map's high-bridge boundary
  // tiles) and gives every piece on a spec's cells its spec.
  void findAndAssignSpecs();
  // The cells under every spec's non-head pieces and the two cells beside
  // each across the bridge, with the placeholder id of the spec's type.
  std::vector<BridgePlaceholder> findPlaceholders() const;

  // --- pieces ---
  // Throws std::logic_error "A bridge piece already exists at tile (rx,ry)".
  BridgePiece& addPiece(Overlay& overlay);
  // Throws std::logic_error "Bridge piece was alredy removed at tile (rx,ry)".
  void removePiece(Overlay& overlay);
  BridgePiece* getPieceAtTile(const Tile& tile) const;
  void handlePieceHealthChange(Overlay& overlay);
  // The pieces that fall with `piece` (itself not included): walking on from
  // the piece, if a head comes before the chain ends the walk goes back
  // instead; if a head comes that way too nothing else falls; otherwise
  // the pieces walked up to the open end fall.
  std::vector<BridgePiece*> findDominoPieces(const BridgePiece& piece) const;
  // The units standing on the deck of the given pieces (on a bridge, on
  // their cells), in piece order, then the cell's order: what a falling deck
  // drops or destroys (combat and movement decide which).
  std::vector<Unit*> getUnitsOnDeck(const std::vector<BridgePiece*>& pieces) const;

  // --- specs ---
  const std::vector<std::unique_ptr<BridgeSpec>>& getSpecs() const { return specs_; }
  // The cells whose tile is a high-bridge boundary tile, in storage order;
  // a cell of a high-bridge set whose tile has no head type warns
  // "Couldn't find a valid bridge type for index "i" @ rx,ry" and is left out.
  std::vector<Tile*> findMapHighBridgeHeadTiles() const;
  std::vector<BridgeSpec> findBridgeSpecsForHeadTiles(const std::vector<Tile*>& heads) const;
  // The spec whose low head or high boundary tile lies nearest: rings of up
  // to `rings` cells around the foundation from `corner`, for a low-bridge
  // head piece or a high-bridge boundary cell at the corner's height.
  const BridgeSpec* findClosestBridgeSpec(const Tile& corner, MapSize foundation = {1, 1}, int rings = 3) const;
  // The same for a bridge repair hut; a hut without a bridge warns
  // "No bridge associated with hut at rx, ry." and gives nullptr.
  const BridgeSpec* findHutBridge(const Tile& hutCorner, MapSize foundation) const;
  std::vector<Tile*> findAllBridgeTiles(const BridgeSpec& spec) const;
  std::vector<BridgePiece*> findBridgePieces(const BridgeSpec& spec) const;
  std::vector<Tile*> findDestroyedPieceTiles(const BridgeSpec& spec) const;
  // The cells a spec's pieces stand on: head to head for low bridges,
  // strictly between the boundary tiles for high ones.
  std::vector<Tile*> findPieceCells(const BridgeSpec& spec) const;
  // The piece's cell and the two beside it across the bridge (those that exist).
  std::vector<Tile*> getPieceTiles(const Tile& pieceTile, bool alongX) const;
  std::vector<Tile*> getPieceTiles(const BridgePiece& piece) const;
  // At least one piece missing, and no building (high) or no object other
  // than units, smudges and placeholders (low) on the three cells of any
  // missing piece.
  bool canBeRepaired(const BridgeSpec& spec) const;
  // What a repair spawns on a missing cell: the id of an intact piece there
  // (a head id at a low spec's ends), value 0, and its elevation.
  struct RepairPiece {
    Tile* tile = nullptr;
    int overlayId = 0;
    int elevation = 0;
  };
  std::vector<RepairPiece> planRepair(const BridgeSpec& spec) const;
  // Gives every piece on the spec's cells the spec (after a repair).
  void assignSpec(const BridgeSpec& spec);

 private:
  Tile* stepAlong(const Tile& tile, bool alongX, int steps) const;
  BridgeHeadType computeHeadType(const BridgePiece& piece) const;
  void link(BridgePiece& piece);
  void recomputeImage(BridgePiece& piece);
  void recomputeAround(BridgePiece& piece);
  const BridgeSpec* specWithEnd(const Tile& tile) const;

  const TileCollection& tiles_;
  const MapBounds& bounds_;
  const TileOccupation& occupation_;
  const data::theaters::TileSets& tileSets_;
  std::vector<std::unique_ptr<BridgePiece>> pieceStore_;  // by map-coordinate index, null where none
  std::vector<std::unique_ptr<BridgeSpec>> specs_;
};

}  // namespace kestrum::sim
