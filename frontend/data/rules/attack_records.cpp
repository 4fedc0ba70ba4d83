/*
 * Collects the particle and particle system names from the rules ini, keyed so that repeats
 * differing only in case or outer blanks collapse into the first one seen. Particles named only
 * through NextParticle are followed as well.
 */
#include "data/rules/attack_records.h"

#include "base/game_path.h"
#include "data/rules/loose_values.h"

namespace kestrum::data {
namespace {

std::string trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

std::vector<std::string> listedNames(const IniSection* section) {
  std::vector<std::string> out;
  if (!section) return out;
  for (const auto& e : section->entries()) {
    if (const auto* text = std::get_if<std::string>(&e.value)) {
      // Blank values are skipped, so gaps in a list add no names.
      if (!trimmed(*text).empty()) out.push_back(trimmed(*text));
    }
  }
  return out;
}

}  // namespace

void NamedRecord::writeJson(JsonWriter& w) const {
  w.beginObject();
  w.member("name", name);
  w.member("index", index);
  w.endObject();
}

ParticleDefinitions ParticleDefinitions::fromIni(const IniFile& rules) {
  ParticleDefinitions d;
  std::vector<std::string> queue = listedNames(rules.getSection("Particles"));
  // The queue grows while it is walked, so the loop uses an index instead of iterators that
  // push_back could invalidate. Skipping known keys ends cycles: with A naming B and B naming A,
  // the second A is dropped.
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const std::string key = nameKey(queue[i]);
    if (d.particleTypes.contains(key)) continue;
    d.particleTypes.set(key, queue[i]);
    if (const IniSection* s = rules.getSection(queue[i])) {
      const std::string next = loose::text(*s, "NextParticle", "");
      if (!next.empty() && !equalsIgnoreCase(next, "none")) queue.push_back(next);
    }
  }
  for (const auto& name : listedNames(rules.getSection("ParticleSystems"))) {
    const std::string key = nameKey(name);
    if (!d.particleSystems.contains(key)) d.particleSystems.set(key, name);
  }
  return d;
}

}  // namespace kestrum::data
