#pragma once
// The rules records of object types: ObjectRules (keys every type has) and
// the records derived from it: OverlayRules, TerrainRules, SmudgeRules,
// VoxelAnimRules (here) and TechnoRules (data/rules/techno_rules.h).
//
// Invariants:
// - A record reads its keys once, on construction, from its own section and
//   in table order; afterwards it is read-only.
// - `name` is the section name; `index` is the registry id (-1 for a record
//   made outside a registry). `ini` points into the IniFile the owning Rules
//   holds and lives as long as it.
// - Field names are the INI keys in lower camel case with the dots dropped.
#include <string>
#include <vector>

#include "data/ini/ini_section.h"
#include "data/rules/key_table.h"
#include "data/rules/rules_enums.h"

namespace kestrum::data {

struct GeneralRules;
class ArmorRegistry;

// What a record may consult while it is built.
struct RecordContext {
  const GeneralRules* general = nullptr;
  const ArmorRegistry* armors = nullptr;
};

// clang-format off
#define KESTRUM_OBJECT_KEYS(X) \
  X(NAME, "AlphaImage", alphaImage) \
  X(NAME, "CrushSound", crushSound) \
  X(TEXT, "UIName", uiName, "") \
  X(TEXT, "Image", image, "") \
  X(FLAG, "AlternateArcticArt", alternateArcticArt, kNoTypes) \
  X(FLAG, "AlternateTheaterArt", alternateTheaterArt, kNoTypes) \
  X(FLAG, "Crushable", crushable, kInfantry) \
  X(FLAG, "DontScore", dontScore, kNoTypes) \
  X(FLAG, "Insignificant", insignificant, kNoTypes) \
  X(FLAG, "LegalTarget", legalTarget, kAllTypes) \
  X(FLAG, "NoShadow", noShadow, kNoTypes)

#define KESTRUM_OVERLAY_KEYS(X) \
  X(TEXT, "Armor", armor, "none") \
  X(FLAG, "Crate", crate, kNoTypes) \
  X(FLAG, "IsARock", isARock, kNoTypes) \
  X(FLAG, "IsRubble", isRubble, kNoTypes) \
  X(FLAG, "IsVeinholeMonster", isVeinholeMonster, kNoTypes) \
  X(FLAG, "IsVeins", isVeins, kNoTypes) \
  X(FLAG, "Tiberium", tiberium, kNoTypes) \
  X(FLAG, "Wall", wall, kNoTypes) \
  X(FLAG, "RadarInvisible", radarInvisible, kAllTypes) \
  X(ENUM, "Land", land, LandType, kLandTypeMembers, LandType::Clear, false) \
  X(NUM, "Strength", strength, 0)

#define KESTRUM_TERRAIN_KEYS(X) \
  X(NUM, "AnimationRate", animationRate, 0) \
  X(NUM, "AnimationProbability", animationProbability, 0) \
  X(NUM, "Strength", strength, 0) \
  X(NUM, "SnowOccupationBits", snowOccupationBits, 7) \
  X(NUM, "TemperateOccupationBits", temperateOccupationBits, 7) \
  X(FLAG, "Gate", gate, kNoTypes) \
  X(FLAG, "Immune", immune, kNoTypes) \
  X(FLAG, "IsAnimated", isAnimated, kNoTypes) \
  X(FLAG, "SpawnsTiberium", spawnsTiberium, kNoTypes) \
  X(FLAG, "RadarInvisible", radarInvisible, kNoTypes)

#define KESTRUM_SMUDGE_KEYS(X) \
  X(FLAG, "Burn", burn, kNoTypes) \
  X(FLAG, "Crater", crater, kNoTypes) \
  X(NUM, "Width", width, 1) \
  X(NUM, "Height", height, 1)

#define KESTRUM_VOXEL_ANIM_KEYS(X) \
  X(NUM, "Damage", damage, 0) \
  X(NUM, "DamageRadius", damageRadius, 0) \
  X(NUM, "Duration", duration, 0) \
  X(NUMC, "Elasticity", elasticity, 0.75, 0, 1) \
  X(NUM, "MinAngularVelocity", minAngularVelocity, 0) \
  X(NUM, "MaxAngularVelocity", maxAngularVelocity, 0) \
  X(NUM, "MaxXYVel", maxXYVel, 0) \
  X(NUM, "MinZVel", minZVel, 0) \
  X(NUM, "MaxZVel", maxZVel, 0) \
  X(NUM, "TrailerSeperation", trailerSeperation, 0) \
  X(NAME, "ExpireAnim", expireAnim) \
  X(NAME, "ShareSource", shareSource) \
  X(NAME, "TrailerAnim", trailerAnim) \
  X(NAME, "Warhead", warhead) \
  X(FLAG, "ShareTurretData", shareTurretData, kNoTypes) \
  X(FLAG, "ShareBodyData", shareBodyData, kNoTypes) \
  X(FLAG, "ShareBarrelData", shareBarrelData, kNoTypes)
// clang-format on

struct ObjectRules {
  ObjectType type = ObjectType::None;
  std::string name;
  const IniSection* ini = nullptr;
  int index = -1;
  const GeneralRules* general = nullptr;
  const ArmorRegistry* armors = nullptr;

  KESTRUM_OBJECT_KEYS(KESTRUM_DECLARE_KEY)
  std::string imageName;  // Image unless empty or "null", else the section name

  static std::span<const KeySpec<ObjectRules>> keyTable();
  ObjectRules() = default;
  ObjectRules(ObjectType type, const IniSection& section, int index, const RecordContext& context);
  virtual ~ObjectRules() = default;
  ObjectRules(const ObjectRules&) = default;
  ObjectRules& operator=(const ObjectRules&) = default;

  // The record as one JSON object: the common keys, then the type's own.
  void writeJson(JsonWriter& w) const;
  virtual void writeOwnKeys(JsonWriter& w) const { (void)w; }
};

struct OverlayRules : ObjectRules {
  KESTRUM_OVERLAY_KEYS(KESTRUM_DECLARE_KEY)
  int armorType = 0;               // id in the armor registry
  bool noUseTileLandType = false;  // the key has any text

  static std::span<const KeySpec<OverlayRules>> keyTable();
  OverlayRules(const IniSection& section, int index, const RecordContext& context);
  void writeOwnKeys(JsonWriter& w) const override;
};

struct TerrainRules : ObjectRules {
  KESTRUM_TERRAIN_KEYS(KESTRUM_DECLARE_KEY)

  static std::span<const KeySpec<TerrainRules>> keyTable();
  TerrainRules(const IniSection& section, int index, const RecordContext& context);
  // Sub-cells 0-4 that the object occupies in a theater.
  std::vector<int> getOccupiedSubCells(TheaterKind theater) const;
  void writeOwnKeys(JsonWriter& w) const override;
};

struct SmudgeRules : ObjectRules {
  KESTRUM_SMUDGE_KEYS(KESTRUM_DECLARE_KEY)

  static std::span<const KeySpec<SmudgeRules>> keyTable();
  SmudgeRules(const IniSection& section, int index, const RecordContext& context);
  void writeOwnKeys(JsonWriter& w) const override;
};

struct VoxelAnimRules : ObjectRules {
  KESTRUM_VOXEL_ANIM_KEYS(KESTRUM_DECLARE_KEY)

  static std::span<const KeySpec<VoxelAnimRules>> keyTable();
  VoxelAnimRules(const IniSection& section, int index, const RecordContext& context);
  void writeOwnKeys(JsonWriter& w) const override;
};

// Occupation bits reduced to 0-7 (negative values wrap upward by eights).
int reduceOccupationBits(double bits);

}  // namespace kestrum::data
