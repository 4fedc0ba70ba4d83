// Object records from the generated rules and art: the art keys the
// simulation reads, the factory's trait order and the traits built so far.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects_support.h"
#include "sim/objects/health_trait.h"
#include "sim/objects/suppression_trait.h"
#include "sim/objects/techno.h"

using namespace kestrum;
using sim::ObjectType;
using sim::TraitSlot;

namespace {

TEST(ObjectArt, FoundationsAndTheOcclusionKeys) {
  struct Case {
    const char* foundation;
    sim::FoundationSize size;
    sim::ArtCell center;
  };
  // Each side is cut to a whole number and raised to at least 1: "2.7X3" gives 2 by 3, "0x5" gives
  // 1 by 5, and a side that is absent or unreadable counts as 1. The capital X works too. The
  // centre is floor(side / 2 - 0.5) on each axis, so 3 gives 1, 2 gives 0 and 5 gives 2.
  const std::vector<Case> cases = {
      {"3x2", {3, 2}, {1, 0}},   {"abc", {1, 1}, {0, 0}}, {"0x5", {1, 5}, {0, 2}},
      {"2.7X3", {2, 3}, {0, 1}}, {"4x", {4, 1}, {1, 0}},  {"-2x-2", {1, 1}, {0, 0}},
  };
  for (const Case& c : cases) {
    data::IniSection section("T");
    // Foundation is the only key in the section, so whatever else the record holds comes from
    // defaults.
    section.set("Foundation", data::IniValue(std::string(c.foundation)));
    const auto art = sim::ObjectArt::read(ObjectType::Building, section);
    EXPECT_EQ(art.foundation, c.size) << c.foundation;
    EXPECT_EQ(art.foundationCenter(), c.center) << c.foundation;
    // A plain size covers its full rectangle, 3x2 giving six cells, unlike the custom foundation
    // below that fills three of its six.
    EXPECT_EQ(art.foundationCells.size(), static_cast<std::size_t>(c.size.width * c.size.height)) << c.foundation;
  }

  test::GeneratedObjects objects;
  // Custom: only the listed cells inside the rectangle, each once.
  const sim::ObjectArt& refinery = objects.art.getObject("KREFN", ObjectType::Building);
  EXPECT_EQ(refinery.foundation, (sim::FoundationSize{3, 2}));
  // The cells keep the order in which they are listed; they are not sorted by row or column.
  EXPECT_EQ(refinery.foundationCells, (std::vector<sim::ArtCell>{{0, 0}, {2, 1}, {1, 0}}));
  EXPECT_EQ(refinery.occupyHeight, 4);  // defaults to the height
  EXPECT_TRUE(refinery.canHideThings);
  // The list stops at the first empty entry.
  EXPECT_EQ(refinery.addOccupy, (std::vector<sim::ArtCell>{{0, -1}, {1, -1}}));
  EXPECT_EQ(refinery.removeOccupy, (std::vector<sim::ArtCell>{{0, 0}}));
  // Only buildings hide things, whatever the art says.
  const sim::ObjectArt& tree = objects.art.getObject("KTREE01", ObjectType::Terrain);
  EXPECT_FALSE(tree.canHideThings);
  EXPECT_EQ(tree.occupyHeight, 1);
  // A type without an art section: no record, and a default one on demand.
  EXPECT_FALSE(objects.art.hasObject("KBARR", ObjectType::Building));
  const sim::ObjectArt& barracks = objects.art.getObject("KBARR", ObjectType::Building);
  EXPECT_EQ(barracks.foundation, (sim::FoundationSize{1, 1}));
  EXPECT_EQ(barracks.height, 2);
  // The same address shows that the default record made by the first request was kept, not built
  // anew for each call.
  EXPECT_EQ(&objects.art.getObject("KBARR", ObjectType::Building), &barracks);
  // An empty name is refused outright, where an unknown one gets a default record.
  EXPECT_THROW(objects.art.getObject("", ObjectType::Building), std::invalid_argument);
}

// The attachment order, as the object model lists it for each kind.
const std::vector<std::string> kTechnoOrder = {"Transport",      "Armed",
                                               "Ammo",           "UnitOrder",
                                               "Attack",         "Deployer",
                                               "AresConvert",    "Disguise",
                                               "Cloakable",      "Sensors",
                                               "AutoRepair",     "Veteran",
                                               "SelfHealing",    "Invulnerable",
                                               "WarpedOut",      "Temporal",
                                               "TntCharge",      "MindControllable",
                                               "Magnetized",     "Berserk",
                                               "PoweredBy",      "AresAttachedEffects",
                                               "AresOperator",   "AresDriverAndHijacker",
                                               "MindController", "Airstrike",
                                               "AirSpawn",       "Debris",
                                               "AresTiberium",   "Emp"};
// Closes the list for every kind, also for overlays, terrain and smudges that have none of the
// techno slots.
const std::vector<std::string> kLast = {"Health", "Bridge", "Tiberium", "TiberiumSpawner"};

// Puts the expected order together as the kind's own slots, then the shared techno slots if asked
// for, then the closing ones. The list comes in by value, so extending it leaves the caller's copy
// alone.
std::vector<std::string> concat(std::vector<std::string> kind, bool techno) {
  if (techno) kind.insert(kind.end(), kTechnoOrder.begin(), kTechnoOrder.end());
  kind.insert(kind.end(), kLast.begin(), kLast.end());
  return kind;
}

TEST(ObjectFactory, AttachesTraitsSlotBySlotInTheModelsOrder) {
  test::GeneratedObjects objects;
  std::vector<std::string> calls;
  // Walks the slots by number, which relies on them running from 0 without gaps and on
  // TiberiumSpawner being the last. A slot added after it would keep its own attacher and go
  // unrecorded.
  for (int i = 0; i <= static_cast<int>(TraitSlot::TiberiumSpawner); ++i) {
    const auto slot = static_cast<TraitSlot>(i);
    // Replaces the attacher of the slot with one that only notes its name and attaches nothing.
    // The slot is captured by value, since it changes with each round, and the list by reference,
    // so that all of them write to one place.
    objects.factory.setTraitAttacher(slot, [&calls, slot](sim::GameObject&, const sim::TraitAttachContext&) {
      calls.emplace_back(sim::traitSlotName(slot));
    });
  }
  struct Case {
    ObjectType type;
    const char* name;
    std::vector<std::string> expected;
  };
  // The order within a kind is fixed per kind: Movement comes first for infantry and vehicles, but
  // fifth for aircraft, after the airport and missile slots.
  const std::vector<Case> cases = {
      {ObjectType::Infantry, "KRIFLE",
       concat({"Movement", "Crashable", "Suppression", "Agent", "Harvester", "IdleAction"}, true)},
      {ObjectType::Vehicle, "KTANK",
       concat({"Movement", "Crashable", "Crewed", "Harvester", "Transport", "Turret", "ParasiteHost", "Submergible",
               "Tilter"},
              true)},
      {ObjectType::Aircraft, "KHAWK",
       concat({"AirportBinding", "Crashable", "Crewed", "MissileSpawnOrSpawnLink", "Movement", "Docking", "Landing",
               "ParasiteHost", "AresAirRate"},
              true)},
      {ObjectType::Building, "KPOWR",
       concat({"Garrison",      "Transport",       "C4Charge",   "DelayedKill",    "BridgeRepairHut", "Crewed",
               "Turret",        "Overpowered",     "Powered",    "Factory",        "SuperWeapons",    "SpyEffect",
               "Dock",          "Hospital",        "RallyPoint", "Wall",           "GapGenerator",    "LaserFence",
               "FirestormWall", "PsychicDetector", "TankBunker", "AdvancedRubble", "Tunnel"},
              true)},
      {ObjectType::Overlay, "KORE01", concat({}, false)},
      {ObjectType::Terrain, "KTREE01", concat({}, false)},
      {ObjectType::Smudge, "KCRAT01", concat({}, false)},
  };
  for (const Case& c : cases) {
    // The recorders share one list for the whole test, so it is emptied before each create.
    calls.clear();
    // The object is dropped at once, as only the calls made while building it matter.
    objects.factory.create(c.type, c.name);
    // Slots are called whether or not the type has a use for them: a smudge, for instance, still
    // goes through Health and Bridge.
    EXPECT_EQ(calls, c.expected) << c.name;
  }
}

// A stand-in for a later trait that ticks: it records its place in the tick.
struct TickProbe : sim::Trait, sim::NotifyTick {
  explicit TickProbe(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
  void onTick(sim::Game&) override { log.push_back(name); }
  std::string name;
  // A reference to the test's own list, which must therefore outlive the probe.
  std::vector<std::string>& log;
};

TEST(ObjectFactory, UnitOrderGoesFirstAndTheTickListFollowsTraitOrder) {
  test::GeneratedObjects objects;
  std::vector<std::string> ticks;
  // Registers an attacher that adds a probe named after its slot, at the front or at the end of
  // the object's trait list. It takes the place of the attacher the slot had before.
  auto probeAt = [&](TraitSlot slot, bool front) {
    objects.factory.setTraitAttacher(slot, [&ticks, slot, front](sim::GameObject& obj, const sim::TraitAttachContext&) {
      auto probe = std::make_unique<TickProbe>(std::string(sim::traitSlotName(slot)), ticks);
      if (front) {
        obj.addTraitToFront(std::move(probe));
      } else {
        obj.addTrait(std::move(probe));
      }
    });
  };
  probeAt(TraitSlot::Movement, false);
  probeAt(TraitSlot::Armed, false);
  // This slot comes after Movement, Suppression and Armed in the attachment order, so it runs when
  // those traits are already in the list. Only adding it to the front puts it ahead of them, and
  // "UnitOrder" comes first in both lists for that reason.
  probeAt(TraitSlot::UnitOrder, true);
  probeAt(TraitSlot::Emp, false);
  auto rifle = objects.factory.create(ObjectType::Infantry, "KRIFLE");
  // Suppression and health come from the factory's own attachers.
  std::vector<std::string> order;
  for (sim::Trait* trait : rifle->traits.getAll()) {
    if (auto* probe = dynamic_cast<TickProbe*>(trait)) order.push_back(probe->name);
    if (dynamic_cast<sim::SuppressionTrait*>(trait)) order.push_back("SuppressionTrait");
    if (dynamic_cast<sim::HealthTrait*>(trait)) order.push_back("HealthTrait");
  }
  // The order follows the slots, not the calls that registered the probes: suppression falls
  // between Movement and Armed although it was never registered here, and health ends the list
  // because its slot comes after Emp.
  EXPECT_EQ(order,
            (std::vector<std::string>{"UnitOrder", "Movement", "SuppressionTrait", "Armed", "Emp", "HealthTrait"}));
  // The tick list holds the ticking traits (the health trait has no tick) in list order.
  std::vector<std::string> tickOrder;
  // The cached list holds pointers to the tick interface, so the probes and the suppression trait
  // have to be recovered by a dynamic cast before they can be named.
  for (sim::NotifyTick* trait : *rifle->cachedTraits.tick) {
    if (auto* probe = dynamic_cast<TickProbe*>(trait)) tickOrder.push_back(probe->name);
    if (dynamic_cast<sim::SuppressionTrait*>(trait)) tickOrder.push_back("SuppressionTrait");
  }
  EXPECT_EQ(tickOrder, (std::vector<std::string>{"UnitOrder", "Movement", "SuppressionTrait", "Armed", "Emp"}));
}

TEST(ObjectFactory, RecordsIdsAndHealthFromTheRules) {
  test::GeneratedObjects objects;
  struct Case {
    ObjectType type;
    const char* name;
    double hitPoints;
  };
  // Technos and overlays their Strength, trees the general TreeStrength
  // (whatever their own says), never below 1 hit point.
  const std::vector<Case> cases = {
      {ObjectType::Infantry, "KRIFLE", 125},   {ObjectType::Building, "KPOWR", 750},
      {ObjectType::Overlay, "KBRIDGE1", 1000}, {ObjectType::Overlay, "KCRATE", 1},
      {ObjectType::Terrain, "KTREE01", 250},
  };
  // Ids count up by one from 1 across all types, so the five cases take 1 to 5 in the order of the
  // table.
  double expectedId = 1;
  for (const Case& c : cases) {
    auto obj = objects.factory.create(c.type, c.name);
    EXPECT_EQ(obj->id, expectedId++);
    EXPECT_EQ(obj->traits.get<sim::HealthTrait>().hitPoints(), c.hitPoints) << c.name;
  }
  // A smudge ends up with no trait at all, not even health, although its attachers are called.
  EXPECT_EQ(objects.factory.create(ObjectType::Smudge, "KCRAT01")->traits.size(), 0u);

  // Fearless infantry are never suppressed.
  EXPECT_EQ(objects.factory.create(ObjectType::Infantry, "KSAPPER")->traits.find<sim::SuppressionTrait>(), nullptr);

  // A failed create takes no id.
  const double before = objects.nextObjectId.value();
  // An id spent on a failed create would shift the ids of all later objects, and ids are part of
  // the object hash.
  EXPECT_THROW(objects.factory.create(ObjectType::Vehicle, "NOSUCH"), std::exception);
  // Projectiles are refused because of their type, which is why this one expects
  // std::invalid_argument while an unknown name may raise another exception.
  EXPECT_THROW(objects.factory.create(ObjectType::Projectile, "KShell"), std::invalid_argument);
  EXPECT_EQ(objects.nextObjectId.value(), before);

  // Kind fields from the rules: a building's footprint centre, a land vehicle sinks.
  auto factory = objects.factory.create(ObjectType::Building, "KFACT");
  EXPECT_EQ(factory->getFoundation(), (sim::FoundationSize{4, 3}));
  // Measured from the middle of the spawn cell, at 256 leptons a cell: half of 4 cells is 512,
  // less 128 gives 384, and half of 3 cells is 384, less 128 gives 256.
  EXPECT_EQ(factory->position.centerOffset, (sim::Vector2{384, 256}));
  auto tank = objects.factory.create(ObjectType::Vehicle, "KTANK");
  EXPECT_TRUE(static_cast<sim::Vehicle&>(*tank).isSinker);
  EXPECT_EQ(static_cast<sim::Techno&>(*tank).purchaseValue, 900);
  EXPECT_EQ(static_cast<sim::Techno&>(*tank).sight, 8);
}

}  // namespace
