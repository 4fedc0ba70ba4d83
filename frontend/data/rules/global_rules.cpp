/*
 * Reads the game-wide rule sections into typed records and writes some of them back as JSON. The
 * read functions let key tables fill the plain fields through readKeys(), then handle by hand what
 * a table cannot express: lists that need checking, fallbacks between keys and sections, and names
 * built from prefixes. GeneralRules::read() gathers most of the sub-records, while
 * readGenericPrerequisites() and resolveParadropPlane() add to its result afterwards. The
 * remaining methods answer questions from the stored values, such as the squad for a side or the
 * speed on a kind of land.
 */
#include "data/rules/global_rules.h"

#include <cmath>
#include <stdexcept>

#include "base/game_path.h"
#include "base/js_number.h"
#include "base/log.h"
#include "base/text/ascii_case.h"
#include "data/rules/registries.h"
#include "data/rules/rules_error.h"

namespace kestrum::data {

KESTRUM_DEFINE_KEY_TABLE(GeneralRules, KESTRUM_GENERAL_KEYS)
KESTRUM_DEFINE_KEY_TABLE(CrewRules, KESTRUM_CREW_KEYS)
KESTRUM_DEFINE_KEY_TABLE(HoverRules, KESTRUM_HOVER_KEYS)
KESTRUM_DEFINE_KEY_TABLE(LightningStormRules, KESTRUM_LIGHTNING_STORM_KEYS)
KESTRUM_DEFINE_KEY_TABLE(PrismRules, KESTRUM_PRISM_KEYS)
KESTRUM_DEFINE_KEY_TABLE(RadarRules, KESTRUM_RADAR_KEYS)
KESTRUM_DEFINE_KEY_TABLE(RepairRules, KESTRUM_REPAIR_KEYS)
KESTRUM_DEFINE_KEY_TABLE(ThreatRules, KESTRUM_THREAT_KEYS)
KESTRUM_DEFINE_KEY_TABLE(VeteranRules, KESTRUM_VETERAN_KEYS)
KESTRUM_DEFINE_KEY_TABLE(AudioVisualRules, KESTRUM_AUDIO_VISUAL_KEYS)
KESTRUM_DEFINE_KEY_TABLE(CombatDamageRules, KESTRUM_COMBAT_DAMAGE_KEYS)
KESTRUM_DEFINE_KEY_TABLE(RadiationRules, KESTRUM_RADIATION_KEYS)
KESTRUM_DEFINE_KEY_TABLE(AiRules, KESTRUM_AI_KEYS)
KESTRUM_DEFINE_KEY_TABLE(CrateRules, KESTRUM_CRATE_KEYS)
KESTRUM_DEFINE_KEY_TABLE(ElevationModel, KESTRUM_ELEVATION_KEYS)

namespace {

// Trims and upper-cases the items and drops blank ones, so " gapowr , " split at the comma leaves
// just GAPOWR.
std::vector<std::string> upperItems(const std::vector<std::string>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) {
    const auto first = item.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    out.push_back(asciiUpper(item.substr(first, item.find_last_not_of(" \t") - first + 1)));
  }
  return out;
}

// Ties an ini key to its generic name and to the field that receives its list; the pointer to
// member lets one loop fill all of them.
struct Category {
  std::string_view key;
  std::string_view generic;
  std::vector<std::string> GeneralRules::*field;
};

constexpr Category kCategories[] = {
    {"PrerequisitePower", "POWER", &GeneralRules::prerequisitePower},
    {"PrerequisiteFactory", "FACTORY", &GeneralRules::prerequisiteFactory},
    {"PrerequisiteBarracks", "BARRACKS", &GeneralRules::prerequisiteBarracks},
    {"PrerequisiteRadar", "RADAR", &GeneralRules::prerequisiteRadar},
    {"PrerequisiteTech", "TECH", &GeneralRules::prerequisiteTech},
    {"PrerequisiteProc", "PROC", &GeneralRules::prerequisiteProc},
};

// The prefix picks the squad: "Ally" reads AllyParaDropInf and AllyParaDropNum, whose items pair
// up by position.
ParadropSquad readSquad(const IniSection& general, std::string_view prefix) {
  const std::string p(prefix);
  ParadropSquad squad{general.getArray(p + "ParaDropInf"), general.getNumberArray(p + "ParaDropNum")};
  // A squad whose lists disagree cannot be dropped; the rest of the rules stay usable.
  if (squad.infantry.size() != squad.counts.size()) {
    logWarning(p + "ParaDropInf/Num size mismatch (" + std::to_string(squad.infantry.size()) + ", " +
               std::to_string(squad.counts.size()) + ")");
    return {};
  }
  ParadropSquad kept;
  for (std::size_t i = 0; i < squad.counts.size(); ++i) {
    // Written as a negation so that NaN is dropped along with zero and negative counts. E1,E2 with
    // counts 6,0 keeps only E1 with 6.
    if (!(squad.counts[i] > 0)) continue;
    kept.infantry.push_back(squad.infantry[i]);
    kept.counts.push_back(squad.counts[i]);
  }
  return kept;
}

void writeSquad(JsonWriter& w, std::string_view name, const ParadropSquad& squad) {
  w.key(name);
  w.beginObject();
  w.member("infantry", squad.infantry);
  w.member("counts", squad.counts);
  w.endObject();
}

}  // namespace

// --- [General] -------------------------------------------------------------------

GeneralRules GeneralRules::read(const IniSection& general, const IniSection* specialWeapons) {
  GeneralRules r;
  const KeyContext c{general};
  r.readKeys(c);
  // Every category in the table is mandatory, and a missing key aborts the read. The list is
  // stored twice, in its own field and under its generic name.
  for (const auto& category : kCategories) {
    if (!general.has(category.key))
      throw RulesError("Missing prerequisite category " + std::string(category.key) + " in [General] section");
    r.*category.field = upperItems(general.getArray(category.key));
    r.genericPrerequisites.set(std::string(category.generic), r.*category.field);
  }
  // Prerequisite<Name>Alternate
  for (const auto& e : general.entries()) {
    const std::string key = asciiLower(e.key);
    constexpr std::string_view head = "prerequisite", tail = "alternate";
    // The length test demands a name between head and tail and keeps the subtraction below from
    // wrapping. PrerequisitePowerAlternate has 26 characters, so 26 - 12 - 9 = 5 are left, giving
    // POWER.
    if (key.size() <= head.size() + tail.size() || !key.starts_with(head) || !key.ends_with(tail)) continue;
    const std::string name = asciiUpper(e.key.substr(head.size(), e.key.size() - head.size() - tail.size()));
    r.genericPrerequisiteAlternates.set(name, upperItems(general.getArray(e.key)));
  }
  r.crew.readKeys(c);
  r.hover.readKeys(c);
  r.lightningStorm.readKeys(c);
  r.paradrop.ally = readSquad(general, "Ally");
  r.paradrop.amer = readSquad(general, "Amer");
  r.paradrop.sov = readSquad(general, "Sov");
  r.paradrop.yuri = readSquad(general, "Yuri");
  r.paradrop.paradropRadius = general.getNumber("ParadropRadius");
  r.paradrop.paradropPlane = general.getString("ParadropPlane");
  r.prism.readKeys(c);
  r.radar.readKeys(c);
  r.repair.readKeys(c);
  r.threat.readKeys(c);
  r.v3Rocket = MissileRules::read(general, "V3Rocket");
  r.dMisl = MissileRules::read(general, "DMisl");
  r.veteran.readKeys(c);
  // The section is optional; without it hsBuilding keeps its default.
  if (specialWeapons) r.hsBuilding = specialWeapons->getArray("HSBuilding");
  return r;
}

// Writes only to genericPrerequisites: an entry named Power here does not touch the
// prerequisitePower field that read() filled.
void GeneralRules::readGenericPrerequisites(const IniSection& section) {
  for (const auto& e : section.entries())
    genericPrerequisites.set(asciiUpper(e.key), upperItems(section.getArray(e.key)));
}

// Call it after read() and once the aircraft registry is filled. A plane named in the rules is
// kept; otherwise the first aircraft in registry order whose Primary is ParaDropWeapon is taken.
// If none matches, the name stays empty.
void GeneralRules::resolveParadropPlane(const IniFile& rules, const TypeRegistry& aircraftTypes) {
  if (!paradrop.paradropPlane.empty()) return;
  for (const auto& name : aircraftTypes.names()) {
    const IniSection* s = rules.getSection(name);
    if (!s) continue;
    std::string primary = s->getString("Primary");
    const auto first = primary.find_first_not_of(" \t");
    primary = first == std::string::npos ? "" : primary.substr(first, primary.find_last_not_of(" \t") - first + 1);
    if (asciiLower(primary) == "paradropweapon") {
      paradrop.paradropPlane = name;
      return;
    }
  }
}

// Generic names are stored in upper case, so the query is upper-cased to match.
bool GeneralRules::isGenericPrerequisite(std::string_view name) const {
  return genericPrerequisites.contains(asciiUpper(name));
}

// Matches the type names exactly, case included, and returns a reference into this object. If both
// missiles carry the same type, the V3 rocket wins.
const MissileRules& GeneralRules::getMissileRules(std::string_view type) const {
  if (v3Rocket.type == type) return v3Rocket;
  if (dMisl.type == type) return dMisl;
  throw RulesError("Unsupported missile type \"" + std::string(type) + "\"");
}

// Yuri falls back to the Soviet squad when its own is empty. A side with no legacy mapping matches
// no branch and gets null, as does one whose chosen squad is empty, so callers must handle null.
const ParadropSquad* ParadropRules::squadFor(const SideDefinition& side) const {
  const ParadropSquad* squad = nullptr;
  if (side.legacySide == SideType::GDI) squad = &ally;
  else if (side.legacySide == SideType::Nod) squad = &sov;
  else if (side.legacySide == SideType::Yuri) squad = yuri.infantry.empty() ? &sov : &yuri;
  if (squad && !squad->infantry.empty()) return squad;
  // warnedSides remembers the names already reported, so repeated queries for one side log a
  // single warning.
  if (!warnedSides.contains(side.name)) {
    warnedSides.set(side.name, true);
    logWarning("[Ares] No paradrop squad definition for side \"" + side.name + "\"");
  }
  return nullptr;
}

// The table keys go straight into the outer object, while the maps and sub-records are nested
// under names of their own.
void GeneralRules::writeAll(JsonWriter& w) const {
  w.beginObject();
  writeKeys(w);
  w.key("genericPrerequisites");
  w.beginObject();
  for (const auto& [name, list] : genericPrerequisites) w.member(name, list);
  w.endObject();
  w.key("genericPrerequisiteAlternates");
  w.beginObject();
  for (const auto& [name, list] : genericPrerequisiteAlternates) w.member(name, list);
  w.endObject();
  w.key("crew");
  crew.writeJson(w);
  w.key("hover");
  hover.writeJson(w);
  w.key("lightningStorm");
  lightningStorm.writeJson(w);
  w.key("paradrop");
  w.beginObject();
  writeSquad(w, "ally", paradrop.ally);
  writeSquad(w, "amer", paradrop.amer);
  writeSquad(w, "sov", paradrop.sov);
  writeSquad(w, "yuri", paradrop.yuri);
  w.member("paradropRadius", paradrop.paradropRadius);
  w.member("paradropPlane", paradrop.paradropPlane);
  w.endObject();
  w.key("prism");
  prism.writeJson(w);
  w.key("radar");
  radar.writeJson(w);
  w.key("repair");
  repair.writeJson(w);
  w.key("threat");
  threat.writeJson(w);
  w.key("v3Rocket");
  v3Rocket.writeJson(w);
  w.key("dMisl");
  dMisl.writeJson(w);
  w.key("veteran");
  veteran.writeJson(w);
  w.member("hsBuilding", hsBuilding);
  w.endObject();
}

// --- sub-records -------------------------------------------------------------------

namespace {
// The negative test comes before the cast, which would otherwise turn -1 into a huge index. With
// three values, types 0 to 2 are accepted and 3 throws.
double eventValue(const std::vector<double>& list, int type, std::string_view what) {
  if (type < 0 || static_cast<std::size_t>(type) >= list.size())
    throw RulesError("No event " + std::string(what) + " is defined for type " + std::to_string(type));
  return list[static_cast<std::size_t>(type)];
}
}  // namespace

double RadarRules::getEventSuppressionDistance(int type) const {
  return eventValue(radarEventSuppressionDistances, type, "suppression distance");
}
double RadarRules::getEventVisibilityDuration(int type) const {
  return eventValue(radarEventVisibilityDurations, type, "visibility duration");
}
double RadarRules::getEventDuration(int type) const { return eventValue(radarEventDurations, type, "duration"); }

// The missile keys all sit in the general section and differ only by prefix: "DMisl" and "Damage"
// make DMislDamage.
MissileRules MissileRules::read(const IniSection& general, std::string_view prefix) {
  const std::string p(prefix);
  MissileRules m;
  m.prefix = p;
  m.pauseFrames = general.getNumber(p + "PauseFrames");
  m.tiltFrames = general.getNumber(p + "TiltFrames");
  m.pitchInitial = general.getNumber(p + "PitchInitial");
  m.pitchFinal = general.getNumber(p + "PitchFinal");
  m.turnRate = general.getNumber(p + "TurnRate");
  m.acceleration = general.getNumber(p + "Acceleration");
  m.altitude = general.getNumber(p + "Altitude");
  m.damage = general.getNumber(p + "Damage");
  m.eliteDamage = general.getNumber(p + "EliteDamage");
  m.bodyLength = general.getNumber(p + "BodyLength");
  m.lazyCurve = general.getBool(p + "LazyCurve");
  m.type = general.getString(p + "Type");
  return m;
}

// `prefix` is left out, although read() stores it.
void MissileRules::writeJson(JsonWriter& w) const {
  w.beginObject();
  w.member("pauseFrames", pauseFrames);
  w.member("tiltFrames", tiltFrames);
  w.member("pitchInitial", pitchInitial);
  w.member("pitchFinal", pitchFinal);
  w.member("turnRate", turnRate);
  w.member("acceleration", acceleration);
  w.member("altitude", altitude);
  w.member("damage", damage);
  w.member("eliteDamage", eliteDamage);
  w.member("bodyLength", bodyLength);
  w.member("lazyCurve", lazyCurve);
  w.member("type", type);
  w.endObject();
}

// --- [AudioVisual] -------------------------------------------------------------------

AudioVisualRules AudioVisualRules::read(const IniSection& audioVisual, const IniSection* general) {
  AudioVisualRules r;
  r.readKeys(KeyContext{audioVisual, ObjectType::None, general});
  // Scales whatever readKeys() left in the field, default included: 0.5 becomes 30.
  r.idleActionFrequency *= 60;
  // Replaces a list only when it is empty, so a short list from the ini is kept as it is and not
  // topped up.
  auto orDefault = [](std::vector<std::string>& list, std::vector<std::string> fallback) {
    if (list.empty()) list = std::move(fallback);
  };
  orDefault(r.bridgeExplosions, {"TWLT026", "TWLT036", "TWLT050", "TWLT070"});
  // Builds twenty names, ten large and then ten small. The tenth of each size is spelled without
  // the I (DBRS10LG), so it cannot come from the loop.
  std::vector<std::string> debris;
  for (int i = 1; i <= 9; ++i) debris.push_back("DBRIS" + std::to_string(i) + "LG");
  debris.push_back("DBRS10LG");
  for (int i = 1; i <= 9; ++i) debris.push_back("DBRIS" + std::to_string(i) + "SM");
  debris.push_back("DBRS10SM");
  orDefault(r.metallicDebris, std::move(debris));
  orDefault(r.deadBodies, {"DEATH_A", "DEATH_B", "DEATH_C", "DEATH_D", "DEATH_E", "DEATH_F"});
  orDefault(r.weatherConClouds, {"WCCLOUD1", "WCCLOUD2", "WCCLOUD3"});
  orDefault(r.weatherConBolts, {"WCLBOLT1", "WCLBOLT2", "WCLBOLT3"});

  // The section itself comes first, then the general one, then the built-in names. Each step tests
  // for empty text, so a key that is present but blank also falls through.
  std::string fire = audioVisual.getString("DamageFireTypes");
  if (fire.empty() && general) fire = general->getString("DamageFireTypes");
  if (fire.empty()) fire = "FIRE01,FIRE02,FIRE03";
  std::string item;
  // The added comma flushes the last item. A full stop separates too: "FIRE01.FIRE02, ,FIRE03"
  // gives three names, the blank one dropped. Text made only of separators leaves the list empty,
  // as the default was applied before splitting.
  for (const char ch : fire + ",") {
    if (ch == ',' || ch == '.') {
      const auto first = item.find_first_not_of(" \t");
      if (first != std::string::npos)
        r.damageFireTypes.push_back(item.substr(first, item.find_last_not_of(" \t") - first + 1));
      item.clear();
    } else {
      item += ch;
    }
  }
  return r;
}

// damageFireTypes is split by hand in read(), so it is written separately from the table keys.
void AudioVisualRules::writeAll(JsonWriter& w) const {
  w.beginObject();
  writeKeys(w);
  w.member("damageFireTypes", damageFireTypes);
  w.endObject();
}

CombatDamageRules CombatDamageRules::read(const IniSection& section) {
  CombatDamageRules r;
  r.readKeys(KeyContext{section});
  // Runs after readKeys() so that c4Warhead already has its final value. The test is for the key,
  // so a FirestormWarhead that is present but empty does not fall back.
  if (!section.has("FirestormWarhead")) r.firestormWarhead = r.c4Warhead;
  return r;
}

// Only whole steps of height count, and the cap limits steps, not the bonus. With increment 2, cap
// 4 and bonus 0.5 per step, heights 10 and 3 give floor(3.5) = 3 steps and 1.5. A target at equal
// or greater height gives 0.
double ElevationModel::getBonus(double attackerHeight, double targetHeight) const {
  if (attackerHeight <= targetHeight) return 0;
  return std::min(elevationBonusCap, std::floor((attackerHeight - targetHeight) / elevationIncrement)) *
         elevationIncrementBonus;
}

// --- [Powerups] ------------------------------------------------------------------------

std::vector<Powerup> readPowerups(const IniSection& section) {
  std::vector<Powerup> out;
  for (const auto& e : section.entries()) {
    const auto type = powerupFromName(e.key);
    if (!type) {
      logWarning("Unknown powerup \"" + e.key + "\". Skipping.");
      continue;
    }
    // These names are recognised but produce no powerup, and unlike unknown names they are skipped
    // without a warning.
    if (*type == PowerupType::IonStorm || *type == PowerupType::Gas || *type == PowerupType::Pod ||
        *type == PowerupType::Squad)
      continue;
    const auto items = section.getArray(e.key);
    Powerup p;
    p.type = *type;
    p.probability = items.size() > 0 ? stringToNumber(items[0]) : 0;
    // Text that is not a number would otherwise leave NaN in the probability.
    if (!std::isfinite(p.probability)) p.probability = 0;
    p.animation = items.size() > 1 && !equalsIgnoreCase(items[1], "<none>") ? items[1] : "";
    // Only a lower-case "yes" counts; "Yes" or "true" means no.
    p.waterAllowed = items.size() > 2 && items[2] == "yes";
    p.data = items.size() > 3 ? items[3] : "";
    out.push_back(std::move(p));
  }
  return out;
}

// --- [Colors] ----------------------------------------------------------------------------

RgbColor hsvToRgb(double h, double s, double v) {
  // The inputs run from 0 to 255. The remainder brings a hue of 255, a full 360 degrees, back to
  // 0, so it gives the same red as 0 and not a seventh sector.
  const double hue = std::fmod(h / 255 * 360, 360);
  const double sat = s / 255, val = v / 255;
  // The hue circle has six sectors of 60 degrees, and f is the position within one. In each sector
  // one channel holds val, one holds p, and the third moves between them through q or t.
  const double sector = std::floor(hue / 60);
  const double f = hue / 60 - sector;
  const double p = val * (1 - sat), q = val * (1 - sat * f), t = val * (1 - sat * (1 - f));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(sector)) {
    case 0:
      r = val, g = t, b = p;
      break;
    case 1:
      r = q, g = val, b = p;
      break;
    case 2:
      r = p, g = val, b = t;
      break;
    case 3:
      r = p, g = q, b = val;
      break;
    case 4:
      r = t, g = p, b = val;
      break;
    // Sector 5, and also negative hues, since fmod keeps the sign.
    default:
      r = val, g = p, b = q;
      break;
  }
  // Channels are cut down, not rounded: 0.5 * 255 = 127.5 becomes 127.
  return {static_cast<int>(std::floor(r * 255)), static_cast<int>(std::floor(g * 255)),
          static_cast<int>(std::floor(b * 255))};
}

std::vector<NamedColor> readColors(const IniSection& section) {
  std::vector<NamedColor> out;
  for (const auto& e : section.entries()) {
    const auto hsv = section.getNumberArray(e.key);
    // Short entries are skipped one by one, so a bad colour does not cost the others. Numbers
    // after the third are ignored.
    if (hsv.size() < 3) {
      logWarning("[Colors] Colour \"" + e.key + "\" needs three numbers (H,S,V). Skipping.");
      continue;
    }
    out.push_back({e.key, hsvToRgb(hsv[0], hsv[1], hsv[2])});
  }
  return out;
}

// --- land rules ----------------------------------------------------------------------------

LandRules LandRules::read(LandType type, const IniSection& section) {
  LandRules r;
  r.landType = type;
  r.buildable = section.getBool("Buildable", false);
  // Only speeds named in the section are stored. The others stay unset, which getSpeedModifier()
  // reads as 1.
  for (const auto& member : kSpeedTypeMembers)
    if (section.has(member.name))
      r.speedModifiers[static_cast<std::size_t>(member.value)] = section.getNumber(member.name, 1);
  return r;
}

double LandRules::getSpeedModifier(SpeedType speedType) const {
  auto modifier = [&](SpeedType t) { return speedModifiers[static_cast<std::size_t>(t)].value_or(1); };
  // Land that stops tracked movement stops foot movement too, whatever its own Foot value says.
  if (speedType == SpeedType::Foot && modifier(SpeedType::Track) == 0) return 0;
  const double m = modifier(speedType);
  // Only Track and Wheel keep partial speeds; for other types a positive modifier just means
  // passable. At 0.5, Track returns 0.5 but Foot returns 1, while a Foot value of 0 stays 0.
  if (speedType != SpeedType::Track && speedType != SpeedType::Wheel && m > 0) return 1;
  return m;
}

}  // namespace kestrum::data
