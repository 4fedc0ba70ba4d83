/*
 * Declares the plain data structs that hold the global game settings once parsed from INI
 * sections, with lookups that answer from the stored fields. GeneralRules is the centre: it owns
 * its groups (crew, radar, paradrop, missiles and others) by value, and loading it takes several
 * calls. read builds the record, readGenericPrerequisites can then change the prerequisite maps,
 * and resolveParadropPlane has to wait until the aircraft types are known, so a plane looked up
 * earlier may lack its default. The paradrop warning log is mutable and can change even through a
 * const lookup.
 */
#pragma once
// The global records of the rules: [General] with its sub-records,
// [AudioVisual], [CombatDamage], [Radiation], [AI], [CrateRules],
// [ElevationModel], [Powerups], [Colors] and the land rules.
//
// Each record declares its keys in one list macro (data/rules/key_table.h),
// in reading order; `read` runs that table over the section and then sets
// the values that depend on other keys. Records are read once and are
// read-only afterwards.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/containers/ordered_map.h"
#include "data/ini/ini_file.h"
#include "data/rules/key_table.h"
#include "data/rules/rules_enums.h"

namespace kestrum::data {

// Forward declarations are enough because this header uses these types by reference only. A source
// file that touches their members has to include the full definitions.
class TypeRegistry;
class SideRegistry;
struct SideDefinition;

// clang-format off
#define KESTRUM_GENERAL_KEYS(X) \
  X(NUM, "AircraftFogReveal", aircraftFogReveal, 0) \
  X(NUM, "BridgeVoxelMax", bridgeVoxelMax, 0) \
  X(NUM, "BuildupTime", buildupTime, 0) \
  X(NUM, "ChronoDelay", chronoDelay, 0) \
  X(NUM, "ChronoDistanceFactor", chronoDistanceFactor, 32) \
  X(NUM, "ChronoHarvTooFarDistance", chronoHarvTooFarDistance, 0) \
  X(NUM, "ChronoMinimumDelay", chronoMinimumDelay, 0) \
  X(NUM, "ChronoRangeMinimum", chronoRangeMinimum, 0) \
  X(NUM, "DominatorCaptureRange", dominatorCaptureRange, 1) \
  X(NUM, "DominatorDamage", dominatorDamage, 1000) \
  X(NUM, "DominatorFireAtPercentage", dominatorFireAtPercentage, 20) \
  X(NUM, "ForceShieldRadius", forceShieldRadius, 4) \
  X(NUM, "ForceShieldDuration", forceShieldDuration, 500) \
  X(NUM, "ForceShieldBlackoutDuration", forceShieldBlackoutDuration, 1000) \
  X(NUM, "ForceShieldPlayFadeSoundTime", forceShieldPlayFadeSoundTime, 0) \
  X(NUM, "CliffBackImpassability", cliffBackImpassability, 2) \
  X(NUM, "CloakDelay", cloakDelay, 0) \
  X(NUM, "CloseEnough", closeEnough, 0) \
  X(INTC, "DropPodMinimum", dropPodMinimum, 0, 0, kNoMax) \
  X(INTC, "DropPodMaximum", dropPodMaximum, 0, 0, kNoMax) \
  X(NUM, "TunnelSpeed", tunnelSpeed, 1) \
  X(NUM, "HunterSeekerDetonateProximity", hunterSeekerDetonateProximity, 0) \
  X(NUM, "HunterSeekerDescendProximity", hunterSeekerDescendProximity, 0) \
  X(NUM, "HunterSeekerAscentSpeed", hunterSeekerAscentSpeed, 0) \
  X(NUM, "HunterSeekerDescentSpeed", hunterSeekerDescentSpeed, 0) \
  X(NUM, "HunterSeekerEmergeSpeed", hunterSeekerEmergeSpeed, 0) \
  X(NUM, "FlightLevel", flightLevel, 0) \
  X(NUM, "GuardAreaTargetingDelay", guardAreaTargetingDelay, 0) \
  X(NUM, "HarvesterTooFarDistance", harvesterTooFarDistance, 0) \
  X(NUM, "InfantryBlinkDisguiseTime", infantryBlinkDisguiseTime, 0) \
  X(NUM, "LowPowerPenaltyModifier", lowPowerPenaltyModifier, 1) \
  X(NUM, "MaximumCheerRate", maximumCheerRate, 0) \
  X(NUM, "MaximumQueuedObjects", maximumQueuedObjects, 0) \
  X(NUM, "MaxWaypointPathLength", maxWaypointPathLength, 0) \
  X(NUM, "ChargeToDrainRatio", chargeToDrainRatio, 1) \
  X(NUM, "DamageToFirestormDamageCoefficient", damageToFirestormDamageCoefficient, 1) \
  X(NUM, "NormalTargetingDelay", normalTargetingDelay, 0) \
  X(NUM, "ParachuteMaxFallRate", parachuteMaxFallRate, 0) \
  X(NUM, "NoParachuteMaxFallRate", noParachuteMaxFallRate, 0) \
  X(NUM, "TiberiumTransmogrify", tiberiumTransmogrify, 0) \
  X(NUM, "PurifierBonus", purifierBonus, 0) \
  X(NUM, "SiloConversionRate", siloConversionRate, 0) \
  X(NUMC, "RefundPercent", refundPercent, 0, 0, 1) \
  X(NUMC, "RevealTriggerRadius", revealTriggerRadius, 0, kNoMin, 10) \
  X(NUM, "ShipSinkingWeight", shipSinkingWeight, 0) \
  X(NUM, "SpyMoneyStealPercent", spyMoneyStealPercent, 0) \
  X(NUM, "SpyPowerBlackout", spyPowerBlackout, 0) \
  X(NUM, "TreeStrength", treeStrength, 0) \
  X(FIX, "BuildSpeed", buildSpeed, 0) \
  X(FIX, "EngineerCaptureLevel", engineerCaptureLevel, 0.25) \
  X(FIX, "EngineerDamage", engineerDamage, 0.437) \
  X(FIX, "MinLowPowerProductionSpeed", minLowPowerProductionSpeed, 0.5) \
  X(FIX, "MaxLowPowerProductionSpeed", maxLowPowerProductionSpeed, 1) \
  X(FIX, "MultipleFactory", multipleFactory, 1) \
  X(FIX, "WallBuildSpeedCoefficient", wallBuildSpeedCoefficient, 0) \
  X(TEXT, "AlliedDisguise", alliedDisguise, "") \
  X(TEXT, "SovietDisguise", sovietDisguise, "") \
  X(TEXT, "ThirdDisguise", thirdDisguise, "") \
  X(NAME, "WallTower", wallTower) \
  X(TEXT, "DominatorWarhead", dominatorWarhead, "DominatorWH") \
  X(TEXT, "DominatorFirstAnim", dominatorFirstAnim, "PDFXCLD") \
  X(TEXT, "DominatorSecondAnim", dominatorSecondAnim, "PDFXLOC") \
  X(TEXT, "ForceShieldInvokeAnim", forceShieldInvokeAnim, "FORCSHLD") \
  X(TEXT, "DropPodWeapon", dropPodWeapon, "") \
  X(TEXT, "DropPodTrailer", dropPodTrailer, "") \
  X(TEXT, "Engineer", engineer, "") \
  X(TEXT, "Technician", technician, "") \
  X(TEXT, "SmallVisceroid", smallVisceroid, "") \
  X(TEXT, "LargeVisceroid", largeVisceroid, "") \
  X(TEXT, "EMPulseSparkles", emPulseSparkles, "") \
  X(LIST, "BaseUnit", baseUnit) \
  X(LIST, "AnimToInfantry", animToInfantry) \
  X(LIST, "DefaultMirageDisguises", defaultMirageDisguises) \
  X(LIST, "DropPodTypes", dropPodTypes) \
  X(LIST, "HarvesterUnit", harvesterUnit) \
  X(LIST, "PadAircraft", padAircraft) \
  X(FLAG, "ChronoTrigger", chronoTrigger, kAllTypes) \
  X(FLAG, "ChronoInfantryCrush", chronoInfantryCrush, kAllTypes) \
  X(FLAG, "EngineerAlwaysCaptureTech", engineerAlwaysCaptureTech, kAllTypes) \
  X(FLAG, "EnemyInsignia", enemyInsignia, kAllTypes) \
  X(FLAG, "ReturnStructures", returnStructures, kNoTypes) \
  X(FLAG, "UnitsUnsellable", unitsUnsellable, kNoTypes)

// A list macro calls X once per row, so one row is the single place to add or rename a key of its
// record. Each row but the last must end in a backslash. A // comment inside a list would swallow
// the rows after it, because lines are joined before comments are removed. A member name may
// appear once per record, since the rows also declare the fields.
#define KESTRUM_CREW_KEYS(X) \
  X(TEXT, "AlliedCrew", alliedCrew, "") \
  X(TEXT, "SovietCrew", sovietCrew, "") \
  X(NUM, "AlliedSurvivorDivisor", alliedSurvivorDivisor, 0) \
  X(NUM, "SovietSurvivorDivisor", sovietSurvivorDivisor, 0) \
  X(NUM, "CrewEscape", crewEscape, 0) \
  X(NUM, "SurvivorRate", survivorRate, 0)

// Each row falls back to 0, so once the record is read a missing key looks the same as one written
// as 0.
#define KESTRUM_HOVER_KEYS(X) \
  X(NUM, "HoverHeight", hoverHeight, 0) \
  X(NUM, "HoverDampen", hoverDampen, 0) \
  X(NUM, "HoverBob", hoverBob, 0) \
  X(NUM, "HoverBoost", hoverBoost, 0) \
  X(NUM, "HoverAcceleration", hoverAcceleration, 0) \
  X(NUM, "HoverBrake", hoverBrake, 0)

#define KESTRUM_LIGHTNING_STORM_KEYS(X) \
  X(NUM, "LightningDeferment", lightningDeferment, 0) \
  X(NUM, "LightningDamage", lightningDamage, 0) \
  X(NUM, "LightningStormDuration", lightningStormDuration, 0) \
  X(TEXT, "LightningWarhead", lightningWarhead, "") \
  X(NUM, "LightningHitDelay", lightningHitDelay, 0) \
  X(NUM, "LightningScatterDelay", lightningScatterDelay, 0) \
  X(NUM, "LightningCellSpread", lightningCellSpread, 0) \
  X(NUM, "LightningSeparation", lightningSeparation, 0)

// The modifier falls back to 1, the neutral value of a multiplier, while the other numbers fall
// back to 0.
#define KESTRUM_PRISM_KEYS(X) \
  X(TEXT, "PrismType", prismType, "") \
  X(NUM, "PrismSupportHeight", prismSupportHeight, 0) \
  X(NUM, "PrismSupportMax", prismSupportMax, 0) \
  X(NUM, "PrismSupportModifier", prismSupportModifier, 1) \
  X(NUM, "PrismSupportDelay", prismSupportDelay, 0) \
  X(NUM, "PrismSupportDuration", prismSupportDuration, 0)

// The NUMS rows hold one number per event type, and a number's place in the INI list is its type,
// so inserting one shifts the types after it. The NUM rows hold a single number shared by all
// event types.
#define KESTRUM_RADAR_KEYS(X) \
  X(NUMS, "RadarEventSuppressionDistances", radarEventSuppressionDistances) \
  X(NUMS, "RadarEventVisibilityDurations", radarEventVisibilityDurations) \
  X(NUMS, "RadarEventDurations", radarEventDurations) \
  X(NUM, "FlashFrameTime", flashFrameTime, 0) \
  X(NUM, "RadarCombatFlashTime", radarCombatFlashTime, 0) \
  X(NUM, "RadarEventMinRadius", radarEventMinRadius, 0) \
  X(NUM, "RadarEventSpeed", radarEventSpeed, 0) \
  X(NUM, "RadarEventRotationSpeed", radarEventRotationSpeed, 0) \
  X(NUM, "RadarEventColorSpeed", radarEventColorSpeed, 0)

// These keys are independent in the table: a missing URepairRate or IRepairRate yields its own
// fallback of 0 here, not the value of RepairRate.
#define KESTRUM_REPAIR_KEYS(X) \
  X(NUM, "ReloadRate", reloadRate, 0) \
  X(NUM, "RepairPercent", repairPercent, 0) \
  X(NUM, "RepairRate", repairRate, 0) \
  X(NUM, "RepairStep", repairStep, 0) \
  X(NUM, "URepairRate", uRepairRate, 0) \
  X(NUM, "IRepairRate", iRepairRate, 0) \
  X(NUM, "IRepairStep", iRepairStep, 0)

#define KESTRUM_THREAT_KEYS(X) \
  X(NUM, "MyEffectivenessCoefficientDefault", myEffectivenessCoefficientDefault, 0) \
  X(NUM, "TargetEffectivenessCoefficientDefault", targetEffectivenessCoefficientDefault, 0) \
  X(NUM, "TargetSpecialThreatCoefficientDefault", targetSpecialThreatCoefficientDefault, 0) \
  X(NUM, "TargetStrengthCoefficientDefault", targetStrengthCoefficientDefault, 0) \
  X(NUM, "TargetDistanceCoefficientDefault", targetDistanceCoefficientDefault, 0)

// VeteranSight has the fallback 1, the lower limit 1 and no upper limit, so its fallback is also
// the smallest value in range. The NUM rows around it state no range.
#define KESTRUM_VETERAN_KEYS(X) \
  X(NUM, "VeteranRatio", veteranRatio, 3) \
  X(NUM, "VeteranCombat", veteranCombat, 1) \
  X(NUM, "VeteranSpeed", veteranSpeed, 1) \
  X(NUMC, "VeteranSight", veteranSight, 1, 1, kNoMax) \
  X(NUM, "VeteranArmor", veteranArmor, 1) \
  X(NUM, "VeteranROF", veteranROF, 1) \
  X(NUM, "VeteranCap", veteranCap, 2) \
  X(FLAG, "InitialVeteran", initialVeteran, kNoTypes)

// FTEXT occurs in no other list of this header, and AudioVisualRules::read is the only read given
// a second section to fall back on. Moving a row between TEXT and FTEXT can therefore change where
// its text comes from, not just its default.
#define KESTRUM_AUDIO_VISUAL_KEYS(X) \
  X(NUM, "AmbientChangeRate", ambientChangeRate, 0) \
  X(NUM, "AmbientChangeStep", ambientChangeStep, 0) \
  X(NUM, "ConditionRed", conditionRed, 0) \
  X(NUM, "ConditionYellow", conditionYellow, 0) \
  X(NUM, "ExtraAircraftLight", extraAircraftLight, 0) \
  X(NUM, "ExtraInfantryLight", extraInfantryLight, 0) \
  X(NUM, "ExtraUnitLight", extraUnitLight, 0) \
  X(NUM, "Gravity", gravity, 0) \
  X(NUM, "IdleActionFrequency", idleActionFrequency, 0) \
  X(NUM, "MessageDuration", messageDuration, 10) \
  X(NUM, "VeteranFlashTimer", veteranFlashTimer, 0) \
  X(NUM, "EliteFlashTimer", eliteFlashTimer, 0) \
  X(NUM, "CloakingStages", cloakingStages, 9) \
  X(NUMS, "ChronoBeamColor", chronoBeamColor) \
  X(LIST, "CreditTicks", creditTicks) \
  X(LIST, "BridgeExplosions", bridgeExplosions) \
  X(LIST, "MetallicDebris", metallicDebris) \
  X(LIST, "DeadBodies", deadBodies) \
  X(LIST, "WeatherConClouds", weatherConClouds) \
  X(LIST, "WeatherConBolts", weatherConBolts) \
  X(FTEXT, "Behind", behind, "BEHIND") \
  X(FTEXT, "ChronoBlast", chronoBlast, "CHRONOFD") \
  X(FTEXT, "ChronoBlastDest", chronoBlastDest, "CHRONOTG") \
  X(FTEXT, "ChronoPlacement", chronoPlacement, "CHRONOAR") \
  X(FTEXT, "ChronoSparkle1", chronoSparkle1, "CHRONOSK") \
  X(FTEXT, "InfantryExplode", infantryExplode, "S_BANG34") \
  X(FTEXT, "FlamingInfantry", flamingInfantry, "FLAMEGUY") \
  X(FTEXT, "InfantryHeadPop", infantryHeadPop, "YURIDIE") \
  X(FTEXT, "InfantryNuked", infantryNuked, "NUKEDIE") \
  X(FTEXT, "InfantryVirus", infantryVirus, "VIRUSD") \
  X(FTEXT, "InfantryMutate", infantryMutate, "GENDEATH") \
  X(FTEXT, "InfantryBrute", infantryBrute, "BRUTDIE") \
  X(FTEXT, "IronCurtainInvokeAnim", ironCurtainInvokeAnim, "IRONBLST") \
  X(FTEXT, "NukeTakeOff", nukeTakeOff, "NUKETO") \
  X(FTEXT, "Wake", wake, "WAKE1") \
  X(FTEXT, "Parachute", parachute, "PARACH") \
  X(FTEXT, "MoveFlash", moveFlash, "RING") \
  X(FTEXT, "WarpOut", warpOut, "WARPOUT") \
  X(FTEXT, "WarpAway", warpAway, "WARPAWAY") \
  X(FTEXT, "Dig", dig, "DIG") \
  X(FTEXT, "DigSound", digSound, "") \
  X(FTEXT, "WeaponNullifyAnim", weaponNullifyAnim, "IRONFX") \
  X(FTEXT, "WeatherConBoltExplosion", weatherConBoltExplosion, "EXPLOLB") \
  X(FTEXT, "FirestormActiveAnim", firestormActiveAnim, "GAFSDF_A") \
  X(FTEXT, "FirestormIdleAnim", firestormIdleAnim, "FSIDLE") \
  X(FTEXT, "FirestormGroundAnim", firestormGroundAnim, "FSGRND") \
  X(FTEXT, "FirestormAirAnim", firestormAirAnim, "FSAIR") \
  X(FTEXT, "CloakSound", cloakSound, "NavalUnitEmerge") \
  X(FTEXT, "DecloakSound", decloakSound, "") \
  X(TEXT, "FlyerHelper", flyerHelper, "") \
  X(TEXT, "ImpactLandSound", impactLandSound, "") \
  X(TEXT, "ImpactWaterSound", impactWaterSound, "") \
  X(TEXT, "InfantryElectrocuted", infantryElectrocuted, "") \
  X(FLAG, "BountyDisplay", bountyDisplay, kNoTypes)

// A FLAG row ends in kAllTypes or kNoTypes rather than true or false. Both detonation flags use
// kAllTypes, so leaving them out of the INI is not the same as switching them off.
#define KESTRUM_COMBAT_DAMAGE_KEYS(X) \
  X(NUM, "BallisticScatter", ballisticScatter, 0) \
  X(NUM, "BridgeStrength", bridgeStrength, 0) \
  X(NUM, "C4Delay", c4Delay, 0) \
  X(NUM, "IronCurtainDuration", ironCurtainDuration, 0) \
  X(NUM, "IvanDamage", ivanDamage, 0) \
  X(NUM, "IvanIconFlickerRate", ivanIconFlickerRate, 0) \
  X(NUM, "IvanTimedDelay", ivanTimedDelay, 0) \
  X(NUM, "BerserkROFMultiplier", berserkROFMultiplier, 0.5) \
  X(NUM, "OpenToppedRangeBonus", openToppedRangeBonus, 1) \
  X(TEXT, "C4Warhead", c4Warhead, "") \
  X(TEXT, "FirestormWarhead", firestormWarhead, "") \
  X(TEXT, "DeathWeapon", deathWeapon, "") \
  X(TEXT, "DMislEliteWarhead", dMislEliteWarhead, "") \
  X(TEXT, "DMislWarhead", dMislWarhead, "") \
  X(TEXT, "FlameDamage", flameDamage, "") \
  X(TEXT, "FlameDamage2", flameDamage2, "") \
  X(TEXT, "PermaControlledAnimationType", permaControlledAnimationType, "") \
  X(TEXT, "IvanWarhead", ivanWarhead, "") \
  X(TEXT, "V3EliteWarhead", v3EliteWarhead, "") \
  X(TEXT, "V3Warhead", v3Warhead, "") \
  X(FLAG, "CanDetonateTimeBomb", canDetonateTimeBomb, kAllTypes) \
  X(FLAG, "CanDetonateDeathBomb", canDetonateDeathBomb, kAllTypes) \
  X(LIST, "SplashList", splashList)

// RadColor is a NUMS row, which states neither a fallback nor a length. Code that picks out single
// components should check the size of the list first.
#define KESTRUM_RADIATION_KEYS(X) \
  X(NUM, "RadDurationMultiple", radDurationMultiple, 0) \
  X(NUM, "RadApplicationDelay", radApplicationDelay, 0) \
  X(NUM, "RadLevelMax", radLevelMax, 0) \
  X(NUM, "RadLevelDelay", radLevelDelay, 0) \
  X(NUM, "RadLightDelay", radLightDelay, 0) \
  X(NUM, "RadLevelFactor", radLevelFactor, 0) \
  X(NUM, "RadLightFactor", radLightFactor, 0) \
  X(NUM, "RadTintFactor", radTintFactor, 0) \
  X(NUMS, "RadColor", radColor) \
  X(TEXT, "RadSiteWarhead", radSiteWarhead, "")

// The two scan values are separate rows with fallbacks of 50 and 5. Nothing in the table ties one
// to the other, so setting only one leaves the other at its fallback.
#define KESTRUM_AI_KEYS(X) \
  X(LIST, "BuildPower", buildPower) \
  X(LIST, "BuildRefinery", buildRefinery) \
  X(LIST, "BuildTech", buildTech) \
  X(NUM, "TiberiumFarScan", tiberiumFarScan, 50) \
  X(NUM, "TiberiumNearScan", tiberiumNearScan, 5)

// CrateMinimum and CrateMaximum are read as unrelated numbers; the table does not order them.
// UnitCrateType is a NAME row and, unlike the TEXT rows, takes no fallback argument.
#define KESTRUM_CRATE_KEYS(X) \
  X(NUM, "CrateMaximum", crateMaximum, 0) \
  X(NUM, "CrateMinimum", crateMinimum, 0) \
  X(NUM, "CrateRadius", crateRadius, 0) \
  X(NUM, "CrateRegen", crateRegen, 0) \
  X(NAME, "UnitCrateType", unitCrateType) \
  X(TEXT, "HealCrateSound", healCrateSound, "") \
  X(TEXT, "CrateImg", crateImg, "") \
  X(TEXT, "WaterCrateImg", waterCrateImg, "") \
  X(FLAG, "FreeMCV", freeMCV, kNoTypes)

#define KESTRUM_ELEVATION_KEYS(X) \
  X(NUM, "ElevationIncrement", elevationIncrement, 0) \
  X(NUM, "ElevationIncrementBonus", elevationIncrementBonus, 1) \
  X(NUM, "ElevationBonusCap", elevationBonusCap, 0)
// clang-format on

// Members and table of a record whose keys are one list macro; writeJson
// writes them as one object.
#define KESTRUM_KEY_RECORD(Name, KEYS)              \
  KEYS(KESTRUM_DECLARE_KEY)                         \
  static std::span<const KeySpec<Name>> keyTable(); \
  void readKeys(const KeyContext& context);         \
  void writeKeys(JsonWriter& w) const;              \
  void writeJson(JsonWriter& w) const {             \
    w.beginObject();                                \
    writeKeys(w);                                   \
    w.endObject();                                  \
  }

struct CrewRules {
  // The first argument must be the enclosing struct's own name, because it selects the KeySpec
  // type of the table. The macro only declares keyTable, readKeys and writeKeys, so a new record
  // also needs their definitions in a source file or it will not link. writeKeys adds members
  // without braces, which lets a caller place them inside an object it has already opened.
  KESTRUM_KEY_RECORD(CrewRules, KESTRUM_CREW_KEYS)
};
struct HoverRules {
  KESTRUM_KEY_RECORD(HoverRules, KESTRUM_HOVER_KEYS)
};
struct LightningStormRules {
  KESTRUM_KEY_RECORD(LightningStormRules, KESTRUM_LIGHTNING_STORM_KEYS)
};
struct PrismRules {
  KESTRUM_KEY_RECORD(PrismRules, KESTRUM_PRISM_KEYS)
};
// The three lists are read separately and may differ in length, so a type found in one can be
// missing from another. A list of three numbers covers types 0 to 2, and type 3 is already past
// its end.
struct RadarRules {
  KESTRUM_KEY_RECORD(RadarRules, KESTRUM_RADAR_KEYS)
  // "No event ... is defined for type <type>" past the end of a list.
  double getEventSuppressionDistance(int type) const;
  double getEventVisibilityDuration(int type) const;
  double getEventDuration(int type) const;
};
struct RepairRules {
  KESTRUM_KEY_RECORD(RepairRules, KESTRUM_REPAIR_KEYS)
};
struct ThreatRules {
  KESTRUM_KEY_RECORD(ThreatRules, KESTRUM_THREAT_KEYS)
};
struct VeteranRules {
  KESTRUM_KEY_RECORD(VeteranRules, KESTRUM_VETERAN_KEYS)
};

// V3Rocket* and DMisl* keys: one record shape under two prefixes.
struct MissileRules {
  // An owned string, although read receives a view, so the record does not depend on how long the
  // caller's text lives.
  std::string prefix;
  // These fields are written out by hand because the key names depend on a prefix chosen at run
  // time, while the list macros need fixed names. A new field therefore has to be added to both
  // read and writeJson; no table picks it up.
  double pauseFrames = 0, tiltFrames = 0, pitchInitial = 0, pitchFinal = 0, turnRate = 0, acceleration = 0,
         altitude = 0, damage = 0, eliteDamage = 0, bodyLength = 0;
  bool lazyCurve = false;
  // The text that getMissileRules compares with the requested type to choose between the two
  // missile records.
  std::string type;
  static MissileRules read(const IniSection& general, std::string_view prefix);
  void writeJson(JsonWriter& w) const;
};

// The two lists run in parallel: counts[i] belongs to infantry[i], so counts of 6 and 2 mean six
// of the first entry and two of the second. The struct does not force equal lengths, so a loop
// over both has to stop at the shorter one.
struct ParadropSquad {
  std::vector<std::string> infantry;
  std::vector<double> counts;
};

struct ParadropRules {
  // The squads are held by value, and squadFor hands out a plain pointer without passing on
  // ownership. Do not keep that pointer longer than this record.
  ParadropSquad ally, amer, sov, yuri;
  double paradropRadius = 0;
  std::string paradropPlane;  // empty: none
  // The squad of a side by its legacy side; nullptr (logged once per side) when it has none.
  const ParadropSquad* squadFor(const SideDefinition& side) const;
  // Mutable because squadFor is const but must remember which sides it has already logged. That
  // makes squadFor a writer: threads sharing one record need their own locking around it. A copy
  // of the record also copies this memory and stays silent for the same sides.
  mutable OrderedMap<std::string, bool> warnedSides;
};

struct GeneralRules {
  // Some rows of this list carry limits. RefundPercent is a fraction with the range 0 to 1, so
  // half is written 0.5 and 50 lies outside it. RevealTriggerRadius is limited only from above, at
  // 10, and the two drop pod counts only from below, at 0.
  KESTRUM_KEY_RECORD(GeneralRules, KESTRUM_GENERAL_KEYS)

  // Prerequisite categories (all required) and the generic prerequisites
  // they define (POWER, FACTORY, ...), with alternates and [GenericPrerequisites].
  std::vector<std::string> prerequisitePower, prerequisiteFactory, prerequisiteBarracks, prerequisiteRadar,
      prerequisiteTech, prerequisiteProc;
  // A name must be upper-cased before it is looked up here: Power as written in a rules file has
  // to become POWER, or the entry is not found.
  OrderedMap<std::string, std::vector<std::string>> genericPrerequisites;           // upper-cased name -> buildings
  OrderedMap<std::string, std::vector<std::string>> genericPrerequisiteAlternates;  // upper-cased name -> buildings

  // Held by value, so copying a GeneralRules copies the whole tree, and a reference to any group
  // is valid only as long as its owner.
  CrewRules crew;
  HoverRules hover;
  LightningStormRules lightningStorm;
  ParadropRules paradrop;
  PrismRules prism;
  RadarRules radar;
  RepairRules repair;
  ThreatRules threat;
  // Two instances of one type, told apart by their prefix and type fields. getMissileRules returns
  // a reference, so its result must not outlive this record.
  MissileRules v3Rocket, dMisl;
  VeteranRules veteran;
  // Kept outside the key list because that list is run over [General], while this value comes from
  // another section that may be absent.
  std::vector<std::string> hsBuilding;  // [SpecialWeapons] HSBuilding

  // general: [General]; specialWeapons may be absent.
  static GeneralRules read(const IniSection& general, const IniSection* specialWeapons);
  // [GenericPrerequisites] adds or replaces generic prerequisites.
  void readGenericPrerequisites(const IniSection& section);
  // The paradrop plane default needs the aircraft list.
  void resolveParadropPlane(const IniFile& rules, const TypeRegistry& aircraftTypes);

  bool isGenericPrerequisite(std::string_view name) const;
  // "Unsupported missile type "<type>"" when neither record has that Type.
  const MissileRules& getMissileRules(std::string_view type) const;
  // The writeJson made by the macro exists here too, but it covers only the rows of the key list.
  // A full dump needs this method, and a new sub-record has to be added to it by hand.
  void writeAll(JsonWriter& w) const;  // the keys, then every sub-record
};

struct AudioVisualRules {
  KESTRUM_KEY_RECORD(AudioVisualRules, KESTRUM_AUDIO_VISUAL_KEYS)
  std::vector<std::string> damageFireTypes;
  // [AudioVisual], with [General] where a text of the defaulted group is missing or empty.
  static AudioVisualRules read(const IniSection& audioVisual, const IniSection* general);
  // damageFireTypes is not a row of the key list, so the generated writeKeys and writeJson leave
  // it out.
  void writeAll(JsonWriter& w) const;
};

// Build this record through read: calling the generated readKeys directly would skip anything read
// does after the table has run.
struct CombatDamageRules {
  KESTRUM_KEY_RECORD(CombatDamageRules, KESTRUM_COMBAT_DAMAGE_KEYS)
  static CombatDamageRules read(const IniSection& section);
};

// This record, AiRules and CrateRules declare no read of their own; they are loaded by calling
// readKeys on a default-constructed record.
struct RadiationRules {
  KESTRUM_KEY_RECORD(RadiationRules, KESTRUM_RADIATION_KEYS)
};

struct AiRules {
  KESTRUM_KEY_RECORD(AiRules, KESTRUM_AI_KEYS)
};

struct CrateRules {
  KESTRUM_KEY_RECORD(CrateRules, KESTRUM_CRATE_KEYS)
};

// Both heights passed to getBonus are doubles, so a call with attacker and target swapped still
// compiles. The attacker comes first.
struct ElevationModel {
  KESTRUM_KEY_RECORD(ElevationModel, KESTRUM_ELEVATION_KEYS)
  // Bonus for an attacker at height h1 against a target at h2.
  double getBonus(double attackerHeight, double targetHeight) const;
};

struct Powerup {
  // The initial value is an ordinary type, not a marker for unset: a default-constructed Powerup
  // looks like an Armor entry with probability 0.
  PowerupType type = PowerupType::Armor;
  double probability = 0;
  std::string animation;  // empty: none
  bool waterAllowed = false;
  // Stays text in this record, so a consumer that needs a number has to convert it and handle text
  // that is not numeric.
  std::string data;
};

// [Powerups]: unknown names warn and are skipped, as are IonStorm, Gas, Pod and Squad.
std::vector<Powerup> readPowerups(const IniSection& section);

struct RgbColor {
  // Plain ints, so the type itself does not keep a channel within a byte; code that packs a color
  // must make sure of the range.
  int r = 0, g = 0, b = 0;
  // Compares r, g and b in turn; C++20 derives != from it as well.
  bool operator==(const RgbColor&) const = default;
};
// H, S, V each 0..255, as [Colors] writes them.
RgbColor hsvToRgb(double h, double s, double v);

struct NamedColor {
  std::string name;
  RgbColor rgb;
};
// Only RGB is kept, so the H, S and V of the section cannot be recovered from the result. Hue uses
// the 0..255 scale rather than degrees: 85 is about a third of the circle, near 120 degrees.
std::vector<NamedColor> readColors(const IniSection& section);
// Views of string literals, which live for the whole program, so they can be copied freely. inline
// gives all files that include this header the same single array.
inline constexpr std::string_view kMultiplayerColorNames[] = {"Gold",   "DarkRed", "DarkBlue", "DarkGreen",
                                                              "Orange", "DarkSky", "Purple",   "Magenta"};

struct LandRules {
  LandType landType = LandType::Clear;
  bool buildable = false;
  // An empty optional means no modifier was set, which differs from a modifier of 0, so
  // getSpeedModifier has to treat the two separately. The array is indexed by SpeedType, and its
  // size must grow if that enum gains values beyond index 7.
  std::array<std::optional<double>, 8> speedModifiers{};  // by SpeedType
  // The caller supplies the land type together with its section and is responsible for pairing
  // them correctly.
  static LandRules read(LandType type, const IniSection& section);
  // The land's speed modifier for a speed type.
  double getSpeedModifier(SpeedType speedType) const;
};

}  // namespace kestrum::data
