/*
 * Builds one country from its own ini section, filling gaps from the side it belongs to or from
 * built-in values, and writes the result as JSON. The constructor does all the reading;
 * isYuriCountry() is worked out from the stored fields on each call, including when writeJson()
 * runs.
 */
#include "data/rules/country_rules.h"

#include "base/game_path.h"

namespace kestrum::data {
namespace {

struct RetailTooltip {
  std::string_view country, key;
};

// Used only when the country's section yields no tooltip. The names are compared exactly, so a
// country spelled in another case gets none of these.
constexpr RetailTooltip kRetailTooltips[] = {
    {"Americans", "STT:PlayerSideAmerica"}, {"Alliance", "STT:PlayerSideKorea"},
    {"French", "STT:PlayerSideFrance"},     {"Germans", "STT:PlayerSideGermany"},
    {"British", "STT:PlayerSideBritain"},   {"Africans", "STT:PlayerSideLibya"},
    {"Arabs", "STT:PlayerSideIraq"},        {"Confederation", "STT:PlayerSideCuba"},
    {"Russians", "STT:PlayerSideRussia"},
};

// The first key present wins even if its value is empty, so the order of `keys` is the order of
// precedence. An empty MenuText.Status therefore hides UITooltip, and the tooltip then comes from
// the table above.
std::string firstOf(const IniSection& s, std::initializer_list<std::string_view> keys) {
  for (const auto key : keys)
    if (s.has(key)) return s.getString(key);
  return {};
}

// Removes inner spaces too, so "Yuri Country" and "YuriCountry" compare equal.
std::string withoutSpaces(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (c != ' ') out += c;
  return nameKey(out);
}

}  // namespace

// `ini` keeps the address of the section, which must outlive this record. The side definition is
// copied into sideDefinition instead.
CountryRules::CountryRules(const CountryDefinition& definition, const IniSection& s, const SideDefinition& sideDef)
    : name(definition.name),
      ini(&s),
      id(definition.id),
      order(definition.keyNumber),
      networkIndex(definition.keyNumber) {
  uiName = s.getString("UIName");
  tooltip = firstOf(s, {"MenuText.Status", "UITooltip"});
  if (tooltip.empty()) {
    for (const auto& t : kRetailTooltips)
      if (t.country == name) tooltip = t.key;
  }
  sideName = s.getString("Side");
  // The side supplies the default here and for parachuteAnim; a value in the country's own section
  // takes precedence.
  presentation = s.getString("Presentation", sideDef.presentation);
  flag = firstOf(s, {"File.Flag", "Flag"});
  loadScreenTextName = s.getString("LoadScreenText.Name");
  loadScreenTextSpecialName = s.getString("LoadScreenText.SpecialName");
  loadScreenTextBrief = s.getString("LoadScreenText.Brief");
  loadScreenTextColor = s.getString("LoadScreenText.Color");
  loadScreen = firstOf(s, {"File.LoadScreen", "LoadingScreen", "LoadScreen"});
  loadScreenPalette = firstOf(s, {"File.LoadScreenPAL", "LoadingScreenPalette", "LoadScreenPalette"});
  loadingTheme = s.getString("LoadingTheme");
  parachuteAnim = s.getString("Parachute.Anim", sideDef.parachuteAnim);
  multiplay = s.getBool("Multiplay");
  multiplayPassive = s.getBool("MultiplayPassive");
  // Defaults to multiplayPassive, so it has to be read after that field.
  canBeDriven = s.getBool("CanBeDriven", multiplayPassive);
  givesBounty = s.getBool("GivesBounty", true);
  listIndex = s.getNumber("ListIndex", 100);
  randomSelectionWeight = s.getNumber("RandomSelectionWeight", 1);
  veteranAircraft = s.getArray("VeteranAircraft");
  veteranInfantry = s.getArray("VeteranInfantry");
  veteranUnits = s.getArray("VeteranUnits");
  veteranBuildings = s.getArray("VeteranBuildings");
  sideId = sideDef.id;
  sideDefinition = sideDef;
  // A side without a legacy mapping becomes Civilian below. The flag tells that case apart from a
  // side that really maps to Civilian.
  legacySideFallback = !sideDef.legacySide.has_value();
  side = sideDef.legacySide.value_or(SideType::Civilian);
}

// Any one sign is enough: the legacy side, the presentation or the country name. A custom side
// with no legacy mapping still counts if its presentation is "YuriHUD".
bool CountryRules::isYuriCountry() const {
  const std::string p = nameKey(presentation), n = withoutSpaces(name);
  return side == SideType::Yuri || p == "yuri" || p == "yurihud" || n == "yuricountry" || n == "yuri";
}

void CountryRules::writeJson(JsonWriter& w) const {
  w.beginObject();
  w.member("name", name);
  w.member("id", id);
  w.member("order", order);
  w.member("networkIndex", networkIndex);
  w.member("uiName", uiName);
  w.member("tooltip", tooltip);
  w.member("sideName", sideName);
  w.member("presentation", presentation);
  w.member("flag", flag);
  w.member("loadScreenTextName", loadScreenTextName);
  w.member("loadScreenTextSpecialName", loadScreenTextSpecialName);
  w.member("loadScreenTextBrief", loadScreenTextBrief);
  w.member("loadScreenTextColor", loadScreenTextColor);
  w.member("loadScreen", loadScreen);
  w.member("loadScreenPalette", loadScreenPalette);
  w.member("loadingTheme", loadingTheme);
  w.member("parachuteAnim", parachuteAnim);
  w.member("multiplay", multiplay);
  w.member("multiplayPassive", multiplayPassive);
  w.member("canBeDriven", canBeDriven);
  w.member("givesBounty", givesBounty);
  w.member("listIndex", listIndex);
  w.member("randomSelectionWeight", randomSelectionWeight);
  w.member("veteranAircraft", veteranAircraft);
  w.member("veteranInfantry", veteranInfantry);
  w.member("veteranUnits", veteranUnits);
  w.member("veteranBuildings", veteranBuildings);
  w.member("sideId", sideId);
  // The side goes out as its number, so reordering SideType would change the JSON.
  w.member("side", static_cast<int>(side));
  w.member("legacySideFallback", legacySideFallback);
  w.member("isYuriCountry", isYuriCountry());
  w.endObject();
}

}  // namespace kestrum::data
