/*
 * Builds the generated game's INI files as plain strings, gluing together sections that one small
 * helper formats. The full rules text is six groups of sections joined in a fixed order, and the
 * benchmark variant reuses four of those groups but swaps the hand-written buildings and units for
 * numbered ones. The groups refer to each other only by name inside the text, for instance a
 * weapon named by a unit, so the compiler checks none of these links and a rename has to be
 * carried through every group. No state is shared and every function returns a fresh string.
 */
#include "gamegen/writers/rules_writer.h"

namespace kestrum::gamegen {
namespace {

// These ids are joined into Locomotor= lines. They are plain character pointers, so one operand of
// each + must already be a std::string, which is why most uses wrap them.
constexpr const char* kDrive = "{4A582741-9839-11d1-B709-00A024DDAFD1}";
constexpr const char* kFoot = "{4A582744-9839-11d1-B709-00A024DDAFD1}";
constexpr const char* kFly = "{4A582746-9839-11d1-B709-00A024DDAFD1}";
constexpr const char* kHover = "{4A582742-9839-11d1-B709-00A024DDAFD1}";

// The body must end each of its own lines with CRLF; the CRLF added here then becomes a blank line
// between sections. An empty body is allowed: section("Movies", "") gives "[Movies]", CRLF, CRLF,
// so the section exists without keys.
std::string section(std::string_view name, std::string_view body) {
  return "[" + std::string(name) + "]\r\n" + std::string(body) + "\r\n";
}

std::string globals() {
  std::string s;
  // The Prerequisite* keys tie categories to buildings, and the roster's Prerequisite= lines use
  // those categories: POWER leads to KPOWR, PROC to KREFN. Radar and Tech reuse KPOWR and KFACT.
  // The paradrop lists pair by position, so SovParaDropInf=KRIFLE,KSAPPER with 3,1 means three
  // KRIFLE and one KSAPPER; keep both lists the same length.
  s += section("General",
               "Name=Synthetic rules\r\n"
               "BaseUnit=KMCV\r\nHarvesterUnit=KHARV\r\nPadAircraft=KHAWK\r\n"
               "PrerequisitePower=KPOWR\r\nPrerequisiteFactory=KFACT\r\nPrerequisiteBarracks=KBARR\r\n"
               "PrerequisiteRadar=KPOWR\r\nPrerequisiteTech=KFACT\r\nPrerequisiteProc=KREFN\r\n"
               "PrerequisiteBarracksAlternate=KPOWR\r\n"
               "RefundPercent=50%\r\nBuildSpeed=.7\r\nVeteranRatio=3\r\nRevealTriggerRadius=12\r\n"
               "AllyParaDropInf=KRIFLE\r\nAllyParaDropNum=4\r\nSovParaDropInf=KRIFLE,KSAPPER\r\nSovParaDropNum=3,1\r\n"
               "ParadropRadius=1000\r\nDropPodWeapon=KPodShot\r\nRadarEventDurations=450,300\r\n"
               "V3RocketType=KROCKET\r\nDMislType=KDART\r\n");
  s += section("AudioVisual", "MessageDuration=12\r\nIdleActionFrequency=2\r\nWake=KWAKE\r\n");
  s += section("CombatDamage", "C4Warhead=KDemoWH\r\nBallisticScatter=256\r\nIvanWarhead=KDemoWH\r\n");
  s += section("Radiation", "RadDurationMultiple=1\r\nRadColor=0,255,0\r\n");
  s += section("SpecialWeapons", "HSBuilding=KFACT\r\n");
  s += section("GenericPrerequisites", "DEFENSE=KPILLB,KWALL\r\n");
  s += section("AI", "BuildPower=KPOWR\r\nBuildRefinery=KREFN\r\nBuildTech=KFACT\r\n");
  s += section("CrateRules", "CrateMaximum=4\r\nCrateMinimum=1\r\nUnitCrateType=none\r\nFreeMCV=yes\r\n");
  s += section("ElevationModel", "ElevationIncrement=4\r\nElevationIncrementBonus=1\r\nElevationBonusCap=2\r\n");
  s += section("MultiplayerDialogSettings", "Money=10000\r\nTechLevel=10\r\nUnitCount=10\r\n");
  s += section("Powerups",
               "Armor=10,KCRATEFX,yes,1.5\r\nMoney=20,<none>,no,2000\r\nReveal=5,KCRATEFX,Yes,1\r\n"
               "Squad=5,KCRATEFX,yes,0\r\nUnit=10,KCRATEFX,yes,0\r\n");
  s += section("Colors",
               "Gold=40,255,255\r\nDarkRed=0,255,200\r\nDarkBlue=170,255,200\r\nDarkGreen=85,255,180\r\n"
               "Orange=20,255,255\r\nDarkSky=140,200,230\r\nPurple=200,200,200\r\nMagenta=220,255,255\r\n"
               "Grey=0,0,128\r\n");
  // The section names GDI, Nod and Civilian are the keys that each country's Side= line in
  // countries() must match. The displayed names come from UIName and can change independently.
  s += section("Sides", "0=GDI\r\n1=Nod\r\n2=Civilian\r\n");
  s += section("GDI", "UIName=Name:Pact\r\nDefaultCountry=Avalon\r\nPresentation=allied\r\n");
  s += section("Nod", "UIName=Name:Union\r\nDefaultCountry=Corvin\r\nPresentation=soviet\r\n");
  s += section("Civilian", "UIName=Name:Civilian\r\n");
  // Shows both ways to write an armor: kevlar as a percentage and duraplate as the name of another
  // armor. KRIFLE and KTANK in units() use them, so removing a line here leaves a unit with an
  // undefined armor name.
  s += section("ArmorTypes", "kevlar=80%\r\nduraplate=heavy\r\n");
  // Terrain speeds per movement kind. Water is the reverse of Clear: Foot, Track and Wheel drop to
  // 0% while Float and Hover get 100%.
  s += section("Clear", "Buildable=yes\r\nFoot=100%\r\nTrack=100%\r\nWheel=100%\r\nFloat=0%\r\n");
  s += section("Water", "Buildable=no\r\nFoot=0%\r\nTrack=0%\r\nWheel=0%\r\nFloat=100%\r\nHover=100%\r\n");
  s += section("Rock", "Buildable=no\r\nFoot=0%\r\nTrack=0%\r\nWheel=0%\r\n");
  return s;
}

std::string countries() {
  // List keys count from 0 but ListIndex counts from 1, so Corvin is entry 2 with ListIndex=3.
  // Neutral has no ListIndex and is marked Multiplay=no.
  std::string s = section("Countries", "0=Avalon\r\n1=Borealis\r\n2=Corvin\r\n3=Dunmark\r\n4=Neutral\r\n");
  s += section("Avalon", "UIName=Name:Avalon\r\nSide=GDI\r\nMultiplay=yes\r\nListIndex=1\r\n");
  s += section("Borealis", "UIName=Name:Borealis\r\nSide=GDI\r\nMultiplay=yes\r\nListIndex=2\r\n");
  s += section("Corvin", "UIName=Name:Corvin\r\nSide=Nod\r\nMultiplay=yes\r\nListIndex=3\r\n");
  s += section("Dunmark", "UIName=Name:Dunmark\r\nSide=Nod\r\nMultiplay=yes\r\nListIndex=4\r\n");
  s += section("Neutral", "UIName=Name:Neutral\r\nSide=Civilian\r\nMultiplay=no\r\nMultiplayPassive=yes\r\n");
  return s;
}

std::string buildings() {
  // Every name in this list needs its own section below. KWALL is also listed under OverlayTypes
  // in world(), and this function writes the one section that both lists refer to.
  std::string s = section("BuildingTypes",
                          "1=KFACT\r\n2=KPOWR\r\n3=KREFN\r\n4=KBARR\r\n5=KWEAP\r\n6=KWALL\r\n7=KPILLB\r\n8=KDEPOT\r\n");
  // Put in front of every building's own keys; it ends in CRLF so that the next key starts on a
  // new line.
  const std::string common = "TechLevel=1\r\nOwner=Avalon,Borealis,Corvin,Dunmark\r\nArmor=concrete\r\n";
  s += section("KFACT", common +
                            "UIName=Name:KFACT\r\nStrength=1000\r\nCost=3000\r\nPower=0\r\nConstructionYard=yes\r\n"
                            "Factory=BuildingType\r\nUndeploysInto=KMCV\r\nSight=6\r\nBaseNormal=yes\r\n");
  // One plant covers one of each consumer: 200 against 50 + 10 + 25 + 5 = 90 for KREFN, KBARR,
  // KWEAP and KPILLB, leaving 110. It requires KFACT by name rather than through a category.
  s += section("KPOWR", common +
                            "UIName=Name:KPOWR\r\nStrength=750\r\nCost=800\r\nPower=200\r\nBuildCat=Power\r\n"
                            "Prerequisite=KFACT\r\nSight=4\r\n");
  s += section("KREFN", common +
                            "UIName=Name:KREFN\r\nStrength=900\r\nCost=2000\r\nPower=-50\r\nPowered=yes\r\n"
                            "Refinery=yes\r\nFreeUnit=KHARV\r\nDock=KHARV\r\nPrerequisite=POWER\r\nStorage=1000\r\n");
  s += section("KBARR", common +
                            "UIName=Name:KBARR\r\nStrength=500\r\nCost=500\r\nPower=-10\r\nFactory=InfantryType\r\n"
                            "GDIBarracks=yes\r\nPrerequisite=POWER\r\n");
  // Uses numbered prerequisite lists instead of a plain Prerequisite key. List0 names categories
  // and List1 the very buildings that globals() assigns to them, so both spellings get exercised.
  s += section("KWEAP",
               common +
                   "UIName=Name:KWEAP\r\nStrength=1000\r\nCost=2000\r\nPower=-25\r\nFactory=UnitType\r\n"
                   "WeaponsFactory=yes\r\nPrerequisite.List0=PROC,BARRACKS\r\nPrerequisite.List1=KREFN,KBARR\r\n"
                   "Prerequisite.Lists=1\r\n");
  s += section("KWALL", common +
                            "UIName=Name:KWALL\r\nStrength=300\r\nCost=100\r\nWall=yes\r\nBuildCat=Tech\r\n"
                            "Prerequisite=KFACT\r\nRepairable=no\r\n");
  s += section("KPILLB", common +
                             "UIName=Name:KPILLB\r\nStrength=400\r\nCost=600\r\nPower=-5\r\nIsBaseDefense=yes\r\n"
                             "Primary=KBolt\r\nPrerequisite=BARRACKS\r\nSight=15\r\nBuildCat=Combat\r\n");
  s += section("KDEPOT", common +
                             "UIName=Name:KDEPOT\r\nStrength=800\r\nCost=1200\r\nUnitRepair=yes\r\n"
                             "Prerequisite=FACTORY\r\n");
  return s;
}

std::string units() {
  std::string s = section("InfantryTypes", "1=KRIFLE\r\n2=KSAPPER\r\n");
  // The infantry list and its sections go together as for buildings. KRifleShot must exist in
  // attacks(), and the AI task force in generatedAiIni() also refers to KRIFLE.
  s += section("KRIFLE",
               "UIName=Name:KRIFLE\r\nStrength=125\r\nCost=100\r\nTechLevel=1\r\nSpeed=4\r\nSight=5\r\n"
               "Primary=KRifleShot\r\nElitePrimary=none\r\nArmor=kevlar\r\nLocomotor=" +
                   std::string(kFoot) +
                   "\r\nOwner=Avalon,Borealis,Corvin,Dunmark\r\nPrerequisite=BARRACKS\r\n"
                   "VeteranAbilities=STRONGER\r\nEliteAbilities=SCATTER\r\n");
  s += section("KSAPPER",
               "UIName=Name:KSAPPER\r\nStrength=75\r\nCost=500\r\nTechLevel=2\r\nSpeed=4\r\nSight=5\r\n"
               "Engineer=yes\r\nPrimary=None\r\nOwner=Avalon,Borealis,Corvin,Dunmark\r\n"
               "Prerequisite=BARRACKS\r\n");
  s += section("VehicleTypes", "1=KMCV\r\n2=KHARV\r\n3=KTANK\r\n4=KSKIM\r\n");
  // Shared start of the three driving vehicles. KSKIM writes its own lines because it hovers and
  // has only two owners.
  const std::string drive = "Locomotor=" + std::string(kDrive) + "\r\nOwner=Avalon,Borealis,Corvin,Dunmark\r\n";
  // KMCV and KFACT form a pair: DeploysInto here and UndeploysInto there must name each other.
  // globals() also names KMCV as the BaseUnit.
  s += section("KMCV", drive +
                           "UIName=Name:KMCV\r\nStrength=1000\r\nCost=3000\r\nTechLevel=5\r\nSpeed=4\r\n"
                           "Crusher=yes\r\nDeploysInto=KFACT\r\nArmor=heavy\r\nPrerequisite=FACTORY\r\n");
  // KHARV is tied to KREFN from both sides: each names the other as Dock, and the refinery also
  // gives one as its FreeUnit.
  s +=
      section("KHARV", drive +
                           "UIName=Name:KHARV\r\nStrength=600\r\nCost=1400\r\nTechLevel=1\r\nSpeed=5\r\n"
                           "Harvester=yes\r\nDock=KREFN\r\nStorage=20\r\nArmor=heavy\r\nPrerequisite=PROC,FACTORY\r\n");
  s +=
      section("KTANK", drive +
                           "UIName=Name:KTANK\r\nStrength=400\r\nCost=900\r\nTechLevel=2\r\nSpeed=6\r\nROT=5\r\n"
                           "Turret=yes\r\nCrusher=yes\r\nPrimary=KCannon\r\nArmor=duraplate\r\nPrerequisite=FACTORY\r\n"
                           "Sight=8\r\n");
  s += section("KSKIM",
               "Locomotor=" + std::string(kHover) +
                   "\r\nOwner=Avalon,Borealis\r\nUIName=Name:KSKIM\r\nStrength=200\r\nCost=600\r\nTechLevel=3\r\n"
                   "Speed=6\r\nPrimary=KBolt\r\nArmor=light\r\nPrerequisite=FACTORY\r\n");
  s += section("AircraftTypes", "1=KHAWK\r\n");
  s += section("KHAWK",
               "Locomotor=" + std::string(kFly) +
                   "\r\nOwner=Avalon,Borealis,Corvin,Dunmark\r\nUIName=Name:KHAWK\r\nStrength=150\r\nCost=1200\r\n"
                   "TechLevel=4\r\nSpeed=14\r\nLandable=yes\r\nPrimary=KRocketShot\r\nAmmo=2\r\nArmor=light\r\n"
                   "Prerequisite=FACTORY\r\n");
  return s;
}

std::string world() {
  std::string s;
  s += section("TerrainTypes", "0=KTREE01\r\n1=KTREE02\r\n");
  // Occupation bits are a mask written as a signed number: 3 sets the two lowest bits, while -1
  // sets all bits in two's complement.
  s += section("KTREE01", "Strength=800\r\nTemperateOccupationBits=3\r\n");
  s += section("KTREE02", "Strength=600\r\nSnowOccupationBits=-1\r\n");
  s += section("SmudgeTypes", "0=KCRAT01\r\n1=KBURN01\r\n");
  s += section("KCRAT01", "Crater=yes\r\nWidth=1\r\nHeight=1\r\n");
  s += section("KBURN01", "Burn=yes\r\nWidth=2\r\nHeight=2\r\n");
  s += section("Animations", "0=KCRATEFX\r\n1=KWAKE\r\n2=KBOOM\r\n");
  s += section("VoxelAnims", "0=KDEBRIS\r\n");
  s += section("KDEBRIS", "Elasticity=2\r\nDuration=40\r\nWarhead=none\r\n");
  // The keys fix each overlay's number, so inserting an entry in the middle renumbers those after
  // it.
  s += section("OverlayTypes", "0=KORE01\r\n1=KORE02\r\n2=KWALL\r\n3=KCRATE\r\n4=KBRIDGE1\r\n5=KBRIDGE2\r\n");
  s += section("KORE01", "Tiberium=yes\r\nLand=Tiberium\r\n");
  s += section("KORE02", "Tiberium=yes\r\nLand=Tiberium\r\n");
  s += section("KCRATE", "Crate=yes\r\n");
  s += section("KBRIDGE1", "Land=Road\r\nNoUseTileLandType=yes\r\nStrength=1000\r\n");
  s += section("KBRIDGE2", "Land=Road\r\nNoUseTileLandType=yes\r\nStrength=1000\r\n");
  s += section("Tiberiums", "0=KOre\r\n");
  s += section("KOre", "Value=25\r\nImage=1\r\n");
  return s;
}

std::string attacks() {
  std::string s;
  s += section("Warheads", "0=KSmallWH\r\n1=KAPWH\r\n2=KDemoWH\r\n");
  // KSmallWH and KAPWH give eleven percentages each, matched by position, so dropping one shifts
  // the rest. KDemoWH gives a single value.
  s += section("KSmallWH", "Verses=100%,80%,60%,100%,80%,40%,100%,40%,20%,100%,100%\r\n");
  s += section("KAPWH", "Verses=20%,40%,80%,100%,100%,100%,60%,100%,60%,100%,100%\r\n");
  s += section("KDemoWH", "Verses=100%\r\nCellSpread=2\r\n");
  // Weapons and projectiles have no list section, unlike warheads. They are found through the keys
  // that name them: Primary= on a unit or building leads to a weapon, whose Projectile= and
  // Warhead= lead to the sections below and above. KPodShot is reached through DropPodWeapon in
  // globals().
  s += section("KRifleShot", "Damage=15\r\nROF=20\r\nRange=5\r\nProjectile=KInvisible\r\nWarhead=KSmallWH\r\n");
  s += section("KCannon", "Damage=60\r\nROF=50\r\nRange=6\r\nProjectile=KShell\r\nWarhead=KAPWH\r\n");
  s += section("KBolt", "Damage=40\r\nROF=40\r\nRange=6\r\nProjectile=KInvisible\r\nWarhead=KAPWH\r\n");
  s += section("KRocketShot", "Damage=80\r\nROF=60\r\nRange=7\r\nProjectile=KRocket\r\nWarhead=KAPWH\r\n");
  s += section("KPodShot", "Damage=10\r\nROF=10\r\nRange=3\r\nProjectile=KInvisible\r\nWarhead=KSmallWH\r\n");
  // The rules model always lists the nuke's payload weapon.
  s += section("NukePayload", "Damage=500\r\nROF=1\r\nRange=1\r\nProjectile=KInvisible\r\nWarhead=KDemoWH\r\n");
  s += section("KInvisible", "Inviso=yes\r\n");
  s += section("KShell", "Arcing=yes\r\n");
  s += section("KRocket", "ROT=1\r\n");
  s += section("SuperWeaponTypes", "0=KStormSpecial\r\n");
  s += section("KStormSpecial", "UIName=Name:KStorm\r\nType=LightningStorm\r\nRechargeTime=10\r\nIsPowered=yes\r\n");
  return s;
}

}  // namespace

std::string generatedRulesIni(bool expansion) {
  std::string s = globals() + countries() + buildings() + units() + world() + attacks();
  // The expansion text is the base text plus a second [KTANK] section. A reader has to merge
  // repeated sections to see both the tank's original keys and Points=30.
  if (expansion) s += section("KTANK", "Points=30\r\n");
  return s;
}

// Art sections share their names with the rules sections they belong to, such as KFACT, KPOWR,
// KTANK and KRIFLE.
std::string generatedArtIni() {
  return section("Movies", "") + section("KFACT", "Foundation=4x3\r\nCameo=KFACTICON\r\n") +
         section("KPOWR", "Foundation=2x2\r\n") + section("KTANK", "Voxel=yes\r\n") +
         section("KRIFLE", "Sequence=KRifleSequence\r\n");
}

// The names form a chain: TeamTypes lists KSquadTeam, its TaskForce names KRifleForce, and that
// section's 0=4,KRIFLE asks for four KRIFLE. AITriggerTypes is present but empty.
std::string generatedAiIni() {
  return section("AITriggerTypes", "") + section("TeamTypes", "1=KSquadTeam\r\n") +
         section("KSquadTeam", "Name=Rifle squad\r\nTaskForce=KRifleForce\r\n") +
         section("TaskForces", "1=KRifleForce\r\n") + section("KRifleForce", "0=4,KRIFLE\r\n");
}

// Output grows linearly with `types`. With zero or a negative count the loop is skipped, and the
// three type lists are still written, just empty.
std::string largeRulesIni(int types) {
  std::string s = globals() + countries() + world() + attacks();
  // The order matches the `family` number below. A fourth family also means changing the modulus,
  // the array size and the loop bound that all say 3.
  static constexpr const char* kLists[] = {"BuildingTypes", "InfantryTypes", "VehicleTypes"};
  std::string lists[3], bodies;
  // Types are dealt out in turn: with types = 7, buildings get 0, 3 and 6, infantry 1 and 4,
  // vehicles 2 and 5. Keys in each list are therefore unique but step by three.
  for (int i = 0; i < types; ++i) {
    const int family = i % 3;
    const std::string name = "KGEN" + std::to_string(i);
    lists[family] += std::to_string(i) + "=" + name + "\r\n";
    // All families get the same keys, so their sections cost about the same to parse. Values come
    // from the index and repeat; % and * bind left to right, so cost is 100 + (i % 50) * 10.
    // KGEN123 gets Strength 223, Cost 330, TechLevel 3, Speed 7 and Sight 6.
    bodies += section(name, "UIName=Name:" + name + "\r\nStrength=" + std::to_string(100 + i % 900) + "\r\nCost=" +
                                std::to_string(100 + i % 50 * 10) + "\r\nTechLevel=" + std::to_string(i % 10) +
                                "\r\nSpeed=" + std::to_string(4 + i % 5) + "\r\nSight=" + std::to_string(3 + i % 12) +
                                "\r\nArmor=light\r\nPrimary=KBolt\r\nOwner=Avalon,Corvin\r\nPrerequisite=POWER\r\n"
                                "Crusher=yes\r\nROT=5\r\nPoints=10\r\nPower=-5\r\nLocomotor=" +
                                kDrive + "\r\nVeteranAbilities=STRONGER\r\nBuildCat=Combat\r\n");
  }
  // The lists go out before the bodies, which were gathered separately because one pass over the
  // types fills both.
  for (int f = 0; f < 3; ++f) s += section(kLists[f], lists[f]);
  // The lists name KPOWR: keep the prerequisite categories' buildings defined.
  s += section("AircraftTypes", "");
  return s + bodies;
}

}  // namespace kestrum::gamegen
