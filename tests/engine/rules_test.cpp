// The rules model: registries, derived values of type records, globals,
// lookups, tech level overrides, and the model built from the generated game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "base/log.h"
#include "data/content/engine.h"
#include "data/ini/ini_file.h"
#include "data/mix/mem_archive.h"
#include "data/rules/rules.h"
#include "data/rules/rules_dump.h"
#include "data/vfs/content_profile.h"
#include "data/vfs/real_file_system.h"
#include "engine/generated_game_support.h"
#include "gamegen/writers/game_folder.h"
#include "gamegen/writers/rules_writer.h"

using namespace kestrum;
using namespace kestrum::data;
using kestrum::test::engineResources;
using kestrum::test::rfsOf;

namespace {

// The generated roster with extra sections merged over it.
IniFile rosterWith(std::string_view extra) {
  // Each call parses the roster afresh, so a test can change its copy without affecting another.
  // Keys in the extra text add to a section or replace the values already there, which is how
  // tests append to type lists and blank out single entries.
  IniFile ini = IniFile::fromText(gamegen::generatedRulesIni(true));
  ini.mergeWith(IniFile::fromText(extra));
  return ini;
}

// Removes the section's body only; lists elsewhere that name it stay as they are, which is how a
// test gets a type that is listed but has no record.
IniFile rosterWithout(std::string_view section) {
  IniFile ini = IniFile::fromText(gamegen::generatedRulesIni(true));
  ini.deleteSection(section);
  return ini;
}

// Accepts any standard exception and compares the text alone; use rulesErrorOf where the exception
// type matters too.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// The message of the RulesError f throws; any other outcome is reported as such.
std::string rulesErrorOf(const std::function<void()>& f) {
  // Handlers are tried in order, so the RulesError one has to stand before the general one.
  try {
    f();
  } catch (const RulesError& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("not a RulesError: ") + e.what();
  }
  return "(no error)";
}

}  // namespace

TEST(RulesRegistries, IdsComeFromListOrderAndSkippedEntriesTakeNoId) {
  // The number before the equals sign is only checked for being a number; the id is the position
  // among accepted entries. ALPHA, GAMMA and DELTA therefore get 0, 1 and 2 despite their keys 1,
  // 5 and 9. The "7[]" key makes an array entry, which is refused as not being a string.
  IniFile ini = IniFile::fromText("[BuildingTypes]\n1=ALPHA\nabc=BETA\n5=GAMMA\n6=ALPHA\n9=DELTA\n7[]=EPSILON\n");
  TypeRegistry registry;
  // Has to exist before the list is read, or the messages about skipped entries would be missed.
  LogCapture log;
  readTypeList(*ini.getSection("BuildingTypes"), registry);
  EXPECT_EQ(registry.names(), (std::vector<std::string>{"ALPHA", "GAMMA", "DELTA"}));
  EXPECT_TRUE(log.contains("Non-numeric id \"abc\" found in rules section [BuildingTypes]. Skipping."));
  EXPECT_TRUE(log.contains("Duplicate type \"ALPHA\" in rules section [BuildingTypes]. Skipping."));
  EXPECT_TRUE(log.contains("Non-string type found in rules section [BuildingTypes]. Skipping."));
  for (const auto& r : log.records()) EXPECT_EQ(r.level, LogLevel::Debug) << r.message;
}

TEST(RulesRegistries, ArmorsHaveFixedIdsAndAresCustomArmorsInherit) {
  // A value is either a share of damage, as a percentage or a fraction, or the name of a parent
  // armor. Custom ids count up from 100 in the order written: kevlar 100, duraplate 101, foam 102,
  // liquid 103.
  IniFile ini = IniFile::fromText("[ArmorTypes]\nkevlar=80%\nduraplate=Heavy\nfoam=liquid\nliquid=0.5\n");
  const ArmorRegistry armors = ArmorRegistry::fromIni(ini);
  EXPECT_EQ(armors.resolve("none"), 0);
  EXPECT_EQ(armors.resolve("CONCRETE"), 8);
  EXPECT_EQ(armors.resolve("special_2"), 10);
  EXPECT_EQ(armors.resolve("kevlar"), 100);
  EXPECT_DOUBLE_EQ(armors.byId(100)->defaultVersus, 0.8);
  EXPECT_EQ(armors.byId(101)->inheritsFrom, 5);  // heavy
  // An armor that names a parent gives no figure of its own, so the default stays 1.
  EXPECT_DOUBLE_EQ(armors.byId(101)->defaultVersus, 1);
  // A parent may be declared later than its child, so ids have to be known before parents are
  // linked.
  EXPECT_EQ(armors.byId(102)->inheritsFrom, 103);  // declared after its child
  // An unknown name falls back to 0, the id of "none"; a second argument replaces that fallback
  // for an empty name.
  EXPECT_EQ(armors.resolve("unknown"), 0);
  EXPECT_EQ(armors.resolve("", 3), 3);
  // Registering changes the registry, so it is done on a copy. A known name in other case returns
  // its existing id, 100, and a new name takes the next free one, 104.
  ArmorRegistry copy = armors;
  EXPECT_EQ(copy.registerArmor("KEVLAR"), 100);
  EXPECT_EQ(copy.registerArmor("gel"), 104);
}

TEST(RulesRecords, DerivedMovementSightAndWeapons) {
  // Extra types are listed under keys 20 and 21, and each gets a section holding just the values
  // under test; whatever is not written there falls to the defaults checked below.
  const Rules rules(rosterWith(
      "[VehicleTypes]\n20=KHOVER\n[KHOVER]\nSpeed=6\nLocomotor={4A582742-9839-11d1-B709-00A024DDAFD1}\n"
      "[InfantryTypes]\n20=KWALKER\n21=KFIXER\n[KWALKER]\nSpeed=4\nSight=15\nPrimary=NONE\n"
      "[KFIXER]\nSight=9\nNeedsEngineer=yes\nNotHuman=yes\nVeteranAbilities=FASTER,SIGHT\nEliteAbilities=SIGHT,C4\n"));
  using A = VeteranAbility;
  struct Case {
    const char* name;
    ObjectType type;
    double speed;
    LocomotorType locomotor;
    SpeedType speedType;
    double sight;
    bool isHuman;
    // Ordered: the type's own elite abilities come first, then the veteran ones not yet present.
    // For KFIXER, SIGHT and C4 are followed by FASTER, and SIGHT, named in both lists, appears
    // once.
    std::vector<int> eliteAbilities;
  };
  // Speed is converted as 256 * Speed / divisor, with 65 or 100 as the divisor. Speed=6 gives
  // about 23.6 for KTANK but 15.36 for KHOVER. Sight is limited as well: KWALKER asks for 15 and
  // gets 11, KFIXER asks for 9 and gets 6. Without a Sight key it is 1, as for KHOVER.
  const Case cases[] = {
      {"KTANK", ObjectType::Vehicle, 256.0 * 6 / 65, LocomotorType::Vehicle, SpeedType::Track, 8, true, {}},
      {"KHOVER", ObjectType::Vehicle, 256.0 * 6 / 100, LocomotorType::Hover, SpeedType::Hover, 1, true, {}},
      {"KWALKER", ObjectType::Infantry, 256.0 * 4 / 65, LocomotorType::Chrono, SpeedType::Foot, 11, true, {}},
      // NotHuman is stored inverted; the elite set holds the veteran abilities too.
      {"KFIXER",
       ObjectType::Infantry,
       0,
       LocomotorType::Chrono,
       SpeedType::Foot,
       6,
       false,
       {static_cast<int>(A::Sight), static_cast<int>(A::C4), static_cast<int>(A::Faster)}},
      {"KHAWK",
       ObjectType::Aircraft,
       std::min(256.0, 256.0 * 14 / 100),
       LocomotorType::Aircraft,
       SpeedType::Winged,
       1,
       true,
       {}},
  };
  for (const auto& c : cases) {
    // The cast is not checked at run time, so rows in this table must be of types that really have
    // a TechnoRules record.
    const auto& t = static_cast<const TechnoRules&>(rules.getObject(c.name, c.type));
    EXPECT_DOUBLE_EQ(t.speed, c.speed) << c.name;
    EXPECT_EQ(t.locomotorType, c.locomotor) << c.name;
    EXPECT_EQ(t.speedType, c.speedType) << c.name;
    EXPECT_EQ(t.sight, c.sight) << c.name;
    EXPECT_EQ(t.isHuman, c.isHuman) << c.name;
    EXPECT_EQ(t.eliteAbilities, c.eliteAbilities) << c.name;
  }
  const auto& walker = static_cast<const TechnoRules&>(rules.getObject("KWALKER", ObjectType::Infantry));
  // The word NONE means no weapon: it is stored as an empty name and, as checked at the end of
  // this test, never registered as a weapon type.
  EXPECT_EQ(walker.primary, "");
  // Matches the limited sight of 11, not the 15 written in the text.
  EXPECT_EQ(walker.designatorRange, 11);
  EXPECT_TRUE(walker.organic);
  EXPECT_TRUE(walker.immuneToEMP);  // infantry without Cyborg
  const auto& tank = static_cast<const TechnoRules&>(rules.getObject("KTANK", ObjectType::Vehicle));
  // Turn rate is converted from 256ths of a circle to degrees: 5 / 256 * 360 is about 7.03.
  EXPECT_DOUBLE_EQ(tank.rot, 5.0 / 256 * 360);
  EXPECT_EQ(tank.turretCount, 1);
  EXPECT_EQ(tank.damageSmokeOffset, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(tank.armorType, 101);                        // duraplate, a custom armor
  EXPECT_FALSE(tank.immuneToEMP);                        // not organic
  EXPECT_FALSE(rules.getBuilding("KREFN").immuneToEMP);  // powered, consumes power
  EXPECT_TRUE(rules.getBuilding("KWALL").immuneToEMP);
  EXPECT_EQ(rules.getBuilding("KDEPOT").numberOfDocks, 1);  // UnitRepair
  EXPECT_TRUE(rules.getBuilding("KFACT").repairable);
  EXPECT_FALSE(rules.getBuilding("KWALL").repairable);
  EXPECT_EQ(rules.weaponTypes.idOf("KPodShot"), 0);  // DropPodWeapon comes first
  EXPECT_FALSE(rules.weaponTypes.contains("NONE"));
}

TEST(RulesRecords, TerrainOccupationBitsWrapIntoZeroToSeven) {
  // The fraction is dropped, then the value is taken modulo 8 and kept non-negative: 13.9 becomes
  // 13 and then 5, and -9 becomes 7. 1e30 is far beyond int range but is a multiple of 8, hence 0.
  // Infinity has no remainder and is given 7.
  const std::pair<double, int> cases[] = {
      {7, 7}, {8, 0}, {13.9, 5}, {-1, 7}, {-9, 7}, {1e30, 0}, {std::numeric_limits<double>::infinity(), 7}};
  for (const auto& [bits, reduced] : cases) EXPECT_EQ(reduceOccupationBits(bits), reduced) << bits;
  const Rules rules(rosterWith("[KTREE02]\nSnowOccupationBits=-3\nTemperateOccupationBits=3\n"));
  const auto& tree = static_cast<const TerrainRules&>(rules.getObject("KTREE02", ObjectType::Terrain));
  EXPECT_EQ(tree.getOccupiedSubCells(TheaterKind::Snow), (std::vector<int>{0, 1, 2, 4}));  // -3 wraps to 5
  // Sub-cells 0 and 1 are in both results and the bits account for the rest: 3 is binary 011 and
  // brings 2 and 3, while the wrapped 5 is 101 and brings 2 and 4.
  EXPECT_EQ(tree.getOccupiedSubCells(TheaterKind::Temperate), (std::vector<int>{0, 1, 2, 3}));
}

TEST(RulesRecords, PrerequisiteAlternativesAndTheYapowrRule) {
  const Rules rules(
      rosterWith("[BuildingTypes]\n30=YAPOWR\n31=KLISTS\n[YAPOWR]\nPower=100\n"
                 "[KLISTS]\nPrerequisite=kpowr\nPrerequisite.List0= kfact , ,kbarr\nPrerequisite.List3=KWEAP\n"
                 "Prerequisite.Lists=4\nPrerequisite.List4=KREFN\nPrerequisite.StolenTechs=1,-2,3\n"));
  const auto& lists = rules.getBuilding("KLISTS");
  // List0 replaces the plain Prerequisite=kpowr line. Its names are trimmed and uppercased, and
  // the blank one between the commas is dropped.
  EXPECT_EQ(lists.prerequisite, (std::vector<std::string>{"KFACT", "KBARR"}));
  // Lists 1 and 2 are not given and leave no empty alternatives behind, so a position in this
  // vector is not the number in the key.
  EXPECT_EQ(lists.prerequisiteLists, (std::vector<std::vector<std::string>>{{"KFACT", "KBARR"}, {"KWEAP"}, {"KREFN"}}));
  // The negative entry is dropped without disturbing its neighbours.
  EXPECT_EQ(lists.prerequisiteStolenTechs, (std::vector<int>{1, 3}));
  const auto& weap = rules.getBuilding("KWEAP");
  // Group names such as PROC are kept as written; what they stand for is looked up in
  // genericPrerequisites, where PROC leads to KREFN.
  EXPECT_EQ(weap.prerequisiteLists, (std::vector<std::vector<std::string>>{{"PROC", "BARRACKS"}, {"KREFN", "KBARR"}}));
  // The text gives this type only Power=100, so the occupant values below do not come from its
  // section. KPOWR, checked for contrast, gets no bonus.
  const auto& yapowr = rules.getBuilding("YAPOWR");
  EXPECT_TRUE(yapowr.canBeOccupied);
  EXPECT_EQ(yapowr.maxNumberOccupants, 5);
  EXPECT_EQ(yapowr.occupantPowerBonus, 100);
  EXPECT_EQ(rules.getBuilding("KPOWR").occupantPowerBonus, 0);
  EXPECT_TRUE(rules.general.isGenericPrerequisite("defense"));
  EXPECT_EQ(*rules.general.genericPrerequisites.find("PROC"), (std::vector<std::string>{"KREFN"}));
}

TEST(RulesGlobals, PowerupsColorsAndCountries) {
  // Passive is marked for multiplayer and as passive, to show that the second flag keeps it out of
  // the countries on offer.
  const Rules rules(rosterWith("[Countries]\n9=Passive\n[Passive]\nSide=GDI\nMultiplay=yes\nMultiplayPassive=yes\n"));
  ASSERT_EQ(rules.powerups.size(), 4u);  // Squad is left out
  EXPECT_EQ(rules.powerups[1].type, PowerupType::Money);
  EXPECT_FALSE(rules.powerups[1].waterAllowed);  // "no"
  EXPECT_EQ(rules.powerups[1].animation, "");    // "<none>"
  EXPECT_FALSE(rules.powerups[2].waterAllowed);  // "Yes" is not "yes"
  EXPECT_TRUE(rules.powerups[0].waterAllowed);

  struct ColorCase {
    double h, s, v;
    RgbColor rgb;
  };
  // Hue, saturation and value run from 0 to 255. Hue 40 is 40 / 255 * 360, about 56.5 degrees,
  // inside the first 60-degree sector: red stays full and green has risen to 56.47 / 60 * 255 =
  // 240.
  const ColorCase colors[] = {
      {0, 0, 128, {128, 128, 128}},  // grey: all channels floor(V / 255 * 255)
      {123, 0, 77, {77, 77, 77}},
      {255, 255, 255, {255, 0, 0}},  // 360 degrees wraps to sector 0
      {40, 255, 255, {255, 240, 0}},
  };
  for (const auto& c : colors) EXPECT_EQ(hsvToRgb(c.h, c.s, c.v), c.rgb) << c.h << "," << c.s << "," << c.v;
  ASSERT_EQ(rules.getMultiplayerColors().size(), 8u);
  EXPECT_EQ(rules.getMultiplayerColors()[7].name, "Magenta");
  {
    // [Colors] keys are found in any case, like every INI key.
    IniFile lower = rosterWithout("Colors");
    // The roster's own section was removed first, so the respelled keys are the only ones that can
    // be found.
    lower.mergeWith(
        IniFile::fromText("[Colors]\ngold=40,255,255\nDarkRed=0,255,128\nDarkBlue=170,255,128\n"
                          "DarkGreen=85,255,128\nORANGE=20,255,255\nDarkSky=140,255,200\n"
                          "Purple=200,255,128\nMagenta=220,255,255\n"));
    const Rules lowerRules(std::move(lower));
    // The name is reported as the file spells it, even though the lookup ignores case.
    EXPECT_EQ(lowerRules.getMultiplayerColors()[0].name, "gold");
    EXPECT_EQ(lowerRules.getMultiplayerColors()[0].rgb, (RgbColor{255, 240, 0}));
  }

  std::vector<std::string> offered;
  // Neither Passive nor Neutral may appear here. The multiplayer index counts within this filtered
  // list, so 2 is Corvin.
  for (const auto* c : rules.getMultiplayerCountries()) offered.push_back(c->name);
  EXPECT_EQ(offered, (std::vector<std::string>{"Avalon", "Borealis", "Corvin", "Dunmark"}));
  EXPECT_EQ(rules.getCountryByMultiplayerIndex(2).name, "Corvin");
  EXPECT_EQ(rules.getNeutralCountry().name, "Neutral");
  EXPECT_EQ(rules.getCountry("avalon").side, SideType::GDI);
  EXPECT_EQ(rules.getCountry("Passive").canBeDriven, true);  // defaults to MultiplayPassive
}

TEST(RulesConstruction, MissingPartsStopConstructionWithTheirMessages) {
  // The ini is stored by value so that it can be moved into the Rules constructor; for the same
  // reason the array and the loop variable are not const.
  struct Case {
    IniFile ini;
    const char* message;
  };
  // Each row breaks one thing in a roster that otherwise loads. An emptied color counts as
  // missing, just like one that was never written, and a list entry without its section stops
  // construction for countries, tiberiums and superweapons.
  Case cases[] = {
      {rosterWithout("CombatDamage"), "Missing [CombatDamage] section"},
      {rosterWithout("OverlayTypes"), "Missing [OverlayTypes] section"},
      {rosterWithout("Powerups"), "Missing [Powerups] section"},
      {rosterWithout("Corvin"), "Missing ini section for country Corvin"},
      {rosterWith("[Colors]\nMagenta=\n"),
       "Multiplayer color \"Magenta\" does not exist in the rules [Colors] section."},
      {rosterWith("[Dunmark]\nSide=Martians\n"), "Unknown side \"Martians\" for country \"Dunmark\""},
      {rosterWith("[Tiberiums]\n1=KGems\n"), "Missing rules section for tiberium type KGems"},
      {rosterWith("[SuperWeaponTypes]\n1=KNothing\n"), "Missing rules section for superweapon type KNothing"},
  };
  for (auto& c : cases) EXPECT_EQ(rulesErrorOf([&] { Rules r(std::move(c.ini)); }), c.message);
  // The new [General] holds only the power category, so the check passes that one and stops at the
  // next, PrerequisiteFactory.
  IniFile noCategory = rosterWithout("General");
  noCategory.mergeWith(IniFile::fromText("[General]\nPrerequisitePower=KPOWR\n"));
  EXPECT_EQ(rulesErrorOf([&] { Rules r(std::move(noCategory)); }),
            "Missing prerequisite category PrerequisiteFactory in [General] section");
}

TEST(RulesLookups, FailWithTheirMessages) {
  // KGHOST is listed but has no section. Construction accepts this for a building, unlike for a
  // country, and only asking for its rules fails. It also takes no place in the single techno
  // index used below.
  const Rules rules(rosterWith("[BuildingTypes]\n40=KGHOST\n"));
  // Numbers that cannot be an index, such as -1 and 1.5, are called invalid, while 1000 is well
  // formed but not found. With four countries on offer, multiplayer index 4 is the first one out
  // of range.
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] { rules.getObject("KGHOST", ObjectType::Building); }, "Missing rules for object \"KGHOST\""},
      {[&] { rules.getBuilding("KTANK"); }, "Missing rules for building \"KTANK\""},
      {[&] { rules.getTechnoByInternalId(0, ObjectType::Overlay); }, "Type Overlay is not a techno type"},
      {[&] { rules.getTechnoByInternalId(99, ObjectType::Vehicle); },
       "Object type \"Vehicle\" with ID \"99\" not found"},
      {[&] { rules.getTechnoByIndex(-1); }, "Invalid techno type ID \"-1\""},
      {[&] { rules.getTechnoByIndex(1.5); }, "Invalid techno type ID \"1.5\""},
      {[&] { rules.getTechnoByIndex(1000); }, "Techno type ID \"1000\" not found"},
      {[&] { rules.getOverlayName(6); }, "Invalid overlay id 6"},
      {[&] { rules.getOverlayId("KNOPE"); }, "Invalid overlay name KNOPE"},
      {[&] { rules.getCountry("Atlantis"); }, "Unknown country Atlantis"},
      {[&] { rules.getCountryByMultiplayerIndex(4); }, "Multiplayer country index \"4\" is out of range"},
      {[&] { rules.getTiberium(3); }, "Unknown tiberium type 3"},
      {[&] { rules.getSuperWeapon("KNuke"); }, "Unknown superweapon type \"KNuke\""},
      {[&] { rules.getWeapon("KNoWeapon"); }, "Weapon KNoWeapon is missing ini section"},
      {[&] { rules.getWeaponByInternalId(500); }, "Weapon with internal ID \"500\" not found"},
      {[&] { rules.general.getMissileRules("KNOPE"); }, "Unsupported missile type \"KNOPE\""},
      {[&] { rules.general.radar.getEventSuppressionDistance(0); },
       "No event suppression distance is defined for type 0"},
      {[&] { rules.general.radar.getEventDuration(2); }, "No event duration is defined for type 2"},
  };
  // Checks the type along with the text: an exception other than RulesError would come back with a
  // prefix and fail to match.
  for (const auto& [call, message] : cases) EXPECT_EQ(rulesErrorOf(call), message);
  {
    // An unknown warhead also writes a diagnostic line, so capture has to start before the lookup.
    LogCapture log;
    EXPECT_EQ(errorOf([&] { rules.getWarhead("KMissingWH"); }), "Unknown warhead KMissingWH");
    EXPECT_TRUE(
        log.contains("[Diag] Unknown warhead \"KMissingWH\". hasSection=false. Known warheads (sample): "
                     "KSmallWH, KAPWH, KDemoWH ... total=3"));
  }
  // Buildings, then infantry, vehicles, aircraft.
  EXPECT_EQ(rules.getTechnoByIndex(8).name, "KRIFLE");
  EXPECT_EQ(rules.getWarhead("kapwh").name, "KAPWH");
  EXPECT_EQ(rules.getOverlayId("KCRATE"), 3);
  EXPECT_EQ(rules.animationNames, (std::set<std::string>{"KBOOM", "KCRATEFX", "KWAKE"}));
}

TEST(RulesMapObjects, DefaultsAreGivenOnlyToListedTypes) {
  // Not const, because filling in defaults adds a record to the rules.
  Rules rules(rosterWith("[BuildingTypes]\n40=KGHOST\n"));
  // An unlisted type is refused with false, not with an exception, so callers have to look at the
  // result.
  EXPECT_FALSE(rules.ensureMapObjectDefaults("KUNLISTED", ObjectType::Building));
  EXPECT_TRUE(rules.ensureMapObjectDefaults("KGHOST", ObjectType::Building));
  // Fetched only after the defaults are in place; before that, getBuilding throws for a listed
  // type without a section.
  const auto& ghost = rules.getBuilding("KGHOST");
  EXPECT_EQ(ghost.strength, 400);
  EXPECT_EQ(ghost.techLevel, -1);
  EXPECT_TRUE(ghost.insignificant);
  EXPECT_EQ(ghost.index, 8);

  // A type in the middle of its list keeps its position in the single techno index.
  Rules middle(rosterWithout("KPOWR"));
  // Without its record KPOWR takes no place in the index, so KREFN moves up to 1. Once the
  // defaults are added, KPOWR takes 1 and KREFN goes back to 2, so a techno index remembered from
  // before such a call may point at another type.
  EXPECT_EQ(middle.getTechnoByIndex(1).name, "KREFN");
  ASSERT_TRUE(middle.ensureMapObjectDefaults("KPOWR", ObjectType::Building));
  EXPECT_EQ(middle.getTechnoByIndex(1).name, "KPOWR");
  EXPECT_EQ(middle.getTechnoByIndex(2).name, "KREFN");
}

TEST(RulesTechLevels, OverrideStateRoundTripsAndRejectsBadInput) {
  Rules rules(rosterWith(""));
  // The hash without overrides is the baseline that shows the hash reacts to them.
  const std::uint32_t empty = rules.getObjectTechLevelOverrideHash();
  rules.setObjectTechLevelOverride("KTANK", 7);
  rules.setObjectTechLevelOverride("KFACT", -1);
  EXPECT_EQ(rules.getEffectiveObjectTechLevel("KTANK"), 7);
  // A type without an override answers with the level from its own rules, here 1.
  EXPECT_EQ(rules.getEffectiveObjectTechLevel("KPOWR"), 1);
  const StateValue state = rules.captureObjectTechLevelOverrideState();
  // KTANK was set first, yet KFACT is written first with its lower object type, 2 against 7. The
  // capture does not follow call order, so equal overrides give equal text.
  EXPECT_EQ(state.toJson(), R"({"version":1,"overrides":[{"objectType":2,"technoTypeName":"KFACT","techLevel":-1},)"
                            R"({"objectType":7,"technoTypeName":"KTANK","techLevel":7}]})");
  const std::uint32_t hash = rules.getObjectTechLevelOverrideHash();
  EXPECT_NE(hash, empty);

  Rules other(rosterWith(""));
  // Goes through JSON text and back, as a saved state would, in strict mode.
  other.restoreObjectTechLevelOverrideState(StateValue::parse(state.toJson()), true);
  EXPECT_EQ(other.getObjectTechLevelOverrideHash(), hash);
  EXPECT_EQ(other.captureObjectTechLevelOverrideState().toJson(), state.toJson());

  EXPECT_EQ(errorOf([&] { rules.setObjectTechLevelOverride("", 1); }), "Invalid object type identifier");
  EXPECT_EQ(errorOf([&] { rules.setObjectTechLevelOverride("KNOBODY", 1); }),
            "Unknown object type identifier: KNOBODY");
  EXPECT_EQ(errorOf([&] { rules.setObjectTechLevelOverride("KTANK", 1.5); }), "Invalid object tech level: 1.5");
  // -1 is still accepted, as for KFACT above; -2 is the first whole number below the limit.
  EXPECT_EQ(errorOf([&] { rules.setObjectTechLevelOverride("KTANK", -2); }), "Invalid object tech level: -2");
  // KPOWR is now listed both as a building and as a vehicle, so its name alone no longer
  // identifies one type.
  Rules twice(rosterWith("[VehicleTypes]\n30=KPOWR\n"));
  EXPECT_EQ(errorOf([&] { twice.setObjectTechLevelOverride("KPOWR", 1); }), "Ambiguous object type identifier: KPOWR");
}

TEST(RulesTechLevels, RestoreChecksEveryEntryStrictlyOrLeniently) {
  const std::string prefix = "Invalid object tech level override state: ";
  // Wraps a list of entries in a valid envelope, so a row built with it can fail only because of
  // its entries.
  auto entries = [](std::string_view list) { return R"({"version":1,"overrides":[)" + std::string(list) + "]}"; };
  const std::string good = R"({"objectType":7,"technoTypeName":"KTANK","techLevel":3})";
  // Positions in messages count from 0, so a bad second entry is overrides[1]. The 1e300 row needs
  // a range check before the number is converted, since turning so large a double into an integer
  // is undefined in C++. An entry is identified by type and name together: KGONE resolves to
  // nothing, while KTANK under type 2 is reported as changed.
  const std::pair<std::string, std::string> cases[] = {
      {"[]", prefix + "expected an object"},
      {R"({"version":2,"overrides":[]})", "Unsupported object tech level override state version: 2"},
      {R"({"version":1,"overrides":{}})", prefix + "overrides must be an array"},
      {entries(good + ",5"), prefix + "overrides[1]"},
      {entries(R"({"objectType":4,"technoTypeName":"KORE01","techLevel":1})"), prefix + "overrides[0].objectType"},
      {entries(R"({"objectType":1e300,"technoTypeName":"KTANK","techLevel":1})"), prefix + "overrides[0].objectType"},
      {entries(R"({"objectType":7.5,"technoTypeName":"KTANK","techLevel":1})"), prefix + "overrides[0].objectType"},
      {entries(R"({"objectType":7,"technoTypeName":"","techLevel":1})"), prefix + "overrides[0].technoTypeName"},
      {entries(R"({"objectType":7,"technoTypeName":"KTANK","techLevel":-3})"), "Invalid object tech level: -3"},
      {entries(good + "," + good), "Duplicate object tech level identity: 7:KTANK"},
      {entries(R"({"objectType":7,"technoTypeName":"KGONE","techLevel":1})"),
       "Unresolved object tech level identity: 7:KGONE"},
      {entries(R"({"objectType":2,"technoTypeName":"KTANK","techLevel":1})"),
       "Object tech level identity changed: 2:KTANK"},
  };
  Rules rules(rosterWith(""));
  // Gives the rules something to lose: if a failed restore had cleared or partly applied anything,
  // the hash would differ from this one.
  rules.setObjectTechLevelOverride("KPOWR", 4);
  const std::uint32_t before = rules.getObjectTechLevelOverrideHash();
  for (const auto& [json, message] : cases) {
    const StateValue state = StateValue::parse(json);
    // Validation alone must report the same message as the restore, so it can be used as a check
    // beforehand.
    EXPECT_EQ(errorOf([&] { rules.validateObjectTechLevelOverrideState(state); }), message) << json;
    EXPECT_EQ(errorOf([&] { rules.restoreObjectTechLevelOverrideState(state, true); }), message) << json;
    EXPECT_EQ(rules.getObjectTechLevelOverrideHash(), before) << "a failed strict restore keeps the state: " << json;
  }
  // Lenient: bad entries are dropped, good ones kept.
  rules.restoreObjectTechLevelOverrideState(
      StateValue::parse(entries(good + R"(,{"objectType":7,"technoTypeName":"KGONE","techLevel":1},5)")), false);
  // Compares the exact text, so the field order in good has to match what the capture writes.
  EXPECT_EQ(rules.captureObjectTechLevelOverrideState().toJson(), entries(good));
  // A restore replaces the overrides instead of adding to them, so the earlier one for KPOWR is
  // gone.
  EXPECT_EQ(rules.getObjectTechLevelOverride("KPOWR"), std::nullopt);
}

namespace {}  // namespace

// The same bytes in both builds: this file is compared by the native and the
// WebAssembly run alike.
TEST(RulesGeneratedGame, BuildsForEachProfileAndMatchesTheGoldenDump) {
  // Collects the output of both profiles and is compared once at the end, so the order of the
  // loops below is part of the expected file.
  std::string dump;
  for (const char* profile : {"ra2", "yr"}) {
    LogCapture log;
    // The engine is shared state reached through static calls, so whatever an earlier test left is
    // cleared first. File system, game import, rules loading and the model then follow in that
    // order, each relying on the one before.
    Engine::destroy();
    Engine::initVfs(contentProfile(profile), rfsOf(gamegen::generateGameFolder()));
    Engine::mountImportedGame({engineResources()});
    Engine::loadRules();
    const auto rules = Engine::getRulesModel();
    EXPECT_EQ(rules.get(), Engine::getRulesModel().get()) << "built once per loaded rules";
    EXPECT_EQ(rules->buildingTypes.names().back(), "GAGATE_A") << profile;  // the engine's own list entries
    dump += std::string("== ") + profile + "\n";
    // A name without a record adds a "missing" line instead of stopping, so the final comparison
    // shows which one it was.
    for (const char* name : {"KFACT", "KTANK", "KRIFLE", "KHAWK", "KTREE02", "KORE01", "Avalon"})
      dump += recordJson(*rules, name).value_or("missing " + std::string(name)) + "\n";
    for (const char* kind : {"weapons", "armors", "sides"}) {
      const auto lines = listKind(*rules, kind);
      for (const auto& line : *lines) dump += line + "\n";
    }
    dump += rules->globalsJson() + "\n";
    // Leaves nothing mounted for the next profile or for later tests.
    Engine::destroy();
  }
  const auto path = std::filesystem::path(KESTRUM_TEST_DATA_DIR) / "golden" / "rules_dump.txt";
  // With the variable set, the golden file is rewritten before it is read, so that run compares
  // the dump with itself and its result should be judged by the file's diff. The temporary stream
  // closes at the end of this statement, so the read below sees the complete file. Binary mode
  // keeps line endings identical on each platform.
  if (std::getenv("KESTRUM_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << dump;
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing " << path;
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(dump, golden.str());
}
