/*
 * Layers the overrides onto a clone, so the content's rules stay unchanged for the next match; a
 * later layer is merged over the earlier ones, and null layers are skipped.
 */
#include "data/ini/match_rules.h"

namespace kestrum::data {

IniFile buildMatchRules(const IniFile& rules, const IniFile* modeRules, std::span<const IniFile* const> mixins,
                        const IniFile* map) {
  IniFile out = rules.clone();
  if (modeRules) mergeBountyAware(out, *modeRules);
  for (const IniFile* mixin : mixins)
    if (mixin) mergeBountyAware(out, *mixin);
  if (map) mergeBountyAware(out, *map);
  return out;
}

std::string mixinRulesFileName(std::string_view mixin) { return asciiLower(mixin) + ".ini"; }

}  // namespace kestrum::data
