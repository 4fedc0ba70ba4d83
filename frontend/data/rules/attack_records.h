#pragma once
// The records of weapons, projectiles, warheads, superweapons and tiberiums,
// and the particle definitions read before the rules records.
//
// Today these hold what the registries need: the type's name, its section
// and its registry id (`index`, -1 when created on demand). Their keys come
// with the combat work; docs/rules.md lists what is left.
#include <string>
#include <vector>

#include "base/containers/ordered_map.h"
#include "data/ini/ini_file.h"
#include "data/rules/json_writer.h"

namespace kestrum::data {

struct NamedRecord {
  std::string name;
  const IniSection* ini = nullptr;
  int index = -1;
  void writeJson(JsonWriter& w) const;
};

struct WeaponRules : NamedRecord {};
struct ProjectileRules : NamedRecord {};
struct WarheadRules : NamedRecord {};
struct SuperWeaponRules : NamedRecord {
  std::string type;         // Type, as written
  std::string weaponType;   // WeaponType
  std::string nukePayload;  // Nuke.Payload
};
struct TiberiumRules : NamedRecord {
  double value = 0;
};

// [Particles] (plus every NextParticle they name) and [ParticleSystems]:
// names in reading order, keyed trimmed and lower-cased.
struct ParticleDefinitions {
  OrderedMap<std::string, std::string> particleTypes;    // key -> name as written
  OrderedMap<std::string, std::string> particleSystems;  // key -> name as written
  static ParticleDefinitions fromIni(const IniFile& rules);
};

}  // namespace kestrum::data
