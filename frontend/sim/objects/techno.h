#pragma once
// Technos (buildings and units) and the other kinds of game object.
#include <cstdint>
#include <optional>
#include <string>

#include "sim/map/tile.h"
#include "sim/objects/game_object.h"

namespace kestrum::sim {

enum class VeteranLevel : std::int8_t { None = 0, Veteran = 1, Elite = 2 };

struct LimboData {
  bool selected = false;
  std::optional<int> controlGroup;
  bool inTransport = false;
};

class Techno : public GameObject {
 public:
  Techno(ObjectType type, std::int32_t id, std::string name, const data::TechnoRules& rules, const ObjectArt& art);

  const data::TechnoRules& technoRules() const;

  Player* owner = nullptr;
  bool explodes = false, radarInvisible = false, c4 = false, crusher = false, defaultToGuardArea = false;
  bool guardMode = false;
  Tile* guardArea = nullptr;
  double purchaseValue = 0;
  double sight = 0;
  VeteranLevel veteranLevel = VeteranLevel::None;
  std::optional<LimboData> limboData;
  std::string debugLabel;
  bool warpedOut = false;

  void resetGuardModeToIdle();
  std::uint32_t getHash() const override;
};

// Infantry stances.
enum class StanceType : std::int8_t { None = 0, Guard = 1, Prone = 2, Deployed = 3, Paradrop = 4, Cheer = 5 };

enum class InfDeathType : std::int8_t {
  None = 0,
  Gunfire = 1,
  Explode = 2,
  ExplodeAlt = 3,
  Fire = 4,
  Electro = 5,
  HeadExplode = 6,
  Nuke = 7,
  Virus = 8,
  Mutate = 9,
  Brute = 10,
};

struct CrateBonuses {
  double firepower = 1, armor = 1, speed = 1;
};

class Unit : public Techno {
 public:
  using Techno::Techno;
  double direction = 0;  // degrees
  bool onBridge = false;
  ZoneType zone = ZoneType::Ground;
  bool isFiring = false;
  CrateBonuses crateBonuses;
};

class Infantry : public Unit {
 public:
  Infantry(std::int32_t id, std::string name, const data::TechnoRules& rules, const ObjectArt& art);
  StanceType stance = StanceType::None;
  bool isPanicked = false;
  InfDeathType infDeathType = InfDeathType::None;
  // Prone while None and suppressed.
  StanceType getEffectiveStance() const;
  bool suppressed = false;
};

class Vehicle : public Unit {
 public:
  Vehicle(std::int32_t id, std::string name, const data::TechnoRules& rules, const ObjectArt& art);
  static constexpr int ROCKING_TICKS = 34;
  double spinVelocity = 0;
  int turretNo = 0;
  bool isSinker = false;
  double rocking = 0;
};

class Aircraft : public Unit {
 public:
  Aircraft(std::int32_t id, std::string name, const data::TechnoRules& rules, const ObjectArt& art);
  double pitch = 0, roll = 0;
  double yaw() const { return direction; }
};

enum class BuildStatus : std::int8_t { BuildUp = 0, Ready = 1, BuildDown = 2 };

class Building : public Techno {
 public:
  Building(std::int32_t id, std::string name, const data::TechnoRules& rules, const ObjectArt& art);
  double direction = 0;
  BuildStatus buildStatus = BuildStatus::BuildUp;
  FoundationSize getFoundation() const override { return art.foundation; }
  Tile* centerTile = nullptr;
};

class Overlay : public GameObject {
 public:
  Overlay(std::int32_t id, std::string name, const data::ObjectRules& rules, const ObjectArt& art, int overlayId);
  int overlayId = 0;
  int value = 0;  // the overlay's frame value from the map
};

class TerrainObject : public GameObject {
 public:
  TerrainObject(std::int32_t id, std::string name, const data::ObjectRules& rules, const ObjectArt& art);
};

class Smudge : public GameObject {
 public:
  Smudge(std::int32_t id, std::string name, const data::ObjectRules& rules, const ObjectArt& art);
};

}  // namespace kestrum::sim
