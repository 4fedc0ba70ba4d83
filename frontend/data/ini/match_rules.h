#pragma once
// The rules of one match: a copy of the content's rules with, merged
// bounty-aware in this order, the game mode's rules override, each active
// option mixin and finally the map file itself, whose sections override the
// rules. The art of a match is the content's art merged with the map's art
// overrides (the map reader picks those out).
#include <span>
#include <string>
#include <string_view>

#include "data/ini/ini_file.h"

namespace kestrum::data {

IniFile buildMatchRules(const IniFile& rules, const IniFile* modeRules, std::span<const IniFile* const> mixins,
                        const IniFile* map);

// The rules file of an option mixin ("NoDogEngiKills" -> "nodogengikills.ini").
std::string mixinRulesFileName(std::string_view mixin);

}  // namespace kestrum::data
