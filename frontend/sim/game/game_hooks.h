#pragma once
// What the Game's object life cycle asks of the map model and of the local
// selection, in one place: the cells an object occupies, the technos-by-tile
// index, the occluders, the passability graphs and the selection. Each call
// forwards to the part that owns it (game_hooks.cpp).
namespace kestrum::data {
struct TechnoRules;
}

namespace kestrum::sim {

class Game;
class GameObject;
class Tile;
struct LimboData;

namespace hooks {

// Cells and indexes, on spawn and unspawn.
void placeOnMap(Game& game, GameObject& object);
void removeFromMap(Game& game, GameObject& object);
// A building left as rubble: its cells' passability is looked at again.
void refreshPassability(Game& game, GameObject& object);
void computeAllPassabilityGraphs(Game& game);
// A cell a starting unit may stand on: in bounds, passable for it, free.
bool canPlaceStartingUnit(Game& game, Tile& tile, const data::TechnoRules& type);

// Objects: the health a map object starts with, in per cent.
void setHealthPercent(GameObject& object, double percent);

// The local selection and control groups.
void clearFromSelection(Game& game, GameObject& object);
LimboData selectionStateOf(Game& game, GameObject& object);
void restoreSelection(Game& game, GameObject& object, const LimboData& limboData, bool noSelect);
// Tick step 7: a single selected object of another player that the local
// player can no longer see is deselected.
void dropInvisibleSelection(Game& game);

}  // namespace hooks
}  // namespace kestrum::sim
