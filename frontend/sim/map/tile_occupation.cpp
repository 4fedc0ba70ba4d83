/*
 * Tracks which objects stand on each cell and derives the cell's land types from them. Every
 * occupy or unoccupy call edits the cell lists, recomputes the land type of each touched cell, and
 * only then notifies onChange, so listeners see finished cells. Refreshing does the same without
 * touching the lists. The land types recorded at construction are the baseline for recomputing,
 * for capturing only the differences, and for restoring them.
 */
#include "sim/map/tile_occupation.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "base/hash/fnv.h"
#include "data/rules/object_rules.h"
#include "data/rules/techno_rules.h"
#include "sim/map/bridge_overlay_ids.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {
namespace {

const std::vector<GameObject*> kNoObjects;

// The zone is read only once isUnit holds, because the cast is valid only for units.
bool isAirUnit(const GameObject& object) {
  return object.isUnit() && static_cast<const Unit&>(object).zone == ZoneType::Air;
}

const data::OverlayRules& overlayRules(const GameObject& object) {
  return static_cast<const data::OverlayRules&>(object.rules);
}

// The land type an object forces on its cell, if any.
std::optional<LandType> landOverride(const GameObject& object) {
  if (object.isOverlay()) {
    const auto& rules = overlayRules(object);
    const int id = static_cast<const Overlay&>(object).overlayId;
    if (rules.wall) return LandType::Wall;
    if (rules.tiberium) return LandType::Tiberium;
    if (rules.land != LandType::Clear && !isBridgeOverlay(id) && !isBridgePlaceholderOverlay(id)) return rules.land;
    return std::nullopt;
  }
  if (object.isBuilding() && static_cast<const data::TechnoRules&>(object.rules).wall) return LandType::Wall;
  return std::nullopt;
}

data::StateValue numberValue(double n) {
  data::StateValue v;
  v.value = n;
  return v;
}

[[noreturn]] void rejectState(const std::string& what) {
  throw std::invalid_argument("Invalid tile occupation state: " + what);
}

}  // namespace

std::string_view occupationChangeTypeName(OccupationChangeType type) {
  switch (type) {
    case OccupationChangeType::Added:
      return "added";
    case OccupationChangeType::Removed:
      return "removed";
    case OccupationChangeType::Refreshed:
      return "refreshed";
  }
  return "unknown";
}

// Must run before objects change any land type, since the values read here become the baseline.
// The baseline vector takes its size from byCell_, so byCell_ has to stay declared before it.
TileOccupation::TileOccupation(TileCollection& tiles)
    : tiles_(tiles),
      byCell_(std::size_t(tiles.getMapSize().width) * std::size_t(tiles.getMapSize().height)),
      baseLandTypes_(byCell_.size(), LandType::Clear) {
  for (const Tile* tile : tiles.getAll()) baseLandTypes_[std::size_t(tile->index)] = tile->landType;
}

// Cells without a valid index are keyed by their address, and their list is created on first use.
// findSlot is the read-only counterpart and returns nullptr instead of creating one.
std::vector<GameObject*>& TileOccupation::slot(const Tile& tile) {
  if (tile.index >= 0 && std::size_t(tile.index) < byCell_.size()) return byCell_[std::size_t(tile.index)];
  return offMap_[&tile];
}

const std::vector<GameObject*>* TileOccupation::findSlot(const Tile& tile) const {
  if (tile.index >= 0 && std::size_t(tile.index) < byCell_.size()) return &byCell_[std::size_t(tile.index)];
  auto it = offMap_.find(&tile);
  return it == offMap_.end() ? nullptr : &it->second;
}

// Cells outside the table have no recorded baseline, and updateLandType leaves negative-index
// cells alone, so their current land type is the answer.
LandType TileOccupation::getBaseLandType(const Tile& tile) const {
  if (tile.index >= 0 && std::size_t(tile.index) < baseLandTypes_.size())
    return baseLandTypes_[std::size_t(tile.index)];
  return tile.landType;
}

void TileOccupation::updateLandType(Tile& tile) {
  // Placeholders and cells with a negative index have no baseline entry to recompute from.
  if (tile.placeholder || tile.index < 0) return;
  const auto& objects = byCell_[std::size_t(tile.index)];
  const LandType base = baseLandTypes_[std::size_t(tile.index)];
  LandType land = base;
  if (base != LandType::Rock) {
    for (const GameObject* object : objects) {
      if (auto forced = landOverride(*object)) {
        land = *forced;
        // The first object in arrival order that forces a land type wins; later ones count only
        // once it has left and the cell is recomputed.
        break;
      }
    }
  }
  tile.landType = land;
  tile.onBridgeLandType.reset();
  // This runs for Rock cells too: Rock blocks overrides of the ground, not the land type of a
  // bridge above it.
  if (const Overlay* bridge = getBridgeOnTile(tile))
    tile.onBridgeLandType = isHighBridgeOverlay(bridge->overlayId) ? LandType::Road : overlayRules(*bridge).land;
}

// The change holds references to the cell list and the object, so a listener that needs the cells
// after the dispatch has to copy them.
void TileOccupation::dispatch(const std::vector<Tile*>& tiles, GameObject& object, OccupationChangeType type) {
  onChange.dispatch(TileOccupationChange{tiles, object, type});
}

std::vector<Tile*> TileOccupation::calculateTilesForGameObject(const Tile& corner, const GameObject& object) const {
  const FoundationSize foundation = object.getFoundation();
  // A placeholder stands for itself alone, whatever the foundation, because its neighbours are not
  // looked up.
  if (corner.placeholder) return {const_cast<Tile*>(&corner)};
  std::vector<Tile*> cells;
  cells.reserve(std::size_t(std::max(1, foundation.width * foundation.height)));
  for (std::int32_t y = 0; y < foundation.height; ++y)
    for (std::int32_t x = 0; x < foundation.width; ++x)
      if (Tile* tile = tiles_.getByMapCoords(corner.rx + x, corner.ry + y)) cells.push_back(tile);
  return cells;
}

void TileOccupation::occupyTileRange(Tile& corner, GameObject& object) {
  const std::vector<Tile*> cells = calculateTilesForGameObject(corner, object);
  for (Tile* tile : cells) {
    auto& list = slot(*tile);
    // Occupying twice adds no second entry, so a single removal is enough to clear the object from
    // the cell.
    if (std::find(list.begin(), list.end(), &object) == list.end()) list.push_back(&object);
    updateLandType(*tile);
  }
  dispatch(cells, object, OccupationChangeType::Added);
}

// The cells are worked out again from the object's present foundation, so the corner and
// foundation must be those used when it occupied them. The event is sent even if the object was on
// none of the cells.
void TileOccupation::unoccupyTileRange(Tile& corner, GameObject& object) {
  const std::vector<Tile*> cells = calculateTilesForGameObject(corner, object);
  for (Tile* tile : cells) {
    std::erase(slot(*tile), &object);
    updateLandType(*tile);
  }
  dispatch(cells, object, OccupationChangeType::Removed);
}

void TileOccupation::occupySingleTile(Tile& tile, GameObject& object) {
  auto& list = slot(tile);
  if (std::find(list.begin(), list.end(), &object) == list.end()) list.push_back(&object);
  updateLandType(tile);
  dispatch({&tile}, object, OccupationChangeType::Added);
}

void TileOccupation::unoccupySingleTile(Tile& tile, GameObject& object) {
  std::erase(slot(tile), &object);
  updateLandType(tile);
  dispatch({&tile}, object, OccupationChangeType::Removed);
}

void TileOccupation::refreshTile(Tile& corner, GameObject& object) {
  const std::vector<Tile*> cells = calculateTilesForGameObject(corner, object);
  // Only land types are recomputed; the object is neither added nor required to be on the cells.
  for (Tile* tile : cells) updateLandType(*tile);
  dispatch(cells, object, OccupationChangeType::Refreshed);
}

bool TileOccupation::isTileOccupiedBy(const Tile& tile, const GameObject& object) const {
  const auto* list = findSlot(tile);
  return list && std::find(list->begin(), list->end(), &object) != list->end();
}

// Returns the live list, not a copy: occupying or leaving the cell changes it, so a caller that
// does either while looping should use a copy. The layer queries below return copies.
const std::vector<GameObject*>& TileOccupation::getObjectsOnTile(const Tile& tile) const {
  const auto* list = findSlot(tile);
  return list ? *list : kNoObjects;
}

std::vector<GameObject*> TileOccupation::getGroundObjectsOnTile(const Tile& tile) const {
  std::vector<GameObject*> out;
  for (GameObject* object : getObjectsOnTile(tile))
    if (!isAirUnit(*object)) out.push_back(object);
  return out;
}

std::vector<GameObject*> TileOccupation::getAirObjectsOnTile(const Tile& tile) const {
  std::vector<GameObject*> out;
  for (GameObject* object : getObjectsOnTile(tile))
    if (isAirUnit(*object)) out.push_back(object);
  return out;
}

std::vector<GameObject*> TileOccupation::getObjectsOnTileByLayer(const Tile& tile, LayerType layer) const {
  switch (layer) {
    case LayerType::Ground:
      return getGroundObjectsOnTile(tile);
    case LayerType::Air:
      return getAirObjectsOnTile(tile);
    case LayerType::All:
      return getObjectsOnTile(tile);
  }
  // Reached only by a value cast from outside the enumerators.
  throw std::invalid_argument("Unhandled layer type \"" + std::to_string(int(layer)) + "\"");
}

Overlay* TileOccupation::getBridgeOnTile(const Tile& tile) const {
  for (GameObject* object : getObjectsOnTile(tile))
    if (object->isOverlay() && isBridgeOverlay(static_cast<const Overlay*>(object)->overlayId))
      return static_cast<Overlay*>(object);
  return nullptr;
}

ZoneType TileOccupation::getTileZone(const Tile& tile, bool groundLevel) const {
  // The sim:: qualifier is needed: the plain name would find this member first and call itself
  // without end.
  return sim::getTileZone(tile, groundLevel);
}

std::vector<Tile*> TileOccupation::getEmptyTiles() const {
  std::vector<Tile*> out;
  for (Tile* tile : tiles_.getAll())
    if (byCell_[std::size_t(tile->index)].empty()) out.push_back(tile);
  return out;
}

// --- state ---------------------------------------------------------------------------------

std::uint32_t TileOccupation::getHash() const {
  std::vector<std::uint32_t> words;
  words.reserve(tiles_.getAll().size() + 1);
  words.push_back(fnv32aStrings({"TileOccupation", double(tiles_.getAll().size())}));
  for (const Tile* tile : tiles_.getAll()) {
    // Adding 1 keeps "no bridge" (0) apart from a bridge whose land type has the value 0. Land
    // value 3 with bridge value 1 packs to 3 | (2 << 8) = 515.
    const std::uint32_t onBridge = tile->onBridgeLandType ? std::uint32_t(*tile->onBridgeLandType) + 1 : 0;
    words.push_back(std::uint32_t(tile->landType) | (onBridge << 8));
  }
  return fnv32a(std::span<const std::uint32_t>(words));
}

data::StateValue TileOccupation::captureState() const {
  data::StateValue::Array cells;
  for (const Tile* tile : tiles_.getAll()) {
    const LandType base = baseLandTypes_[std::size_t(tile->index)];
    // Cells still at their baseline and without a bridge are left out; restoreState rebuilds them
    // from the baseline.
    if (tile->landType == base && !tile->onBridgeLandType) continue;
    data::StateValue entry;
    entry.value = data::StateValue::Array{numberValue(tile->index), numberValue(double(tile->landType)),
                                          numberValue(tile->onBridgeLandType ? double(*tile->onBridgeLandType) : -1.0)};
    cells.push_back(std::move(entry));
  }
  data::StateValue list;
  list.value = std::move(cells);
  data::StateValue state;
  state.value = data::StateValue::Object{{"version", numberValue(1)}, {"landTypes", std::move(list)}};
  return state;
}

// Everything is checked and collected before any tile is written, so a rejected record leaves the
// map unchanged. Occupying a cell afterwards recomputes its land type and replaces the restored
// value, hence the need to put objects back first.
void TileOccupation::restoreState(const data::StateValue& state) {
  if (!state.isObject()) rejectState("expected an object");
  const data::StateValue* version = state.member("version");
  if (!version || !version->isNumber() || std::get<double>(version->value) != 1)
    throw std::invalid_argument("Unsupported tile occupation state version: " +
                                (version ? version->toJson() : std::string("undefined")));
  const data::StateValue* list = state.member("landTypes");
  if (!list || !list->isArray()) rejectState("landTypes");
  const auto& entries = std::get<data::StateValue::Array>(list->value);
  struct Restored {
    Tile* tile;
    LandType land;
    std::optional<LandType> onBridge;
  };
  std::vector<Restored> restored;
  std::vector<bool> seen(byCell_.size(), false);
  auto whole = [](const data::StateValue& v, double min, double max, double& out) {
    if (!v.isNumber()) return false;
    out = std::get<double>(v.value);
    // The range is tested before the cast because converting an out-of-range double to an integer
    // is undefined; NaN fails these comparisons too. A value such as 2.5 fails the last test,
    // since it truncates to 2.
    return out >= min && out <= max && out == double(std::int64_t(out));
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string at = "landTypes[" + std::to_string(i) + "]";
    if (!entries[i].isArray()) rejectState(at);
    const auto& entry = std::get<data::StateValue::Array>(entries[i].value);
    double index = 0, land = 0, onBridge = 0;
    // The size test comes first so that the three elements exist before they are read.
    if (entry.size() != 3 || !whole(entry[0], 0, double(byCell_.size()) - 1, index) || !whole(entry[1], 0, 10, land) ||
        !whole(entry[2], -1, 10, onBridge))
      rejectState(at);
    // Turns the row-by-row index back into coordinates: with a map width of 100, index 250 is
    // column 50, row 2. The lookup finds nothing where the rectangle has no tile, and such an
    // entry is rejected, as is a repeated index.
    const Tile* probe = tiles_.getByMapCoords(std::int32_t(index) % tiles_.getMapSize().width,
                                              std::int32_t(index) / tiles_.getMapSize().width);
    if (!probe || seen[std::size_t(index)]) rejectState(at);
    seen[std::size_t(index)] = true;
    restored.push_back({const_cast<Tile*>(probe), LandType(land),
                        onBridge < 0 ? std::nullopt : std::optional<LandType>(LandType(onBridge))});
  }
  // All cells are reset first because the record lists only those that differ; without this, an
  // unlisted cell would keep its present override.
  for (Tile* tile : tiles_.getAll()) {
    tile->landType = baseLandTypes_[std::size_t(tile->index)];
    tile->onBridgeLandType.reset();
  }
  for (const Restored& r : restored) {
    r.tile->landType = r.land;
    r.tile->onBridgeLandType = r.onBridge;
  }
}

}  // namespace kestrum::sim
