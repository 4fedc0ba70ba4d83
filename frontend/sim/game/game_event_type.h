/*
 * Expands one macro list of event names twice, once into enumerators and once into strings, so a
 * value and its name share one position. The two lookup functions rely on that: a value is cast to
 * an index into the name table, and a name is found by scanning the table and casting the index
 * back. Both are bounded by kGameEventTypeCount, which comes from the table's size. Inserting or
 * removing a line renumbers every event after it.
 */
#pragma once
// GameEventType: the kind of every event the world dispatches on its
// EventBus, numbered from 0 in the order of the list below.
//
// The numbers are part of what leaves the world (the event buffer the page
// drains, recorded traces), so the list only ever grows at the end; one line
// per type, read by the enum and by the name table alike.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// X(Name): one line per event type, in numbering order.
#define KESTRUM_GAME_EVENT_TYPES(X)        \
  X(Cheer)                        /* 0 */  \
  X(UnitDeployUndeploy)           /* 1 */  \
  X(WeaponFire)                   /* 2 */  \
  X(ObjectDestroy)                /* 3 */  \
  X(ObjectSpawn)                  /* 4 */  \
  X(ObjectUnspawn)                /* 5 */  \
  X(ObjectMorph)                  /* 6 */  \
  X(ObjectLiftOff)                /* 7 */  \
  X(ObjectLand)                   /* 8 */  \
  X(ObjectCrashing)               /* 9 */  \
  X(ObjectDisguiseChange)         /* 10 */ \
  X(ObjectCloakChange)            /* 11 */ \
  X(ObjectAttacked)               /* 12 */ \
  X(ShipSubmergeChange)           /* 13 */ \
  X(BridgeRepair)                 /* 14 */ \
  X(BuildStatusChange)            /* 15 */ \
  X(BuildingPlace)                /* 16 */ \
  X(BuildingFailedPlace)          /* 17 */ \
  X(ObjectSell)                   /* 18 */ \
  X(BuildingRepairFull)           /* 19 */ \
  X(BuildingCapture)              /* 20 */ \
  X(BuildingInfiltration)         /* 21 */ \
  X(BuildingGarrison)             /* 22 */ \
  X(BuildingEvacuate)             /* 23 */ \
  X(BuildingRepairStart)          /* 24 */ \
  X(UnitRepairStart)              /* 25 */ \
  X(UnitRepairFinish)             /* 26 */ \
  X(UnitRecycle)                  /* 27 */ \
  X(InflictDamage)                /* 28 */ \
  X(HealthChange)                 /* 29 */ \
  X(WarheadDetonate)              /* 30 */ \
  X(PlayerDefeated)               /* 31 */ \
  X(PlayerResigned)               /* 32 */ \
  X(PlayerDropped)                /* 33 */ \
  X(DeployNotAllowed)             /* 34 */ \
  X(PowerChange)                  /* 35 */ \
  X(PowerLow)                     /* 36 */ \
  X(PowerRestore)                 /* 37 */ \
  X(RadarOnOff)                   /* 38 */ \
  X(ObjectOwnerChange)            /* 39 */ \
  X(RadarEvent)                   /* 40 */ \
  X(InsufficientFunds)            /* 41 */ \
  X(RallyPointChange)             /* 42 */ \
  X(PrimaryFactoryChange)         /* 43 */ \
  X(FactoryProduceUnit)           /* 44 */ \
  X(ObjectTeleport)               /* 45 */ \
  X(AllianceChange)               /* 46 */ \
  X(UnitPromote)                  /* 47 */ \
  X(EnterTransport)               /* 48 */ \
  X(LeaveTransport)               /* 49 */ \
  X(EnterObject)                  /* 50 */ \
  X(EnterTile)                    /* 51 */ \
  X(SuperWeaponReady)             /* 52 */ \
  X(SuperWeaponActivate)          /* 53 */ \
  X(LightningStormManifest)       /* 54 */ \
  X(LightningStormCloud)          /* 55 */ \
  X(CratePickup)                  /* 56 */ \
  X(PingLocation)                 /* 57 */ \
  X(StalemateDetect)              /* 58 */ \
  X(TriggerSoundFx)               /* 59 */ \
  X(TriggerStopSoundFx)           /* 60 */ \
  X(TriggerEva)                   /* 61 */ \
  X(TriggerAnim)                  /* 62 */ \
  X(TriggerText)                  /* 63 */ \
  X(TimerExpire)                  /* 64 */ \
  X(AresBountyAward)              /* 65 */ \
  X(AresSuperWeaponEffect)        /* 66 */ \
  X(AresIvanBombAttach)           /* 67 */ \
  X(AresFirestormWallStateChange) /* 68 */ \
  X(AresSuperWeaponMessage)       /* 69 */ \
  X(PrismSupportBeam)             /* 70 */ \
  X(ObjectDiscovered)             /* 71 */ \
  X(HouseDiscovered)              /* 72 */ \
  X(ObjectSelected)               /* 73 */ \
  X(AresReverseEngineering)       /* 74 */ \
  X(AresEmpStateChange)           /* 75 */ \
  X(AresDriverKilled)             /* 76 */ \
  X(AresSuperWeaponDeactivate)    /* 77 */ \
  X(AresAbduction)                /* 78 */ \
  X(AresSpotlightDiscovery)       /* 79 */ \
  X(TriggerCameraTo)              /* 80 */ \
  X(TriggerTalkBubble)            /* 81 */ \
  X(TriggerParticleAnim)          /* 82 */ \
  X(TriggerFlashCameo)            /* 83 */ \
  X(AresProduceCash)              /* 84 */ \
  X(AresPreferredTargetingCell)   /* 85 */

namespace kestrum::sim {

// No enumerator carries an explicit value, so each takes its line's position: Cheer is 0,
// UnitDeployUndeploy 1. The number beside a list line is a label the compiler does not check.
enum class GameEventType : int {
#define KESTRUM_GAME_EVENT_ENUM(name) name,
  // The comma left after the last name is legal both in an enum and in a braced initialiser, so
  // the last line needs no special case.
  KESTRUM_GAME_EVENT_TYPES(KESTRUM_GAME_EVENT_ENUM)
#undef KESTRUM_GAME_EVENT_ENUM
};

// The size is written out and has to grow with the list: 87 names with 86 here do not compile,
// while 87 here with 86 names would leave an empty last name. The static_assert beside the lookup
// functions catches the second case. It names the last enumerator, so a new last event has to be
// put there too.
inline constexpr std::array<std::string_view, 86> kGameEventTypeNames = {
#define KESTRUM_GAME_EVENT_NAME(name) #name,
    KESTRUM_GAME_EVENT_TYPES(KESTRUM_GAME_EVENT_NAME)
#undef KESTRUM_GAME_EVENT_NAME
};

// One past the highest named value: 85 still has a name, 86 makes gameEventTypeName throw. A
// negative value turns into a huge std::size_t and is refused by the same test.
inline constexpr std::size_t kGameEventTypeCount = kGameEventTypeNames.size();

// The type's name as listed ("ObjectSpawn").
std::string_view gameEventTypeName(GameEventType type);
// The type of a name, compared exactly; nothing for an unknown name.
std::optional<GameEventType> gameEventTypeFromName(std::string_view name);

}  // namespace kestrum::sim
