/*
 * Reads a map's Tags, Triggers, Events and Actions sections into one MapTriggerSet. The trigger
 * lines create the entries, the event and action lines fill them by id, and assemble then follows
 * the links between triggers to hand out tags and drop untagged chains. Each line is split at its
 * commas and checked by position. Malformed lines are logged and skipped, and unknown type numbers
 * are recorded in the set, but a bad tech level throws and ends the whole read.
 */
#include "data/maps/map_triggers.h"

#include <algorithm>
#include <set>

#include "base/log.h"
#include "base/text/ascii_case.h"
#include "data/ini/ini_file.h"
#include "data/ini/ini_text.h"
#include "data/maps/map_errors.h"

namespace kestrum::data {
namespace {

// Names may share a number: 29 has four and 48 has two, so a number does not lead back to a single
// name. Gaps such as 3, 18 and 23 count as unknown, and readEvents drops events of those types.
constexpr MapTypeName kEventTypes[] = {
    {"NoEvent", 0},
    {"EnteredBy", 1},
    {"SpiedBy", 2},
    {"DiscoveredByPlayer", 4},
    {"HouseDiscovered", 5},
    {"AttackedByAny", 6},
    {"DestroyedByAny", 7},
    {"AnyEvent", 8},
    {"DestroyedAllUnits", 9},
    {"DestroyedAllBuildings", 10},
    {"DestroyedAll", 11},
    {"CreditsExceed", 12},
    {"ElapsedTime", 13},
    {"MissionTimerExpired", 14},
    {"DestroyedBuildings", 15},
    {"DestroyedUnits", 16},
    {"NoFactoriesLeft", 17},
    {"BuildBuilding", 19},
    {"BuildUnit", 20},
    {"BuildInfantry", 21},
    {"BuildAircraft", 22},
    {"ZoneEntryBy", 24},
    {"CrossesHorizontalLine", 25},
    {"CrossesVerticalLine", 26},
    {"GlobalIsSet", 27},
    {"GlobalIsCleared", 28},
    {"DestroyedOrCaptured", 29},
    {"ObjectLost", 29},
    {"DestroyedFakesAll", 29},
    {"DestroyedByAnythingExceptInfiltration", 29},
    {"LowPower", 30},
    {"DestroyedBridge", 31},
    {"BuildingExists", 32},
    {"ObjectSelected", 33},
    {"ComesNearWaypoint", 34},
    {"EnemyInSpotlight", 35},
    {"LocalIsSet", 36},
    {"LocalIsCleared", 37},
    {"FirstDamagedCombat", 38},
    {"HalfHealthCombat", 39},
    {"QuarterHealthCombat", 40},
    {"FirstDamagedAny", 41},
    {"HalfHealthAny", 42},
    {"QuarterHealthAny", 43},
    {"AttackedByHouse", 44},
    {"AmbientLightBelow", 45},
    {"AmbientLightAbove", 46},
    {"ElapsedScenarioTime", 47},
    {"DestroyedOrCapturedOrInfiltrated", 48},
    {"DestroyedByAnything", 48},
    {"PickupCrate", 49},
    {"PickupCrateAny", 50},
    {"RandomDelay", 51},
    {"CreditsBelow", 52},
    {"SpyEnteringAsHouse", 53},
    {"SpyEnteringAsInfantry", 54},
    {"DestroyedAllUnitsNaval", 55},
    {"DestroyedAllUnitsLand", 56},
    {"BuildingNotExists", 57},
    {"PowerFull", 58},
    {"EnteredOrOverflownBy", 59},
    {"TechTypeExists", 60},
    {"TechTypeDoesNotExist", 61},
    {"UnderEMP", 62},
    {"UnderEMPByHouse", 63},
    {"RemovedEMP", 64},
    {"RemovedEMPByHouse", 65},
    {"EnemyInSpotlightNow", 66},
    {"DriverKilled", 67},
    {"DriverKilledByHouse", 68},
    {"VehicleTaken", 69},
    {"VehicleTakenByHouse", 70},
    {"Abducted", 71},
    {"AbductedByHouse", 72},
    {"AbductsSomething", 73},
    {"AbductsSomethingOfHouse", 74},
    {"SuperWeaponActivated", 75},
    {"SuperWeaponDeactivated", 76},
    {"SuperWeaponActivatedNearWaypoint", 77},
    {"ReverseEngineered", 78},
    {"ReverseEngineersAnything", 79},
    {"ReverseEngineersType", 80},
    {"HouseOwnsTechnoType", 81},
    {"HouseDoesNotOwnTechnoType", 82},
    {"AttackedOrDestroyedByAny", 83},
    {"AttackedOrDestroyedByHouse", 84},
    {"DestroyedByHouse", 85},
    {"TechnoTypeDoesNotExistMoreThan", 86},
    {"AllKeepAlivesDestroyed", 87},
    {"AllKeepAliveBuildingsDestroyed", 88},
};

// Rows are not sorted by number (92 follows 119, and 30 comes near the end), so a lookup has to
// scan. Numbers left out, such as 10 and 31, are unknown and their actions are dropped.
constexpr MapTypeName kActionTypes[] = {
    {"NoAction", 0},
    {"Win", 1},
    {"Lose", 2},
    {"ProductionBegins", 3},
    {"CreateTeam", 4},
    {"DestroyTeam", 5},
    {"AllToHunt", 6},
    {"Reinforcement", 7},
    {"DropZoneFlare", 8},
    {"FireSale", 9},
    {"TextTrigger", 11},
    {"DestroyTrigger", 12},
    {"AutocreateBegins", 13},
    {"ChangeHouse", 14},
    {"AllowWin", 15},
    {"RevealMap", 16},
    {"RevealAroundWaypoint", 17},
    {"RevealWaypointZone", 18},
    {"PlaySoundFx", 19},
    {"PlayMusicTheme", 20},
    {"PlaySpeech", 21},
    {"ForceTrigger", 22},
    {"TimerStart", 23},
    {"TimerStop", 24},
    {"TimerExtend", 25},
    {"TimerShorten", 26},
    {"TimerSet", 27},
    {"GlobalSet", 28},
    {"GlobalClear", 29},
    {"DestroyObject", 32},
    {"AddOneTimeSuperWeapon", 33},
    {"AddRepeatingSuperWeapon", 34},
    {"AllChangeHouse", 36},
    {"MakeAlly", 37},
    {"MakeEnemy", 38},
    {"ResizePlayerView", 40},
    {"PlayAnimAt", 41},
    {"DetonateWarhead", 42},
    {"LockInput", 46},
    {"UnlockInput", 47},
    {"MoveCameraToWaypoint", 48},
    {"ReshroudMap", 51},
    {"EnableTrigger", 53},
    {"DisableTrigger", 54},
    {"CreateRadarEvent", 55},
    {"LocalSet", 56},
    {"LocalClear", 57},
    {"SellBuilding", 60},
    {"TurnOffBuilding", 61},
    {"TurnOnBuilding", 62},
    {"ApplyOneHundredDamage", 63},
    {"ForceEnd", 69},
    {"DestroyTag", 70},
    {"SetAmbientStep", 71},
    {"SetAmbientRate", 72},
    {"SetAmbientLight", 73},
    {"AITriggersBegin", 74},
    {"AITriggersStop", 75},
    {"ReinforcementAtWaypoint", 80},
    {"NukeStrike", 95},
    {"PlaySoundFxAt", 99},
    {"UnrevealAroundWaypoint", 101},
    {"LightningStormStrike", 102},
    {"TimerText", 103},
    {"SetObjectTechLevel", 106},
    {"CreateCrate", 108},
    {"IronCurtainAt", 109},
    {"EvictOccupiers", 111},
    {"Cheer", 113},
    {"SetSidebarTab", 114},
    {"FlashCameo", 115},
    {"StopSoundsAt", 116},
    {"DestroyAll", 119},
    {"ActivateFirestorm", 92},
    {"DeactivateFirestorm", 93},
    {"CreateBuildingAt", 125},
    {"SuperweaponSetRechargeTime", 132},
    {"SuperweaponReset", 134},
    {"SetBaseCenterCell", 137},
    {"ParticleAnim", 88},
    {"PlaySoundEffectRandom", 98},
    {"FlashTeam", 104},
    {"TalkBubble", 105},
    {"ReinforcementByChrono", 107},
    {"CenterCameraAtWaypoint", 112},
    {"DestroyAllBuildings", 120},
    {"DestroyAllLandUnits", 121},
    {"MindControlBase", 123},
    {"FlashBuildingsOfType", 131},
    {"RetintRed", 142},
    {"RetintGreen", 143},
    {"RetintBlue", 144},
    {"JumpCameraHome", 145},
    {"LightningStrikeAt", 90},
    {"WakeupAllSleepers", 82},
    {"AutoBaseBuilding", 30},
    {"MeteorShower", 58},
    {"SetAresOffensivePreferredCell", 135},
    {"SetAresDefensivePreferredCell", 140},
    {"AuxiliaryPower", 146},
    {"KillDriversOf", 147},
    {"SetEvaVoice", 148},
    {"SetGroup", 149},
};

// Digits with an optional minus sign: the only count and type syntax the
// trigger lines accept.
std::optional<std::int64_t> plainInteger(std::string_view text, bool allowPlus = false) {
  std::size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || (allowPlus && text[0] == '+'))) {
    negative = text[0] == '-';
    i = 1;
  }
  // Rejects empty text and a lone sign. The limit of 15 digits keeps the sum below from
  // overflowing, lets readActions multiply a count by 8 within 64 bits, and keeps p0 exact when
  // readEvents stores it as a double.
  if (i == text.size() || text.size() - i > 15) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

double numberOr(std::string_view text, double fallback) {
  return ini_text::parseNumber(text, IniTextEncoding::Latin1).value_or(fallback);
}

// Text that is not a number reads as false; any number but zero, negative ones included, reads as
// true.
bool flag(std::string_view text) {
  const auto n = ini_text::parseNumber(text, IniTextEncoding::Latin1);
  return n && *n != 0;
}

// Keeps later commas: with commas = 2, "0,Tag,A,B" gives "A,B". Too few commas give an empty
// string.
std::string textAfterComma(std::string_view text, int commas) {
  std::size_t pos = 0;
  for (int i = 0; i < commas; ++i) {
    pos = text.find(',', pos);
    if (pos == std::string_view::npos) return {};
    ++pos;
  }
  return std::string(text.substr(pos));
}

// Each lifetime can be written as a digit or as one of two names. Unlisted text gives nothing
// rather than a default, so readTags can reject the tag.
std::optional<TagLifetime> parseLifetime(std::string_view text) {
  struct Name {
    std::string_view name;
    TagLifetime lifetime;
  };
  static constexpr Name kNames[] = {
      {"0", TagLifetime::Volatile},
      {"Volatile", TagLifetime::Volatile},
      {"OnceAny", TagLifetime::Volatile},
      {"1", TagLifetime::SemiPersistent},
      {"SemiPersistent", TagLifetime::SemiPersistent},
      {"OnceAll", TagLifetime::SemiPersistent},
      {"2", TagLifetime::Persistent},
      {"Persistent", TagLifetime::Persistent},
      {"Repeat", TagLifetime::Persistent},
  };
  for (const auto& n : kNames)
    if (mapNamesEqual(n.name, text)) return n.lifetime;
  return std::nullopt;
}

std::vector<MapTag> readTags(const IniFile& map) {
  std::vector<MapTag> tags;
  const IniSection* section = map.getSection("Tags");
  if (!section) return tags;
  for (const auto& entry : section->entries()) {
    // The joined text is kept beside the split items because the last field may itself hold
    // commas.
    const std::string value = joinMapValue(entry.value);
    const auto items = splitMapValue(entry.value);
    if (items.size() >= 3) {
      const auto lifetime = parseLifetime(items[0]);
      if (!lifetime) {
        logWarning("Invalid lifetime value " + items[0] + " for tag id " + entry.key + ". Skipping.");
        continue;
      }
      tags.push_back({entry.key, items[1], *lifetime, textAfterComma(value, 2)});
    } else if (items.size() == 2 && items[1] == "<none>") {
      // The two-item form carries no lifetime, so the tag is taken as Volatile.
      tags.push_back({entry.key, items[0], TagLifetime::Volatile, items[1]});
    } else {
      logWarning("Invalid tag " + entry.key + "=" + value + ". Skipping.");
    }
  }
  return tags;
}

std::vector<MapTrigger> readTriggerLines(const IniFile& map) {
  std::vector<MapTrigger> triggers;
  const IniSection* section = map.getSection("Triggers");
  if (!section) return triggers;
  for (const auto& entry : section->entries()) {
    const auto items = splitMapValue(entry.value);
    if (items.size() < 8) {
      logWarning("Invalid trigger " + entry.key + "=" + joinMapValue(entry.value) + ". Skipping.");
      continue;
    }
    MapTrigger trigger;
    trigger.id = entry.key;
    trigger.houseName = items[0];
    if (items[1] != "<none>") trigger.attachedTriggerId = items[1];
    trigger.name = items[2];
    trigger.disabled = flag(items[3]);
    trigger.easy = flag(items[4]);
    trigger.medium = flag(items[5]);
    trigger.hard = flag(items[6]);
    trigger.mustTransfer = flag(items[7]);
    triggers.push_back(std::move(trigger));
  }
  return triggers;
}

// The pointer goes into the vector, so it holds only while no trigger is added or removed.
// readEvents and readActions keep to that by appending to the trigger's own lists. With repeated
// ids the first trigger gets the lines.
MapTrigger* findById(std::vector<MapTrigger>& triggers, std::string_view id) {
  for (auto& t : triggers)
    if (mapNamesEqual(t.id, id)) return &t;
  return nullptr;
}

// Searches all ids before any name, so a matching id wins even over an earlier trigger whose name
// matches. Returns an index because assemble keeps its links in arrays parallel to the triggers;
// -1 means no match.
std::ptrdiff_t findByIdOrName(const std::vector<MapTrigger>& triggers, std::string_view idOrName) {
  for (std::size_t i = 0; i < triggers.size(); ++i)
    if (mapNamesEqual(triggers[i].id, idOrName)) return std::ptrdiff_t(i);
  for (std::size_t i = 0; i < triggers.size(); ++i)
    if (mapNamesEqual(triggers[i].name, idOrName)) return std::ptrdiff_t(i);
  return -1;
}

// A line is a count, then events of three or four items. "1,13,0,30" gives one event with type 13,
// p0 0 and the parameter 30; "1,60,2,5,ABC" has p0 2 and therefore two parameters, 5 and ABC.
// Lines whose key matches no trigger are ignored without a warning.
void readEvents(const IniFile& map, MapTriggerSet& set) {
  const IniSection* section = map.getSection("Events");
  if (!section) return;
  for (const auto& entry : section->entries()) {
    MapTrigger* trigger = findById(set.triggers, entry.key);
    if (!trigger) continue;
    const std::string value = joinMapValue(entry.value);
    const auto items = splitMapValue(entry.value);
    const auto count = plainInteger(items[0]);
    // The shortest event takes three items, so with the count a line needs four. A count of zero
    // or less gives no events. Reading items[0] is valid even for an empty value, since
    // splitMapValue returns at least one item.
    if (!count || (*count > 0 && items.size() < 4)) {
      logWarning("Invalid event " + entry.key + "=" + value + ". Skipping.");
      set.incompleteEventTriggerIds.push_back(trigger->id);
      continue;
    }
    std::size_t pos = 1;
    for (std::int64_t n = 0; n < *count; ++n) {
      const auto type = pos < items.size() ? plainInteger(items[pos]) : std::nullopt;
      const auto p0 = pos + 1 < items.size() ? plainInteger(items[pos + 1]) : std::nullopt;
      const std::size_t paramCount = p0 && *p0 == 2 ? 2 : 1;
      // Events differ in length, so once one cannot be read, the start of the next is unknown.
      // Those already read stay.
      if (!type || !p0 || pos + 2 + paramCount > items.size()) {
        logWarning("Invalid event " + entry.key + "=" + value + ". Skipping remainder.");
        break;
      }
      const std::string typeText = items[pos];
      MapTriggerEvent event;
      event.type = int(*type);
      event.p0 = double(*p0);
      event.params.assign(items.begin() + std::ptrdiff_t(pos + 2),
                          items.begin() + std::ptrdiff_t(pos + 2 + paramCount));
      // Advancing before the type check lets an unknown type be skipped with pos already at the
      // next event.
      pos += 2 + paramCount;
      if (!isKnownEventType(event.type)) {
        set.unknownEventTypes.push_back(event.type);
        logWarning("Unknown event type " + typeText + " for trigger id " + trigger->id + ". Skipping.");
        continue;
      }
      trigger->events.push_back(std::move(event));
    }
  }
}

// Takes a number or waypoint letters: "12" gives 12, "C" gives 2, and empty or unreadable text
// gives 0. The set tech level action accepts only a number of at least -1; anything else, empty
// text included, throws MapFormatError, which no caller here catches.
std::int64_t readP6(int type, const std::string& text) {
  const bool techLevel = type == kSetObjectTechLevelAction;
  if (text.empty() && !techLevel) return 0;
  if (const auto n = plainInteger(text, true)) {
    if (techLevel && *n < -1) throw MapFormatError("Invalid P7 tech level: " + text);
    return *n;
  }
  if (techLevel) throw MapFormatError("Invalid P7 tech level: " + text);
  if (const auto w = waypointNameToNumber(text)) return *w;
  return 0;
}

void readActions(const IniFile& map, MapTriggerSet& set) {
  const IniSection* section = map.getSection("Actions");
  if (!section) return;
  for (const auto& entry : section->entries()) {
    MapTrigger* trigger = findById(set.triggers, entry.key);
    if (!trigger) continue;
    const auto items = splitMapValue(entry.value);
    const auto count = plainInteger(items[0]);
    // An action takes exactly eight items, so a count of 2 needs 17 items with the count itself.
    // Refusing a shorter line as a whole keeps the indexing below in range.
    if (!count || (*count > 0 && (items.size() < 9 || std::int64_t(items.size() - 1) < 8 * *count))) {
      logWarning("Invalid action " + entry.key + "=" + joinMapValue(entry.value) + ". Skipping.");
      set.incompleteActionTriggerIds.push_back(trigger->id);
      continue;
    }
    for (std::int64_t n = 0; n < *count; ++n) {
      // The fixed width puts the actions at 1, 9, 17 and so on, so a bad or unknown type costs
      // only that action, unlike in readEvents.
      const std::size_t base = 1 + std::size_t(n) * 8;
      const auto type = plainInteger(items[base]);
      if (!type) {
        logWarning("Invalid action type for trigger id \"" + trigger->id + "\". Skipping.");
        continue;
      }
      if (!isKnownActionType(int(*type))) {
        set.unknownActionTypes.push_back(int(*type));
        logWarning("Unknown action type " + items[base] + " for trigger id \"" + trigger->id + "\". Skipping.");
        continue;
      }
      MapTriggerAction action;
      action.type = int(*type);
      action.p0 = numberOr(items[base + 1], 0);
      std::string* texts[] = {&action.p1, &action.p2, &action.p3, &action.p4, &action.p5};
      // An empty text parameter is stored as "0", so p1 to p5 are not left empty.
      for (int i = 0; i < 5; ++i) *texts[i] = items[base + 2 + i].empty() ? "0" : items[base + 2 + i];
      action.p6 = readP6(action.type, items[base + 7]);
      trigger->actions.push_back(std::move(action));
    }
  }
}

// Gives every root and its chain the tag that names the root; drops roots
// (and chains) that have none.
void assemble(MapTriggerSet& set) {
  auto& triggers = set.triggers;
  // Holds the index of the trigger that each one links to, or -1 for no link or one that matches
  // nothing. A trigger that another links to is no root: if A links to B, B gets its tag through
  // A.
  std::vector<std::ptrdiff_t> attached(triggers.size(), -1);
  std::vector<bool> root(triggers.size(), true);
  for (std::size_t i = 0; i < triggers.size(); ++i) {
    if (!triggers[i].attachedTriggerId) continue;
    attached[i] = findByIdOrName(triggers, *triggers[i].attachedTriggerId);
    if (attached[i] >= 0) root[std::size_t(attached[i])] = false;
  }
  // Removal is only marked during the walk, because erasing at once would shift the indexes held
  // in attached.
  std::vector<bool> remove(triggers.size(), false);
  for (std::size_t i = 0; i < triggers.size(); ++i) {
    if (!root[i]) continue;
    const MapTag* tag = nullptr;
    for (const auto& t : set.tags) {
      if (mapNamesEqual(t.triggerId, triggers[i].id) || mapNamesEqual(t.triggerId, triggers[i].name)) {
        tag = &t;
        break;
      }
    }
    // Ends the walk when links loop: from root A, with A to B, B to C and C to B, it visits A, B
    // and C once and stops.
    std::set<std::size_t> seen;
    for (std::ptrdiff_t at = std::ptrdiff_t(i); at >= 0 && seen.insert(std::size_t(at)).second;
         at = attached[std::size_t(at)]) {
      if (tag) {
        triggers[std::size_t(at)].tagId = tag->id;
      } else {
        logWarning("Trigger " + triggers[std::size_t(at)].id +
                   " has no associated tag or valid root trigger. Skipping.");
        remove[std::size_t(at)] = true;
      }
    }
  }
  std::vector<MapTrigger> kept;
  for (std::size_t i = 0; i < triggers.size(); ++i)
    if (!remove[i]) kept.push_back(std::move(triggers[i]));
  triggers = std::move(kept);
}

bool contains(std::span<const MapTypeName> table, int type) {
  return std::any_of(table.begin(), table.end(), [&](const MapTypeName& t) { return t.number == type; });
}

}  // namespace

std::span<const MapTypeName> mapEventTypes() { return kEventTypes; }
std::span<const MapTypeName> mapActionTypes() { return kActionTypes; }
bool isKnownEventType(int type) { return contains(kEventTypes, type); }
bool isKnownActionType(int type) { return contains(kActionTypes, type); }

// Reads letters as base-26 digits from A = 1 to Z = 26, then subtracts 1 so that numbering starts
// at 0: "A" is 0, "Z" is 25 and "AA" is 1 * 26 + 1 - 1 = 26. Either case works. The limit of eight
// letters keeps the value well within 64 bits; empty text or any other character gives nothing.
std::optional<std::int64_t> waypointNameToNumber(std::string_view letters) {
  if (letters.empty() || letters.size() > 8) return std::nullopt;
  std::int64_t value = 0;
  for (char c : letters) {
    const char upper = asciiUpper(c);
    if (upper < 'A' || upper > 'Z') return std::nullopt;
    value = value * 26 + (upper - 'A' + 1);
  }
  return value - 1;
}

bool mapNamesEqual(std::string_view a, std::string_view b) {
  return ini_text::namesEqual(a, b, IniTextEncoding::Latin1);
}

// A value is held as one string or as a list; joining the list gives the readers a single text
// form to split and to log.
std::string joinMapValue(const IniValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  std::string out;
  for (const auto& item : std::get<IniList>(value)) {
    if (!out.empty()) out += ',';
    out += item;
  }
  return out;
}

// Splits the joined text so that both value forms are treated alike. Empty items are kept because
// the readers go by position: "a,,b" gives three items, "1," gives two, and an empty value gives
// one empty item.
std::vector<std::string> splitMapValue(const IniValue& value) {
  const std::string text = joinMapValue(value);
  std::vector<std::string> items;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

// The order matters: event and action lines attach only to triggers already read, and assemble
// comes last because it needs the tags and moves or drops triggers. Ids in the incomplete lists
// can therefore belong to triggers no longer in the result.
MapTriggerSet readMapTriggers(const IniFile& map) {
  MapTriggerSet set;
  set.tags = readTags(map);
  set.triggers = readTriggerLines(map);
  readEvents(map, set);
  readActions(map, set);
  assemble(set);
  return set;
}

}  // namespace kestrum::data
