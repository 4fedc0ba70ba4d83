#pragma once
// Tags and triggers of a map: [Tags], [Triggers], [Events], [Actions].
//
// Model:
// - A tag names a trigger (by id or name) and says how long it lives.
// - A trigger is a root unless another trigger names it as its attached
//   trigger; each root gets the tag that names it, and so does every trigger
//   of its attached chain (each trigger once). Roots without such a tag are
//   removed with their chains ("Trigger <id> has no associated tag or valid
//   root trigger. Skipping.").
// - Event and action types are numbers; several names share a number. The
//   names and numbers are data tables (mapEventTypes, mapActionTypes).
// - Ids and names are compared ignoring case.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/ini/ini_section.h"

namespace kestrum::data {

class IniFile;

enum class TagLifetime { Volatile = 0, SemiPersistent = 1, Persistent = 2 };

struct MapTag {
  std::string id;
  std::string name;
  TagLifetime lifetime = TagLifetime::Volatile;
  std::string triggerId;
};

struct MapTriggerEvent {
  int type = 0;
  double p0 = 0;
  std::vector<std::string> params;  // one, or two when p0 is 2
};

struct MapTriggerAction {
  int type = 0;
  double p0 = 0;
  std::string p1, p2, p3, p4, p5;  // empty ones are "0"
  std::int64_t p6 = 0;
};

struct MapTrigger {
  std::string id;
  std::string houseName;
  std::optional<std::string> attachedTriggerId;  // "<none>" is none
  std::string name;
  bool disabled = false, easy = false, medium = false, hard = false, mustTransfer = false;
  std::vector<MapTriggerEvent> events;
  std::vector<MapTriggerAction> actions;
  std::optional<std::string> tagId;  // the tag assigned by assembly
};

struct MapTypeName {
  std::string_view name;
  int number;
};

std::span<const MapTypeName> mapEventTypes();
std::span<const MapTypeName> mapActionTypes();
bool isKnownEventType(int type);
bool isKnownActionType(int type);

// Waypoint names in base 26: A = 0, B = 1, ..., Z = 25, AA = 26.
std::optional<std::int64_t> waypointNameToNumber(std::string_view letters);

inline constexpr int kSetObjectTechLevelAction = 106;

struct MapTriggerSet {
  std::vector<MapTag> tags;
  std::vector<MapTrigger> triggers;
  std::vector<int> unknownEventTypes, unknownActionTypes;
  std::vector<std::string> incompleteEventTriggerIds, incompleteActionTriggerIds;
};

// Reads and assembles the tags and triggers of a map. Fails with
// MapFormatError "Invalid P7 tech level: <value>" for a SetObjectTechLevel
// action whose last parameter is no valid level.
MapTriggerSet readMapTriggers(const IniFile& map);

// Names, ids and keys of a map compared ignoring case (maps are Latin-1 text).
bool mapNamesEqual(std::string_view a, std::string_view b);

// One value of a map entry split at commas (a list value is joined with
// commas first).
std::vector<std::string> splitMapValue(const IniValue& value);
// The value as one text (a list joined with commas).
std::string joinMapValue(const IniValue& value);

}  // namespace kestrum::data
