#pragma once
// WorldSnapshot: what the page draws from, as one row per spawned object in
// spawn order, kept as a struct of arrays so that each column crosses to the
// page as one typed-array view over the engine's memory.
//
// Model and invariants
// - refresh(game) rewrites every column from the world; it only reads it.
//   Row i of every column describes the same object; rows are in the world's
//   spawn order, so an object keeps its row until an earlier one leaves.
// - The columns are plain vectors whose storage is reused between refreshes.
//   A column's data pointer changes when it grows (and the engine's memory may
//   grow with it), so a view over it is valid until the next refresh only.
// - Positions are world leptons as the simulation holds them (doubles, not
//   rounded); facings are degrees; health is the fraction of the object's
//   strength left (1 for kinds without health).
// - flags: kDestroyed, kCrashing, kLimbo, kOnBridge, and the veteran level in
//   the two bits above them (kVeterancyShift).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrum::sim {

class Game;
class GameObject;

class WorldSnapshot {
 public:
  static constexpr std::uint16_t kDestroyed = 1 << 0;
  static constexpr std::uint16_t kCrashing = 1 << 1;
  static constexpr std::uint16_t kLimbo = 1 << 2;
  static constexpr std::uint16_t kOnBridge = 1 << 3;
  static constexpr int kVeterancyShift = 4;  // two bits: 0 none, 1 veteran, 2 elite

  void refresh(const Game& game);
  std::size_t size() const { return id.size(); }

  std::vector<std::int32_t> id;
  std::vector<std::uint8_t> kind;       // ObjectType
  std::vector<std::int32_t> typeIndex;  // the rules registry index, -1 for none
  std::vector<std::int32_t> owner;      // the owner's player-list index, -1 for none
  std::vector<double> x, y, z;          // world position in leptons
  std::vector<float> direction;         // degrees
  std::vector<float> turretDirection;   // degrees; the body's facing without a turret
  std::vector<float> health;            // 0..1
  std::vector<std::uint16_t> flags;

 private:
  void write(std::size_t row, const GameObject& object);
};

}  // namespace kestrum::sim
