#pragma once
// CountryRules: one country of the country registry, read from its own
// section once the side registry is known.
#include <string>
#include <vector>

#include "data/ini/ini_section.h"
#include "data/rules/json_writer.h"
#include "data/rules/registries.h"

namespace kestrum::data {

struct CountryRules {
  std::string name;
  const IniSection* ini = nullptr;
  int id = 0;             // position in the country registry
  int order = 0;          // the key number in [Countries]
  int networkIndex = -1;  // the key number, else the order, else -1
  std::string uiName, tooltip, sideName, presentation, flag;
  std::string loadScreenTextName, loadScreenTextSpecialName, loadScreenTextBrief, loadScreenTextColor;
  std::string loadScreen, loadScreenPalette, loadingTheme, parachuteAnim;
  bool multiplay = false, multiplayPassive = false, canBeDriven = false, givesBounty = true;
  double listIndex = 100, randomSelectionWeight = 1;
  std::vector<std::string> veteranAircraft, veteranInfantry, veteranUnits, veteranBuildings;
  int sideId = -1;
  SideDefinition sideDefinition;
  SideType side = SideType::Civilian;  // the legacy side
  bool legacySideFallback = false;     // the side has no legacy mapping

  // Side must already be checked against the registry (Rules does).
  CountryRules(const CountryDefinition& definition, const IniSection& section, const SideDefinition& side);
  bool isYuriCountry() const;
  void writeJson(JsonWriter& w) const;
};

}  // namespace kestrum::data
