/*
 * Builds the three built-in content profiles and answers which file stands in for a standard name
 * under each. Every profile is filled once by its make function, held in a function-local static
 * and handed out by pointer or reference, so callers share one immutable object. Name resolution
 * runs from the profile's own override tables to the engine's "md" rule, which catches whatever
 * the tables leave open.
 */
#include "data/vfs/content_profile.h"

#include <stdexcept>

#include "base/game_path.h"

namespace kestrum::data {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the argument, so it lives no longer than the caller's text. A name of
// spaces only gives an empty view, because the second loop stops at b.
std::string_view trim(std::string_view name) {
  std::size_t b = 0, e = name.size();
  while (b < e && isSpace(name[b])) ++b;
  while (e > b && isSpace(name[e - 1])) --e;
  return name.substr(b, e - b);
}

// Compares exactly and the first match wins, so callers pass a lower-cased key. The pointer leads
// into the map itself.
const std::string* lookup(const ContentProfile::NameMap& map, std::string_view key) {
  for (const auto& [from, to] : map)
    if (from == key) return &to;
  return nullptr;
}

ContentProfile makeRa2() {
  ContentProfile p;
  p.id = "ra2";
  p.engine = EngineType::RedAlert2;
  p.displayName = "Red Alert 2";
  p.requiredFiles = {"language.mix", "multi.mix", "ra2.mix"};
  p.campaignIniFiles = {"battle.ini", "mission.ini", "mapsel01.ini"};
  p.campaignRoots = {"Campaign", "Campaigns", "Missions"};
  p.resourceProfile = "ra2";
  p.presentationProfile = "ra2";
  return p;
}

ContentProfile makeYr() {
  ContentProfile p;
  p.id = "yr";
  p.engine = EngineType::YurisRevenge;
  p.displayName = "Yuri's Revenge";
  p.requiredFiles = {"language.mix", "multi.mix", "ra2.mix", "langmd.mix", "multimd.mix", "ra2md.mix"};
  p.campaignIniFiles = {"battlemd.ini", "missionmd.ini", "mapselmd.ini"};
  // The mapsel01.ini entry is the one the engine rule could not supply: that rule would give
  // "mapsel01md.ini", not "mapselmd.ini".
  p.campaignFileNameOverrides = {
      {"battle.ini", "battlemd.ini"}, {"mission.ini", "missionmd.ini"}, {"mapsel01.ini", "mapselmd.ini"}};
  p.campaignRoots = {"Campaign", "Campaigns", "Missions"};
  p.resourceProfile = "yr";
  p.presentationProfile = "yr";
  return p;
}

ContentProfile makeMentalOmega() {
  ContentProfile p;
  p.id = "mental-omega";
  // Being a Yuri's Revenge engine, names without an override here still get the "md" variant:
  // battle.ini resolves to battlemd.ini.
  p.engine = EngineType::YurisRevenge;
  p.displayName = "Mental Omega";
  p.requiredFiles = {"language.mix", "multi.mix", "ra2.mix", "langmd.mix", "multimd.mix", "ra2md.mix"};
  // These replace the standard name without an existence check, unlike the optional table below.
  // Keys must stay lower-case or the lookup misses them.
  p.fileNameOverrides = {{"rules.ini", "rulesmo.ini"}, {"art.ini", "artmo.ini"}, {"ai.ini", "aimo.ini"}};
  p.optionalFileNameOverrides = {{"ui.ini", "uimd.ini"},
                                 {"eva.ini", "evamo.ini"},
                                 {"sound.ini", "soundmo.ini"},
                                 {"missions.pkt", "missionsmo.pkt"}};
  p.replaceRuleSections = {"Countries"};
  p.extensionRuntime = "ares";
  p.stringFileCandidates = {"ra2mo.csf", "stringtable09.csf", "stringtable10.csf", "stringtable11.csf"};
  p.multiplayerMapListFiles = {"INI/MentalOmegaMaps.ini"};
  p.campaignIniFiles = {"missionmo.ini", "mapselmo.ini"};
  p.campaignArchiveNames = {"campaign.mix", "missionsmo.mix", "missionmo.mix", "battlemo.mix", "expandmo42.mix"};
  p.campaignRoots = {"Campaign", "Campaigns", "Missions", "MissionsMO"};
  p.looseResourceFiles = {"INI/MentalOmegaMaps.ini", "INI/BattleClient.ini", "Resources/thememo.ini"};
  p.looseMapDirectories = {"MapsMO"};
  p.nonMultiplayerMapRoots = {"MissionsMO", "Campaign", "Campaigns", "Missions"};
  p.resourceProfile = "mental-omega";
  p.presentationProfile = "mental-omega";
  return p;
}

// Built on the first call, which C++ makes thread-safe and independent of the initialization order
// of other globals.
const ContentProfile& ra2Profile() {
  static const ContentProfile p = makeRa2();
  return p;
}
const ContentProfile& yrProfile() {
  static const ContentProfile p = makeYr();
  return p;
}
const ContentProfile& mentalOmegaProfile() {
  static const ContentProfile p = makeMentalOmega();
  return p;
}

}  // namespace

std::string_view engineTypeName(EngineType engine) {
  return engine == EngineType::YurisRevenge ? "YurisRevenge" : "RedAlert2";
}

bool ContentProfile::isRequired(std::string_view fileName) const {
  for (const auto& name : requiredFiles)
    if (equalsIgnoreCase(name, fileName)) return true;
  return false;
}

// The folder part is ignored and only digits, or nothing, may stand between prefix and extension.
// The 12 is the length of "battleclient" and the 4 that of ".ini": "battleclient12.ini" has 18
// characters, which leaves the 2 of "12". The prefix holds no dot, so the two cannot overlap and
// the length cannot underflow.
bool isBattleClientIni(std::string_view name) {
  std::string lower = nameKey(leafOf(name));
  if (lower.rfind("battleclient", 0) != 0 || !endsWithIgnoreCase(lower, ".ini")) return false;
  std::string_view middle = std::string_view(lower).substr(12, lower.size() - 12 - 4);
  for (char c : middle)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string engineFileNameVariant(EngineType engine, std::string_view name) {
  std::string out(name);
  if (engine != EngineType::YurisRevenge || isBattleClientIni(name)) return out;
  auto slash = out.rfind('/');
  auto dot = out.rfind('.');
  // A dot before the last slash belongs to a folder. In "a.b/rules" the suffix therefore goes at
  // the end, giving "a.b/rulesmd", while "INI/rules.ini" becomes "INI/rulesmd.ini".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = out.size();
  std::string stem = nameKey(out.substr(0, dot));
  // Keeps the function idempotent: "rulesmd.ini" comes back as it is. The test uses the folded
  // stem, while the result keeps the caller's spelling.
  if (stem.size() >= 2 && stem.compare(stem.size() - 2, 2, "md") == 0) return out;
  out.insert(dot, "md");
  return out;
}

std::string ContentProfile::resolveCanonicalFile(std::string_view standardName,
                                                 const std::function<bool(std::string_view)>& exists) const {
  std::string_view trimmed = trim(standardName);
  std::string key = nameKey(trimmed);
  if (const auto* target = lookup(fileNameOverrides, key)) return *target;
  // A missing target falls through instead of failing: without evamo.ini, eva.ini ends up as
  // "evamd.ini". The callback is called only when the key is in the table.
  if (const auto* target = lookup(optionalFileNameOverrides, key); target && exists(*target)) return *target;
  if (const auto* target = lookup(campaignFileNameOverrides, key); target && exists(*target)) return *target;
  return engineFileNameVariant(engine, trimmed);
}

// Ids are compared exactly, including case. The pointer stays valid until the program ends.
const ContentProfile* findContentProfile(std::string_view id) {
  for (const auto* p : allContentProfiles())
    if (p->id == id) return p;
  return nullptr;
}

const ContentProfile& contentProfile(std::string_view id) {
  if (const auto* p = findContentProfile(id)) return *p;
  throw std::invalid_argument("Unknown content profile \"" + std::string(id) + "\"");
}

const std::vector<const ContentProfile*>& allContentProfiles() {
  static const std::vector<const ContentProfile*> all = {&ra2Profile(), &yrProfile(), &mentalOmegaProfile()};
  return all;
}

}  // namespace kestrum::data
