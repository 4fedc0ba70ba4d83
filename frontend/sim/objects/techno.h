#pragma once
// Technos (buildings and units) and the other kinds of game object.
//
// Model
// - A Techno has an owner and the fields copied from its rules at creation
//   (explodes, radarInvisible, c4, crusher, defaultToGuardArea; crates and
//   effects may change them later), its guard mode, purchase value (starts at
//   the rules' Cost), sight (the rules' Sight, at most 11, times the veteran
//   sight multiplier), veteran level, limbo data while it is out of the world
//   but still owned, and a debug label.
// - While a techno is warped out only its tick traits that are also
//   TicksWhenWarpedOut run; while it is crashing only its CrashableTrait.
// - Infantry: the stance; the effective stance reads Prone while the stance is
//   None and the unit is suppressed (SuppressionTrait). Deployed and Cheer
//   disable moving, Paradrop and Cheer disable attacking.
// - Vehicles: isSinker (sinks instead of exploding) = not Underwater and
//   either Weight >= [General] ShipSinkingWeight or not Naval; zone Water for
//   naval units, else Ground.
// - Buildings: the foundation from the art, the centre cell (the spawn cell
//   plus the foundation centre), build status.
#include <cstdint>
#include <optional>
#include <string>

#include "sim/map/bridge_overlay_ids.h"
#include "sim/map/coords.h"
#include "sim/map/tile.h"
#include "sim/objects/game_object.h"

namespace kestrum::data {
struct OverlayRules;
}

namespace kestrum::sim {

enum class VeteranLevel : std::int8_t { None = 0, Veteran = 1, Elite = 2 };

struct LimboData {
  bool selected = false;
  std::optional<int> controlGroup;
  bool inTransport = false;
};

// Marks a tick trait that keeps ticking while its techno is warped out.
class TicksWhenWarpedOut {
 public:
  virtual ~TicksWhenWarpedOut() = default;
};

class Techno : public GameObject {
 public:
  Techno(ObjectType type, std::int32_t id, std::string name, const data::TechnoRules& rules, const ObjectArt& art);

  const data::TechnoRules& technoRules() const;
  Player* getOwner() const override { return owner; }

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
  // Sight for a veteran sight multiplier: min(11, rules Sight * multiplier).
  void updateSight(double veteranSightMultiplier);

  void update(Game& game) override;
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
  bool isSuppressed() const;
  bool isMovementDisabledByStance() const { return stance == StanceType::Deployed || stance == StanceType::Cheer; }
  bool isAttackDisabledByStance() const { return stance == StanceType::Paradrop || stance == StanceType::Cheer; }
};

class Vehicle : public Unit {
 public:
  Vehicle(std::int32_t id, std::string name, const data::TechnoRules& rules, const ObjectArt& art,
          double shipSinkingWeight);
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
  // The spawn cell plus the foundation centre; set when the building is placed.
  Tile* centerTile = nullptr;
  // (floor(w / 2 - 0.5), floor(h / 2 - 0.5)): the centre cell's offset from the corner.
  CellOffset foundationCenter() const;
};

class Overlay : public GameObject {
 public:
  Overlay(std::int32_t id, std::string name, const data::OverlayRules& rules, const ObjectArt& art, int overlayId);
  const data::OverlayRules& overlayRules() const;
  int overlayId = 0;
  int value = 0;  // the overlay's frame value from the map
  bool isBridge() const { return isBridgeOverlay(overlayId); }
  bool isHighBridge() const { return isHighBridgeOverlay(overlayId); }
  bool isTiberium() const;
  bool isWall() const;
};

class TerrainObject : public GameObject {
 public:
  TerrainObject(std::int32_t id, std::string name, const data::ObjectRules& rules, const ObjectArt& art);
};

class Smudge : public GameObject {
 public:
  Smudge(std::int32_t id, std::string name, const data::ObjectRules& rules, const ObjectArt& art);
};

// Projectiles, debris, animations: a record with no kind-specific fields yet.
class PlainObject : public GameObject {
 public:
  using GameObject::GameObject;
};

}  // namespace kestrum::sim
