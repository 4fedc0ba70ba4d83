#pragma once
// Target: what an order or task aims at: an object, or a cell (optionally on
// the bridge deck over it, optionally an ore cell).
//
// createTarget (obj, tile, bridgeMode):
// - a bridge overlay: the cell it stands on, on that bridge, mode Bridge (a
//   click on a bridge means its deck, not the overlay object);
// - an ore overlay: an ore target at its cell;
// - any other object: the object, at its cell (a building at its centre cell);
// - no object: the cell; an ore target when the cell's land is Tiberium; on
//   the bridge over the cell when the mode is Bridge, or Auto and the cell has
//   a bridge. The bridge over a cell comes from the map (`bridgeOnTile`).
// Two targets are equal when object, cell, bridge and ore flag match.
#include <cstdint>
#include <functional>

namespace kestrum::sim {

class GameObject;
class Tile;

enum class BridgeMode : std::int8_t { Auto = 0, Ground = 1, Bridge = 2 };

struct Target {
  GameObject* obj = nullptr;
  Tile* tile = nullptr;
  GameObject* bridge = nullptr;  // the bridge overlay whose deck is meant
  BridgeMode bridgeMode = BridgeMode::Auto;
  bool isOre = false;

  bool isBridge() const { return bridge != nullptr; }
  bool equals(const Target& other) const {
    return obj == other.obj && tile == other.tile && bridge == other.bridge && isOre == other.isOre;
  }
  friend bool operator==(const Target& a, const Target& b) { return a.equals(b); }
};

// The bridge overlay standing on a cell, or nullptr.
using BridgeOnTile = std::function<GameObject*(const Tile&)>;

// Throws std::invalid_argument "A target needs an object or a tile" when both
// are absent.
Target createTarget(GameObject* obj, Tile* tile, BridgeMode bridgeMode, const BridgeOnTile& bridgeOnTile);

}  // namespace kestrum::sim
