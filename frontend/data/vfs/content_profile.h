#pragma once
// Content profiles: which game a mounted folder is played as. A profile fixes
// the engine type, the archives that must exist, and the names of the files
// that stand in for standard ones (a total conversion ships "rulesmo.ini" in
// place of "rules.ini"). Profiles are immutable and live for the program.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrum::data {

enum class EngineType { RedAlert2, YurisRevenge };

std::string_view engineTypeName(EngineType engine);  // "RedAlert2", "YurisRevenge"

struct ContentProfile {
  using NameMap = std::vector<std::pair<std::string, std::string>>;  // standard name -> file, lower-case keys

  std::string id;  // "ra2", "yr", "mental-omega"
  EngineType engine = EngineType::RedAlert2;
  std::string displayName;
  std::vector<std::string> requiredFiles;
  NameMap fileNameOverrides;
  NameMap optionalFileNameOverrides;
  NameMap campaignFileNameOverrides;
  std::vector<std::string> replaceRuleSections;
  std::string extensionRuntime;  // empty: none
  std::vector<std::string> stringFileCandidates;
  std::vector<std::string> multiplayerMapListFiles;
  std::vector<std::string> campaignIniFiles;
  std::vector<std::string> campaignArchiveNames;
  std::vector<std::string> campaignRoots;
  std::vector<std::string> looseResourceFiles;
  std::vector<std::string> looseMapDirectories;
  std::vector<std::string> nonMultiplayerMapRoots;
  std::string resourceProfile;
  std::string presentationProfile;

  bool isRequired(std::string_view fileName) const;

  // The name to load for a standard file name (looked up lower-cased and
  // trimmed): a fileNameOverrides entry always wins; else an optional or a
  // campaign override whose file exists; else the engine's variant
  // ("rules.ini" -> "rulesmd.ini" for Yuri's Revenge).
  std::string resolveCanonicalFile(std::string_view standardName,
                                   const std::function<bool(std::string_view)>& exists) const;
};

// "ra2", "yr", "mental-omega"; nullptr for any other id.
const ContentProfile* findContentProfile(std::string_view id);
const ContentProfile& contentProfile(std::string_view id);  // throws std::invalid_argument
const std::vector<const ContentProfile*>& allContentProfiles();

// "md" before the extension for Yuri's Revenge (unless the stem already ends
// in "md" or the name is a BattleClient INI); unchanged for Red Alert 2.
std::string engineFileNameVariant(EngineType engine, std::string_view name);

bool isBattleClientIni(std::string_view name);

}  // namespace kestrum::data
