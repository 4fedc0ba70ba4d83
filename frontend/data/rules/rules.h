#pragma once
// Rules: the typed, read-only model of a merged rules INI.
//
// Model:
// - Built in one go from an IniFile (the content's rules for menus and map
//   checks, the merged match rules for a match). Construction reads the
//   side, country and armor registries and the particle definitions, then
//   runs init: the global records, the type lists, the records of every
//   listed type that has a section, the countries, warheads, powerups,
//   tiberiums, superweapons and the weapon list. A missing required section
//   stops construction with RulesError; bad values fall back to defaults
//   with the section accessors' warnings.
// - Registry ids are positions in the list sections, never the key numbers.
// - After construction the model changes only through: records cached on
//   first use (weapons, projectiles, warheads, land rules), map objects
//   added by ensureMapObjectDefaults, the tech level overrides and the
//   InitialVeteran special flag. Nothing here touches the file system: the
//   simulation may hold a Rules.
// - Iteration over every map here follows insertion (list) order.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/containers/ordered_map.h"
#include "data/ini/game_modes.h"
#include "data/ini/ini_file.h"
#include "data/rules/attack_records.h"
#include "data/rules/country_rules.h"
#include "data/rules/global_rules.h"
#include "data/rules/object_rules.h"
#include "data/rules/registries.h"
#include "data/rules/rules_error.h"
#include "data/rules/state_value.h"
#include "data/rules/techno_rules.h"

namespace kestrum::data {

template <class R>
using RulesMap = OrderedMap<std::string, std::unique_ptr<R>>;

struct TechLevelOverride {
  ObjectType objectType = ObjectType::None;
  std::string technoTypeName;
  double techLevel = -1;
};

class Rules {
 public:
  explicit Rules(IniFile ini);
  Rules(const Rules&) = delete;
  Rules& operator=(const Rules&) = delete;

  // --- registries and records (read-only) ---
  TypeRegistry buildingTypes, infantryTypes, vehicleTypes, aircraftTypes, terrainTypes, smudgeTypes, animationTypes,
      voxelAnimTypes, overlayTypes, warheadTypes, tiberiumTypes, superWeaponTypes, weaponTypes;
  RulesMap<TechnoRules> buildingRules, infantryRules, vehicleRules, aircraftRules;
  RulesMap<TerrainRules> terrainRules;
  RulesMap<SmudgeRules> smudgeRules;
  RulesMap<VoxelAnimRules> voxelAnimRules;
  RulesMap<OverlayRules> overlayRules;
  mutable RulesMap<WarheadRules> warheadRules;  // keyed by lower-cased name; others with a section are added on demand
  RulesMap<TiberiumRules> tiberiumRules;
  RulesMap<SuperWeaponRules> superWeaponRules;
  RulesMap<CountryRules> countryRules;                 // keyed by lower-cased name
  OrderedMap<int, std::string> countryTypes;           // key number -> name
  OrderedMap<std::string, int> countryNetworkIndices;  // name -> network index
  OrderedMap<std::string, int> overlayIdsByType;
  std::set<std::string> animationNames;  // the names of animationTypes

  SideRegistry sides;
  CountryRegistry countries;
  ArmorRegistry armors;
  ParticleDefinitions particles;

  AudioVisualRules audioVisual;
  CombatDamageRules combatDamage;
  RadiationRules radiation;
  GeneralRules general;
  AiRules ai;
  CrateRules crateRules;
  ElevationModel elevationModel;
  MpDialogSettings mpDialogSettings;
  std::vector<Powerup> powerups;
  std::vector<NamedColor> colors;

  // Every record of an object type, by type name, in registry order
  // (Building, Infantry, Vehicle, Aircraft, Terrain, Overlay, Smudge, VoxelAnim).
  const OrderedMap<std::string, const ObjectRules*>& allObjectRules(ObjectType type) const;

  // --- lookups ---
  bool hasObject(std::string_view name, ObjectType type) const;
  const ObjectRules& getObject(std::string_view name, ObjectType type) const;
  const TechnoRules& getBuilding(std::string_view name) const;
  const TechnoRules& getTechnoByInternalId(double id, ObjectType type) const;
  const TechnoRules& getTechnoByIndex(double id) const;
  const std::string& getOverlayName(double id) const;
  bool hasOverlayId(double id) const;
  int getOverlayId(std::string_view name) const;
  const OverlayRules& getOverlay(std::string_view name) const;
  const std::string* getAnimationName(double id) const;
  const CountryRules& getCountry(std::string_view name) const;
  std::vector<const CountryRules*> getMultiplayerCountries() const;
  const CountryRules& getCountryByMultiplayerIndex(double index) const;
  int getCountryIdByMultiplayerIndex(double index) const;
  const CountryRules& getNeutralCountry() const;
  const std::vector<NamedColor>& getMultiplayerColors() const { return multiplayerColors_; }
  const LandRules& getLandRules(LandType type) const;
  const TiberiumRules& getTiberium(double id) const;
  const SuperWeaponRules& getSuperWeapon(std::string_view name) const;
  const SuperWeaponRules* getSuperWeaponByIndex(double index) const;
  const WeaponRules& getWeapon(std::string_view name) const;
  const WeaponRules& getWeaponByInternalId(double id) const;
  const WarheadRules& getWarhead(std::string_view name) const;
  const ProjectileRules& getProjectile(std::string_view name) const;
  const IniFile& getIni() const { return *ini_; }

  // A map's special flags: InitialVeteran turns on initial veterancy.
  void applySpecialFlags(const IniSection& specialFlags);
  bool initialVeteran() const { return general.veteran.initialVeteran; }

  // A map object listed in its type's registry but without a record gets
  // Strength=400, TechLevel=-1, Insignificant=yes where absent and a record.
  // Returns whether the type is known now.
  bool ensureMapObjectDefaults(std::string_view name, ObjectType type);

  // --- tech level overrides (campaigns; saved in replays) ---
  void setObjectTechLevelOverride(std::string_view name, double level);
  std::optional<double> getObjectTechLevelOverride(std::string_view name) const;
  double getEffectiveObjectTechLevel(std::string_view name) const;
  StateValue captureObjectTechLevelOverrideState() const;
  // Throws RulesError with the first problem; returns nothing when valid.
  void validateObjectTechLevelOverrideState(const StateValue& state) const;
  void restoreObjectTechLevelOverrideState(const StateValue& state, bool strict);
  std::uint32_t getObjectTechLevelOverrideHash() const;

  // The global records as one JSON object.
  std::string globalsJson() const;

 private:
  void init();
  void readGlobals();
  void readTypeLists();
  void createObjectRecords();
  void readCountries();
  void readAttackRecords();
  void collectWeapons();
  void applyFakeCosts();
  const IniSection& requiredSection(std::string_view name) const;
  template <class R>
  void addRecord(RulesMap<R>& map, ObjectType type, const std::string& name, int index);
  const TechnoRules* findTechno(std::string_view name, ObjectType type) const;
  const TypeRegistry* technoRegistry(ObjectType type) const;  // nullptr for non-techno types
  // (type, record) of the single techno type named `name`; RulesError otherwise.
  std::pair<ObjectType, const TechnoRules*> resolveTechnoIdentity(std::string_view name) const;
  std::vector<TechLevelOverride> checkedOverrides(const StateValue& state, bool strict) const;

  std::unique_ptr<IniFile> ini_;
  std::array<OrderedMap<std::string, const ObjectRules*>, 12> allObjectRules_;
  std::vector<NamedColor> multiplayerColors_;
  mutable std::array<std::optional<LandRules>, 11> landRules_;
  mutable RulesMap<WeaponRules> weaponCache_;
  mutable RulesMap<ProjectileRules> projectileCache_;
  OrderedMap<std::string, TechLevelOverride> techLevelOverrides_;  // by type name
};

}  // namespace kestrum::data
