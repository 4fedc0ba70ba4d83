/*
 * Declares the rules record that a settings section is turned into, driven by one macro list whose
 * rows declare the fields and also feed the table used for reading and writing them. After
 * construction the record holds settings and derived values side by side, and several table fields
 * have been rewritten in place, so a field may differ from the text in the section. The two small
 * structs carry values that belong together. Numbered weapons are handled differently: they stay
 * in the section and are looked up per call.
 */
#pragma once
// TechnoRules: the rules record of buildings, infantry, vehicles and aircraft.
//
// The keys are one table (KESTRUM_TECHNO_KEYS) in reading order; after the
// table the record derives what depends on several keys, on the object type
// or on the global [General] record:
// - the locomotor from its class identifier, the speed type, speed in
//   leptons per tick, rates of turn in degrees per tick, the pitch angle;
// - sight (at most 11; 6 for a type that needs an engineer), designator and
//   inhibitor ranges (default: the sight, clamped to 0-11);
// - the type-dependent defaults the table cannot state (Unsellable,
//   Returnable, Organic, IsCow, IsDesolator, ImmuneToEMP, TurretCount,
//   EliteAirstrikeTeam/-Type), factory, docks and refinery rules, the
//   occupiable YAPOWR, operators, EMP threshold, smoke offset, gunner IFV
//   turrets and the prerequisite alternatives.
// Weapons numbered 1..WeaponCount are read on demand (getWeapon/getEliteWeapon).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/rules/object_rules.h"

namespace kestrum::data {

// Takes effect through the BuildLimit row of the key list when that key is absent. It is a large
// finite number and not an infinity, so it can be written out as a JSON number.
inline constexpr double kUnlimitedBuildLimit = 1e9;
// Upper bound for sight and for the designator and inhibitor ranges: a Sight of 14 becomes 11.
// Keep it a double, because std::min and std::clamp deduce one type from their arguments and would
// not compile with an int mixed in.
inline constexpr double kMaxSight = 11;

// clang-format off
#define KESTRUM_TECHNO_KEYS(X) \
  X(NUM, "AIBasePlanningSide", aiBasePlanningSide, -1) \
  X(NUM, "TechLevel", techLevel, -1) \
  X(NUM, "Cost", cost, 0) \
  X(NUM, "Points", points, 0) \
  X(NUM, "Power", power, 0) \
  X(NUM, "ProtectedDriver.MinHealth", protectedDriverMinHealth, 0) \
  X(NUM, "VehicleThief.KillPilots", hijackerKillPilots, 0) \
  X(NUM, "Promote.VeteranFlash", promoteVeteranFlash, 0) \
  X(NUM, "Promote.EliteFlash", promoteEliteFlash, 0) \
  X(NUM, "Soylent", soylent, 0) \
  X(NUM, "Adjacent", adjacent, 1) \
  X(NUM, "BuildLimit", buildLimit, kUnlimitedBuildLimit) \
  X(NUM, "AirRangeBonus", airRangeBonus, 0) \
  X(NUM, "GuardRange", guardRange, 0) \
  X(NUM, "NumberImpassableRows", numberImpassableRows, 0) \
  X(NUM, "ChargedAnimTime", chargedAnimTime, 0) \
  X(NUM, "NumberOfDocks", numberOfDocks, 0) \
  X(NUM, "MaxNumberOccupants", maxNumberOccupants, 0) \
  X(NUM, "DeployTime", deployTime, 0) \
  X(NUM, "ProduceCashStartup", produceCashStartup, 0) \
  X(NUM, "ProduceCashAmount", produceCashAmount, 0) \
  X(NUM, "ProduceCashDelay", produceCashDelay, 0) \
  X(NUM, "IFVMode", ifvMode, 0) \
  X(NUM, "TurretCount", turretCount, 0) \
  X(NUM, "TurretAnimX", turretAnimX, 0) \
  X(NUM, "TurretAnimY", turretAnimY, 0) \
  X(NUM, "TurretAnimZAdjust", turretAnimZAdjust, 0) \
  X(NUM, "WeaponCount", weaponCount, 0) \
  X(NUM, "WeaponStages", weaponStages, 1) \
  X(NUM, "RateUp", rateUp, 1) \
  X(NUM, "RateDown", rateDown, 50) \
  X(NUM, "DeathWeaponDamageModifier", deathWeaponDamageModifier, 1) \
  X(INT, "Strength", strength, 0) \
  X(NUM, "WalkRate", walkRate, 1) \
  X(NUM, "IdleRate", idleRate, 0) \
  X(NUM, "FlightLevel", flightLevel, 0) \
  X(NUM, "Speed", speed, 0) \
  X(NUM, "DeployFireWeapon", deployFireWeapon, 1) \
  X(NUM, "UndeployDelay", undeployDelay, 0) \
  X(NUM, "ThreatPosed", threatPosed, 0) \
  X(NUM, "SpecialThreatValue", specialThreatValue, 0) \
  X(NUM, "RadialFireSegments", radialFireSegments, 0) \
  X(NUM, "SuppressionThreshold", suppressionThreshold, 0) \
  X(NUM, "Weight", weight, 0) \
  X(NUM, "AccelerationFactor", accelerationFactor, 0.03) \
  X(NUM, "DetectDisguiseRange", detectDisguiseRange, 0) \
  X(NUM, "SensorsSight", sensorsSight, 0) \
  X(NUM, "Passengers", passengers, 0) \
  X(NUM, "Ammo", ammo, -1) \
  X(NUM, "InitialAmmo", initialAmmo, -1) \
  X(NUM, "Storage", storage, 0) \
  X(NUM, "AirstrikeTeam", airstrikeTeam, 2) \
  X(NUM, "EliteAirstrikeTeam", eliteAirstrikeTeam, 0) \
  X(NUM, "HunterSeeker.DetonateProximity", hunterSeekerDetonateProximity, 0) \
  X(NUM, "HunterSeeker.DescendProximity", hunterSeekerDescendProximity, 0) \
  X(NUM, "HunterSeeker.AscentSpeed", hunterSeekerAscentSpeed, 0) \
  X(NUM, "HunterSeeker.DescentSpeed", hunterSeekerDescentSpeed, 0) \
  X(NUM, "HunterSeeker.EmergeSpeed", hunterSeekerEmergeSpeed, 0) \
  X(NUM, "SpawnsNumber", spawnsNumber, 0) \
  X(NUM, "SpawnRegenRate", spawnRegenRate, 0) \
  X(NUM, "SpawnReloadRate", spawnReloadRate, 0) \
  X(NUM, "Size", size, 1) \
  X(NUM, "SizeLimit", sizeLimit, 0) \
  X(NUM, "Sight", sight, 1) \
  X(NUM, "DesignatorRange", designatorRange, 0) \
  X(NUM, "InhibitorRange", inhibitorRange, 0) \
  X(NUM, "GapRadiusInCells", gapRadiusInCells, 0) \
  X(NUM, "PsychicDetectionRadius", psychicDetectionRadius, 0) \
  X(NUM, "LeadershipRating", leadershipRating, 5) \
  X(NUM, "ROT", rot, 0) \
  X(NUM, "JumpJetAccel", jumpJetAccel, 2) \
  X(NUM, "JumpjetClimb", jumpjetClimb, 5) \
  X(NUM, "JumpjetCrash", jumpjetCrash, 5) \
  X(NUM, "JumpjetDeviation", jumpjetDeviation, 40) \
  X(NUM, "JumpjetHeight", jumpjetHeight, 500) \
  X(NUM, "JumpjetSpeed", jumpjetSpeed, 14) \
  X(NUM, "JumpJetTurnRate", jumpJetTurnRate, 4) \
  X(NUM, "JumpjetWobbles", jumpjetWobbles, 0.15) \
  X(NUM, "PitchSpeed", pitchSpeed, 0.25) \
  X(NUM, "MinDebris", minDebris, 0) \
  X(NUM, "MaxDebris", maxDebris, 0) \
  X(NUM, "LightVisibility", lightVisibility, 5000) \
  X(NUM, "LightIntensity", lightIntensity, 0) \
  X(NUM, "LightRedTint", lightRedTint, 1) \
  X(NUM, "LightGreenTint", lightGreenTint, 1) \
  X(NUM, "LightBlueTint", lightBlueTint, 1) \
  X(NUM, "SlavesNumber", slavesNumber, 5) \
  X(NUM, "BurstDelay0", burstDelay0, -1) \
  X(NUM, "BurstDelay1", burstDelay1, -1) \
  X(NUM, "BurstDelay2", burstDelay2, -1) \
  X(NUM, "BurstDelay3", burstDelay3, -1) \
  X(FIX, "LightningRod.Modifier", lightningRodModifier, 1) \
  X(FIX, "EMP.Modifier", empModifier, 1) \
  X(FIX, "IronCurtain.Modifier", ironCurtainModifier, 1) \
  X(FIX, "ForceShield.Modifier", forceShieldModifier, 1) \
  X(FIX, "BuildTimeMultiplier", buildTimeMultiplier, 1) \
  X(FLAG, "RequiresStolenAlliedTech", requiresStolenAlliedTech, kNoTypes) \
  X(FLAG, "RequiresStolenSovietTech", requiresStolenSovietTech, kNoTypes) \
  X(FLAG, "RequiresStolenThirdTech", requiresStolenThirdTech, kNoTypes) \
  X(FLAG, "Powered", powered, kNoTypes) \
  X(FLAG, "PoweredUnit", poweredUnit, kNoTypes) \
  X(FLAG, "ProtectedDriver", protectedDriver, kNoTypes) \
  X(FLAG, "CanDrive", canDrive, kNoTypes) \
  X(FLAG, "CanBeDriven", canBeDriven, kAllTypes) \
  X(FLAG, "VehicleThief", vehicleThief, kNoTypes) \
  X(FLAG, "VehicleThief.Allowed", hijackerAllowed, kAllTypes) \
  X(FLAG, "VehicleThief.BreakMindControl", hijackerBreakMindControl, kAllTypes) \
  X(FLAG, "VehicleThief.OneTime", hijackerOneTime, kNoTypes) \
  X(FLAG, "FactoryOwners.HasAllPlans", factoryOwnersHasAllPlans, kNoTypes) \
  X(FLAG, "FactoryOwners.Permanent", factoryOwnersPermanent, kNoTypes) \
  X(FLAG, "SecretLab", secretLab, kNoTypes) \
  X(FLAGO, "ReverseEngineersVictims", reverseEngineersVictims, kNoTypes, kBuildings) \
  X(FLAGO, "CanBeReversed", canBeReversed, kInfantryAndVehicles, kInfantryAndVehicles) \
  X(FLAG, "KeepAlive", keepAlive, kNoTypes) \
  X(FLAG, "CrateGoodie", crateGoodie, kNoTypes) \
  X(FLAG, "BaseNormal", baseNormal, kAllTypes) \
  X(FLAG, "DefaultToGuardArea", defaultToGuardArea, kNoTypes) \
  X(FLAG, "EligibileForAllyBuilding", eligibileForAllyBuilding, kNoTypes) \
  X(FLAG, "BridgeRepairHut", bridgeRepairHut, kNoTypes) \
  X(FLAG, "ConstructionYard", constructionYard, kNoTypes) \
  X(FLAG, "Refinery", refinery, kNoTypes) \
  X(FLAG, "UnitRepair", unitRepair, kNoTypes) \
  X(FLAG, "UnitReload", unitReload, kNoTypes) \
  X(FLAG, "UnitSell", unitSell, kNoTypes) \
  X(FLAG, "IsBaseDefense", isBaseDefense, kNoTypes) \
  X(FLAG, "Naval", naval, kNoTypes) \
  X(FLAG, "Underwater", underwater, kNoTypes) \
  X(FLAG, "WaterBound", waterBound, kNoTypes) \
  X(FLAG, "OrePurifier", orePurifier, kNoTypes) \
  X(FLAG, "Cloning", cloning, kNoTypes) \
  X(FLAG, "Grinding", grinding, kNoTypes) \
  X(FLAG, "NukeSilo", nukeSilo, kNoTypes) \
  X(FLAG, "Silos", silos, kNoTypes) \
  X(FLAG, "Repairable", repairable, kBuildings) \
  X(FLAG, "ClickRepairable", clickRepairable, kBuildings) \
  X(FLAG, "Unsellable", unsellable, kNoTypes) \
  X(FLAG, "Returnable", returnable, kNoTypes) \
  X(FLAG, "GDIBarracks", gdiBarracks, kNoTypes) \
  X(FLAG, "NODBarracks", nodBarracks, kNoTypes) \
  X(FLAG, "WeaponsFactory", weaponsFactory, kNoTypes) \
  X(FLAG, "Helipad", helipad, kNoTypes) \
  X(FLAG, "Hospital", hospital, kNoTypes) \
  X(FLAG, "TooBigToFitUnderBridge", tooBigToFitUnderBridge, kBuildings) \
  X(FLAG, "Bunker", bunker, kNoTypes) \
  X(FLAG, "CanBeOccupied", canBeOccupied, kNoTypes) \
  X(FLAG, "LeaveRubble", leaveRubble, kNoTypes) \
  X(FLAG, "Capturable", capturable, kNoTypes) \
  X(FLAG, "Spyable", spyable, kNoTypes) \
  X(FLAG, "NeedsEngineer", needsEngineer, kNoTypes) \
  X(FLAG, "C4", c4, kNoTypes) \
  X(FLAG, "CanC4", canC4, kAllTypes) \
  X(FLAG, "EligibleForDelayKill", eligibleForDelayKill, kNoTypes) \
  X(FLAG, "Explodes", explodes, kNoTypes) \
  X(FLAG, "Turret", turret, kNoTypes) \
  X(FLAG, "TurretAnimIsVoxel", turretAnimIsVoxel, kNoTypes) \
  X(FLAG, "IsChargeTurret", isChargeTurret, kNoTypes) \
  X(FLAG, "Overpowerable", overpowerable, kNoTypes) \
  X(FLAG, "IsGattling", isGattling, kNoTypes) \
  X(FLAG, "SelfHealing", selfHealing, kNoTypes) \
  X(FLAG, "Wall", wall, kNoTypes) \
  X(FLAG, "LaserFencePost", laserFencePost, kNoTypes) \
  X(FLAG, "LaserFence", laserFence, kNoTypes) \
  X(FLAG, "Firestorm.Wall", firestormWall, kNoTypes) \
  X(FLAGO, "LightningRod", lightningRod, kNoTypes, kBuildings) \
  X(FLAG, "Gate", gate, kNoTypes) \
  X(FLAG, "Immune", immune, kNoTypes) \
  X(FLAG, "ImmuneToRadiation", immuneToRadiation, kNoTypes) \
  X(FLAG, "ImmuneToPsionics", immuneToPsionics, kNoTypes) \
  X(FLAG, "IgnoresFirestorm", ignoresFirestorm, kNoTypes) \
  X(FLAG, "TypeImmune", typeImmune, kNoTypes) \
  X(FLAG, "Warpable", warpable, kAllTypes) \
  X(FLAG, "IsTilter", isTilter, kAllTypes) \
  X(FLAG, "NoSpawnAlt", noSpawnAlt, kNoTypes) \
  X(FLAG, "Crusher", crusher, kNoTypes) \
  X(FLAG, "ConsideredAircraft", consideredAircraft, kNoTypes) \
  X(FLAG, "Crashable", crashable, kNoTypes) \
  X(FLAG, "Landable", landable, kNoTypes) \
  X(FLAG, "AirportBound", airportBound, kNoTypes) \
  X(FLAG, "BalloonHover", balloonHover, kNoTypes) \
  X(FLAG, "HoverAttack", hoverAttack, kNoTypes) \
  X(FLAG, "OmniFire", omniFire, kNoTypes) \
  X(FLAG, "Fighter", fighter, kNoTypes) \
  X(FLAG, "Fearless", fearless, kNoTypes) \
  X(FLAG, "Deployer", deployer, kNoTypes) \
  X(FLAG, "IsSimpleDeployer", isSimpleDeployer, kNoTypes) \
  X(FLAG, "DeployFire", deployFire, kNoTypes) \
  X(FLAG, "Fraidycat", fraidycat, kNoTypes) \
  X(FLAGO, "IsCow", isCow, kNoTypes, kInfantry) \
  X(FLAGO, "IsDesolator", isDesolator, kNoTypes, kInfantry) \
  X(FLAGN, "NotHuman", isHuman) \
  X(FLAG, "Organic", organic, kNoTypes) \
  X(FLAG, "Occupier", occupier, kNoTypes) \
  X(FLAG, "Engineer", engineer, kNoTypes) \
  X(FLAG, "Ivan", ivan, kNoTypes) \
  X(FLAG, "Civilian", civilian, kNoTypes) \
  X(FLAG, "Agent", agent, kNoTypes) \
  X(FLAG, "Infiltrate", infiltrate, kNoTypes) \
  X(FLAG, "CanPassiveAquire", canPassiveAquire, kAllTypes) \
  X(FLAG, "CanRetaliate", canRetaliate, kAllTypes) \
  X(FLAG, "PreventAttackMove", preventAttackMove, kNoTypes) \
  X(FLAG, "OpportunityFire", opportunityFire, kNoTypes) \
  X(FLAG, "DistributedFire", distributedFire, kNoTypes) \
  X(FLAG, "AttackCursorOnFriendlies", attackCursorOnFriendlies, kNoTypes) \
  X(FLAG, "Bombable", bombable, kAllTypes) \
  X(FLAG, "Trainable", trainable, kExceptBuildings) \
  X(FLAG, "Crewed", crewed, kNoTypes) \
  X(FLAG, "Parasiteable", parasiteable, kExceptBuildings) \
  X(FLAG, "ReselectIfLimboed", reselectIfLimboed, kNoTypes) \
  X(FLAG, "RejoinTeamIfLimboed", rejoinTeamIfLimboed, kNoTypes) \
  X(FLAG, "Accelerates", accelerates, kAllTypes) \
  X(FLAG, "Teleporter", teleporter, kNoTypes) \
  X(FLAG, "CanDisguise", canDisguise, kNoTypes) \
  X(FLAG, "DisguiseWhenStill", disguiseWhenStill, kNoTypes) \
  X(FLAG, "PermaDisguise", permaDisguise, kNoTypes) \
  X(FLAG, "DetectDisguise", detectDisguise, kNoTypes) \
  X(FLAG, "Cloakable", cloakable, kNoTypes) \
  X(FLAG, "Sensors", sensors, kNoTypes) \
  X(FLAG, "SensorArray", sensorArray, kNoTypes) \
  X(FLAG, "Gunner", gunner, kNoTypes) \
  X(FLAG, "OpenTopped", openTopped, kNoTypes) \
  X(FLAG, "ManualReload", manualReload, kAircraft) \
  X(FLAG, "Spawned", spawned, kNoTypes) \
  X(FLAG, "HunterSeeker.Ignore", hunterSeekerIgnore, kNoTypes) \
  X(FLAG, "MissileSpawn", missileSpawn, kNoTypes) \
  X(FLAG, "SpySat", spySat, kNoTypes) \
  X(FLAG, "GapGenerator", gapGenerator, kNoTypes) \
  X(FLAG, "HasRadialIndicator", hasRadialIndicator, kNoTypes) \
  X(FLAG, "Harvester", harvester, kNoTypes) \
  X(FLAG, "Radar", radar, kNoTypes) \
  X(FLAG, "RadarInvisible", radarInvisible, kNoTypes) \
  X(FLAG, "RevealToAll", revealToAll, kNoTypes) \
  X(FLAG, "ImmuneToEMP", immuneToEMP, kNoTypes) \
  X(FLAG, "EMPulseCannon", emPulseCannon, kNoTypes) \
  X(FLAG, "Selectable", selectable, kAllTypes) \
  X(FLAG, "IsSelectableCombatant", isSelectableCombatant, kNoTypes) \
  X(FLAG, "InvisibleInGame", invisibleInGame, kNoTypes) \
  X(FLAG, "MoveToShroud", moveToShroud, kExceptAircraft) \
  X(FLAG, "Unnatural", unnatural, kNoTypes) \
  X(FLAG, "Natural", natural, kNoTypes) \
  X(FLAG, "AllowedToStartInMultiplayer", allowedToStartInMultiplayer, kAllTypes) \
  X(FLAG, "JumpjetNoWobbles", jumpjetNoWobbles, kNoTypes) \
  X(FLAG, "Cyborg", cyborg, kNoTypes) \
  X(FLAG, "Slaved", slaved, kNoTypes) \
  X(TEXT, "PowersUnit", powersUnit, "") \
  X(TEXT, "VehicleThief.EnterSound", hijackerEnterSound, "") \
  X(TEXT, "VehicleThief.LeaveSound", hijackerLeaveSound, "") \
  X(TEXT, "Promote.VeteranSound", promoteVeteranSound, "") \
  X(TEXT, "Promote.EliteSound", promoteEliteSound, "") \
  X(TEXT, "EVA.VeteranPromoted", evaVeteranPromoted, "") \
  X(TEXT, "EVA.ElitePromoted", evaElitePromoted, "") \
  X(NAME, "ReversedAs", reversedAs) \
  X(TEXT, "SuperWeapon", superWeapon, "") \
  X(TEXT, "SuperWeapon2", superWeapon2, "") \
  X(TEXT, "UndeploysInto", undeploysInto, "") \
  X(TEXT, "DeploysInto", deploysInto, "") \
  X(TEXT, "TurretAnim", turretAnim, "") \
  X(TEXT, "FreeUnit", freeUnit, "") \
  X(NAME, "Primary", primary) \
  X(NAME, "Secondary", secondary) \
  X(NAME, "ElitePrimary", elitePrimary) \
  X(NAME, "EliteSecondary", eliteSecondary) \
  X(NAME, "DeathWeapon", deathWeapon) \
  X(NAME, "OccupyWeapon", occupyWeapon) \
  X(NAME, "EliteOccupyWeapon", eliteOccupyWeapon) \
  X(TEXT, "Armor", armor, "") \
  X(TEXT, "Locomotor", locomotor, "") \
  X(TEXT, "DigIn", digIn, "") \
  X(TEXT, "DigOut", digOut, "") \
  X(TEXT, "DigInSound", digInSound, "") \
  X(TEXT, "DigOutSound", digOutSound, "") \
  X(TEXT, "Spawns", spawns, "") \
  X(TEXT, "AirstrikeTeamType", airstrikeTeamType, "") \
  X(TEXT, "EliteAirstrikeTeamType", eliteAirstrikeTeamType, "") \
  X(TEXT, "UnloadingClass", unloadingClass, "") \
  X(TEXT, "EMP.Threshold", empThreshold, "") \
  X(TEXT, "EMP.Sparkles", empSparkles, "") \
  X(TEXT, "AmbientSound", ambientSound, "") \
  X(TEXT, "CreateSound", createSound, "") \
  X(TEXT, "SlamSound", slamSound, "") \
  X(TEXT, "DeploySound", deploySound, "") \
  X(TEXT, "UndeploySound", undeploySound, "") \
  X(TEXT, "VoiceSelect", voiceSelect, "") \
  X(TEXT, "VoiceMove", voiceMove, "") \
  X(TEXT, "VoiceAttack", voiceAttack, "") \
  X(TEXT, "VoiceFeedback", voiceFeedback, "") \
  X(TEXT, "VoiceSpecialAttack", voiceSpecialAttack, "") \
  X(TEXT, "VoiceEnter", voiceEnter, "") \
  X(TEXT, "VoiceCapture", voiceCapture, "") \
  X(TEXT, "VoiceCrashing", voiceCrashing, "") \
  X(TEXT, "CrashingSound", crashingSound, "") \
  X(TEXT, "ImpactLandSound", impactLandSound, "") \
  X(TEXT, "AuxSound1", auxSound1, "") \
  X(TEXT, "AuxSound2", auxSound2, "") \
  X(TEXT, "DieSound", dieSound, "") \
  X(TEXT, "MoveSound", moveSound, "") \
  X(TEXT, "EnterWaterSound", enterWaterSound, "") \
  X(TEXT, "LeaveWaterSound", leaveWaterSound, "") \
  X(TEXT, "TurretRotateSound", turretRotateSound, "") \
  X(TEXT, "WorkingSound", workingSound, "") \
  X(TEXT, "NotWorkingSound", notWorkingSound, "") \
  X(TEXT, "ChronoInSound", chronoInSound, "") \
  X(TEXT, "ChronoOutSound", chronoOutSound, "") \
  X(TEXT, "EnterTransportSound", enterTransportSound, "") \
  X(TEXT, "LeaveTransportSound", leaveTransportSound, "") \
  X(TEXT, "Enslaves", enslaves, "") \
  X(LIST, "Owner", owner) \
  X(LIST, "RequiredHouses", requiredHouses) \
  X(LIST, "ForbiddenHouses", forbiddenHouses) \
  X(LIST, "Operator", operators) \
  X(LIST, "SuperWeapons", superWeapons) \
  X(LIST, "Explosion", explosion) \
  X(LIST, "DeathAnims", deathAnims) \
  X(LIST, "Dock", dock) \
  X(LIST, "DamageParticleSystems", damageParticleSystems) \
  X(LIST, "DebrisTypes", debrisTypes) \
  X(LIST, "DebrisAnims", debrisAnims) \
  X(LIST, "FactoryOwners", factoryOwners) \
  X(LIST, "FactoryOwners.Forbidden", factoryOwnersForbidden) \
  X(LIST, "BuiltAt", builtAt) \
  X(LIST, "PrerequisiteOverride", prerequisiteOverride) \
  X(NUMS, "DamageSmokeOffset", damageSmokeOffset) /* 0,0,0 when absent: set after the table */ \
  X(ENUM, "BuildCat", buildCat, BuildCat, kBuildCatMembers, BuildCat::Combat, false) \
  X(ENUM, "Factory", factory, FactoryType, kFactoryTypeMembers, FactoryType::None, false) \
  X(ENUM, "SpeedType", speedType, SpeedType, kSpeedTypeMembers, SpeedType::Foot, true) \
  X(ENUMZ, "MovementZone", movementZone, MovementZone, kMovementZoneMembers, MovementZone::Normal, false) \
  X(ENUM, "VHPScan", vhpScan, VhpScan, kVhpScanMembers, VhpScan::None, true) \
  X(ENUM, "Pip", pip, PipColor, kPipColorMembers, PipColor::Green, true) \
  X(ENUMN, "LandTargeting", landTargeting, LandTargeting, kLandTargetingMembers, LandTargeting::LandOk) \
  X(ENUMN, "NavalTargeting", navalTargeting, NavalTargeting, kNavalTargetingMembers, NavalTargeting::UnderwaterNever) \
  X(ENUMS, "VeteranAbilities", veteranAbilities, kVeteranAbilityMembers, false) \
  X(ENUMS, "EliteAbilities", eliteAbilities, kVeteranAbilityMembers, false)
// clang-format on

struct SpotlightRules {
  // Holds the value of the HasSpotlight key, not whether spotlight settings exist: HasSpotlight=no
  // still gives the record a spotlight, with false here.
  bool hasSpotlight = false;
  // An unknown word is logged and leaves this false. writeOwnKeys turns the flag back into the
  // words turret and body.
  bool attachedToTurret = false;  // "turret"; anything else is the body
  // deriveExtras passes the same two numbers as fallbacks and overwrites these, so changing a
  // default here alone has no effect on a parsed section. A negative start height is raised to 0,
  // so -50 becomes 0, while the distance is taken as written.
  double startHeight = 430, distance = 1024;
  // Four independent switches, each read from its own key. Setting disableColor does not set the
  // three channel flags, so code that uses them has to look at each one.
  bool disableRed = false, disableGreen = false, disableBlue = false, disableColor = false;
};

// Three coordinates that start at zero. The zeros matter: deriveExtras assigns the smoke vector
// when it has at least three numbers, and otherwise these initial values stand.
struct Vector3 {
  double x = 0, y = 0, z = 0;
};

// The base part supplies the name, the type and the section access that the derive steps and
// weapon lookups rely on. The fields are public and plain, and nothing recomputes the derived ones
// later: assigning a new armor to a finished record leaves armorType at the old id.
struct TechnoRules : ObjectRules {
  // Declares one field per row of the key list; the third item of a row is the field's name.
  // Adding a row is enough for a new key to be declared, read and written. Where a default depends
  // on the type or on other keys, the row holds a provisional one that a derive step replaces:
  // TurretCount says 0 and becomes 1 for a type with Turret=yes and no TurretCount. Such a step
  // has to test section.has, because the field alone does not show whether its value was written.
  KESTRUM_TECHNO_KEYS(KESTRUM_DECLARE_KEY)

  // Derived values.
  LocomotorType locomotorType = LocomotorType::Statue;
  // Either 0 or 20 after construction. A PitchSpeed of 1 or more gives 0, and the table default of
  // 0.25 gives 20.
  double pitchAngle = 20;
  // Set when the Operator list holds _ANY_ in upper or lower case. That entry is then removed from
  // operators, so check this flag before concluding from an empty list that no operator was named.
  bool anyOperator = false;
  // It is also 0 when the record has no armor registry to ask, so a 0 does not prove that the
  // registry assigned that id.
  int armorType = 0;  // id in the armor registry
  // Numeric form of empThreshold, which keeps the written text. An absent key, "inair" and
  // unreadable text share the value -1, so the text is needed to tell them apart.
  double empThresholdValue = -1;
  // A copy of invisibleInGame taken during construction, for whichever object type. Changing that
  // field afterwards does not carry over.
  bool isLightPost = false;
  // Becomes true together with refinery when Enslaves is not empty. A section that merely says
  // Refinery=yes leaves it false.
  bool unloadingAtDock = false;
  // Set to 100 for the building named YAPOWR; for other records the constructor leaves it at 0.
  double occupantPowerBonus = 0;
  // The smoke offset with its axes reordered: the first written number stays x, the third divided
  // by the square root of 2 becomes y, and the second becomes z. A written 0,30,0 gives (0, 0,
  // 30), while damageSmokeOffset itself keeps the written order.
  Vector3 damageSmokeOffsetVector;
  // A lookup has to expect a missing mode, since just those modes are stored for which the section
  // has both keys of a pair. If two pairs name the same mode, the one read later wins. The ordered
  // map makes the JSON come out by ascending mode.
  std::map<int, int> ifvTurretIndices;  // IFV mode -> turret index (Gunner types)
  // Prerequisite alternatives: `prerequisite` is the first, prerequisiteLists all of them.
  std::vector<std::string> prerequisite;
  // Holds at least one element after construction, because the first alternative is added even
  // when empty. Positions are not the numbers in the keys: with List1 absent and List2 present,
  // List2 sits at index 1. Element 0 is a copy of prerequisite, so a later change to one does not
  // reach the other.
  std::vector<std::vector<std::string>> prerequisiteLists;
  // Names are stored trimmed and in uppercase without blank items, so an exact comparison against
  // them needs uppercase names as well.
  std::vector<std::string> prerequisiteNegative, prerequisiteRequiredTheaters;
  // Whole numbers from 0 to 1000000. The list is empty when the key holds no usable number and
  // also when it contains -1, and the two cases cannot be told apart here.
  std::vector<int> prerequisiteStolenTechs;
  // Empty when the section has neither HasSpotlight nor a key starting with "Spotlight.", so test
  // it before reading a member.
  std::optional<SpotlightRules> spotlight;
  std::string fakeOf;        // Ares FakeOf, as written
  // Equals cost when the constructor ends, whatever fakeOf says, since the constructor does not
  // look at other records.
  double effectiveCost = 0;  // Cost, or the cost of the techno named by FakeOf

  // Static because the rows describe the type and not a single record. The result is a view and
  // does not own the rows, so their storage has to outlive its use.
  static std::span<const KeySpec<TechnoRules>> keyTable();
  // The fields are filled in the constructor's body, not through the base constructor: that one
  // runs before the members of this class are initialised, and their default initialisers would
  // overwrite what it stored. The table is read first, then the derive steps run in the order they
  // are declared below.
  TechnoRules(ObjectType type, const IniSection& section, int index, const RecordContext& context);

  // Weapon<i> and EliteWeapon<i> (1-based); "" when absent or none.
  std::string getWeapon(int i) const;
  // Reads its own key and does not fall back to Weapon<i>. An empty result means that no elite
  // weapon is given under that number, and the caller decides what to use in its place.
  std::string getEliteWeapon(int i) const;
  // Looks at the veteran list alone, so an ability listed just for elite units gives false.
  bool hasVeteranAbility(VeteranAbility a) const;
  // Covers veteran abilities too, because the constructor appends the missing ones to the elite
  // list: veteran 1 and 4 with elite 4 and 7 make the elite list 4, 7, 1.
  bool hasEliteAbility(VeteranAbility a) const;

  // The table fields go out with their values after derivation, so speed and the turn rates appear
  // in converted units and not as they stand in the section.
  void writeOwnKeys(JsonWriter& w) const override;

 private:
  // Converts speed, rot and jumpJetTurnRate in place, so it must run once per record: a ROT of 64
  // becomes 90, and a second call would make it 126.5625.
  void deriveMovement(const IniSection& section);
  // Works on the fields as the table left them and asks the section which keys were written.
  // TurretCount=0 beside Turret=yes therefore stays 0, while an absent TurretCount becomes 1.
  void deriveDefaults(const IniSection& section);
  // Reads its keys straight from the section, and leaves the table's prerequisiteOverride alone.
  // It appends to prerequisiteLists, which therefore has to be empty on entry.
  void derivePrerequisites(const IniSection& section);
  // Some rules here beat a written key outright: a non-empty Enslaves turns refinery on even
  // against Refinery=no, and Slaved=yes does the same for harvester.
  void deriveExtras(const IniSection& section);
};

}  // namespace kestrum::data
