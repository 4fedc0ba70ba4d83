/*
 * Pairs each enum with a name table that does two jobs: its length bounds the bytes accepted from
 * a payload, and its entries are the text for the log. enumFromWire takes a raw byte to an
 * enumerator, and enumName takes an enumerator to its name. Nothing in the types ties an enum to
 * its table, so callers must pass the matching one, and both have to grow in the same edit.
 */
#pragma once
// The numbered vocabularies that actions carry on the wire: action types,
// order types, bridge modes, production queue types and updates, object types.
// The numbers are wire values and never change; each table lists the names in
// value order, so a value is valid exactly when it indexes its table.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrum::sim::turns {

enum class ActionType : std::uint8_t {
  NoAction = 0,
  DropPlayer = 1,
  ObserveGame = 2,
  ResignGame = 3,
  DebugCommand = 4,
  PlaceBuilding = 5,
  SellObject = 6,
  ToggleRepair = 7,
  SelectUnits = 8,
  OrderUnits = 9,
  UpdateQueue = 10,
  ToggleAlliance = 11,
  ActivateSuperWeapon = 12,
  PingLocation = 13,
  DetonateIvanBombs = 14,
  DeactivateSuperWeapon = 15,
};

// A table with fewer strings than its stated size still compiles, with empty names at the end, and
// enumFromWire would accept those values. Change the size, the strings and the enum together.
inline constexpr std::array<std::string_view, 16> kActionTypeNames = {"NoAction",
                                                                      "DropPlayer",
                                                                      "ObserveGame",
                                                                      "ResignGame",
                                                                      "DebugCommand",
                                                                      "PlaceBuilding",
                                                                      "SellObject",
                                                                      "ToggleRepair",
                                                                      "SelectUnits",
                                                                      "OrderUnits",
                                                                      "UpdateQueue",
                                                                      "ToggleAlliance",
                                                                      "ActivateSuperWeapon",
                                                                      "PingLocation",
                                                                      "DetonateIvanBombs",
                                                                      "DeactivateSuperWeapon"};

// Values count up from 0, so Stop is 11 and DetonateBomb is 19. An enumerator inserted in the
// middle would shift those after it and change what existing payloads mean.
enum class OrderType : std::uint8_t {
  Move,
  ForceMove,
  Attack,
  ForceAttack,
  AttackMove,
  Guard,
  GuardArea,
  Capture,
  Occupy,
  Deploy,
  DeploySelected,
  Stop,
  Cheer,
  Dock,
  Gather,
  Repair,
  Scatter,
  EnterTransport,
  PlaceBomb,
  DetonateBomb,
};

inline constexpr std::array<std::string_view, 20> kOrderTypeNames = {
    "Move",    "ForceMove", "Attack",  "ForceAttack",    "AttackMove", "Guard",       "GuardArea",
    "Capture", "Occupy",    "Deploy",  "DeploySelected", "Stop",       "Cheer",       "Dock",
    "Gather",  "Repair",    "Scatter", "EnterTransport", "PlaceBomb",  "DetonateBomb"};

enum class BridgeMode : std::uint8_t { Auto = 0, Ground = 1, Bridge = 2 };
inline constexpr std::array<std::string_view, 3> kBridgeModeNames = {"Auto", "Ground", "Bridge"};

enum class QueueType : std::uint8_t { Structures, Armory, Infantry, Vehicles, Aircrafts, Ships };
inline constexpr std::array<std::string_view, 6> kQueueTypeNames = {"Structures", "Armory",    "Infantry",
                                                                    "Vehicles",   "Aircrafts", "Ships"};

// The updates that carry an item are 0, 1 and 4, not one unbroken run, so
// UpdateQueueAction::carriesItem tests them by name.
enum class QueueUpdateType : std::uint8_t { Add, Cancel, Pause, Resume, AddNext };
inline constexpr std::array<std::string_view, 5> kQueueUpdateTypeNames = {"Add", "Cancel", "Pause", "Resume",
                                                                          "AddNext"};

// None is itself a valid wire value: a zero byte decodes to None, not to an empty optional.
enum class ObjectType : std::uint8_t {
  None,
  Aircraft,
  Building,
  Infantry,
  Overlay,
  Smudge,
  Terrain,
  Vehicle,
  Animation,
  Projectile,
  VoxelAnim,
  Debris,
};
inline constexpr std::array<std::string_view, 12> kObjectTypeNames = {
    "None",    "Aircraft", "Building",  "Infantry",   "Overlay",   "Smudge",
    "Terrain", "Vehicle",  "Animation", "Projectile", "VoxelAnim", "Debris"};

// The enumerator of wire value `value`, or nothing when the table has no such entry.
template <typename Enum, std::size_t N>
std::optional<Enum> enumFromWire(std::uint8_t value, const std::array<std::string_view, N>&) {
  // With the 20 order names, 19 gives DetonateBomb and 20 gives nothing. Enum cannot be deduced
  // from the arguments, so callers spell it out.
  if (value >= N) return std::nullopt;
  return static_cast<Enum>(value);
}

template <typename Enum, std::size_t N>
std::string_view enumName(Enum value, const std::array<std::string_view, N>& names) {
  // The table entries and the fallback are views of string literals, so the result stays valid
  // after the call.
  const auto index = static_cast<std::size_t>(value);
  return index < N ? names[index] : std::string_view("Unknown");
}

}  // namespace kestrum::sim::turns
