#pragma once
// The generated game's rules, art and AI files: every section the rules
// model requires and a small roster later work can play. Names and values
// are the project's own; only section and key names are the game's.
//
// Roster: sides Pact (allied), Union (soviet) and Civilian; countries
// Avalon, Borealis (Pact), Corvin, Dunmark (Union) and Neutral; a
// construction yard, power plant, refinery, barracks, war factory, wall and
// defence per side; the MCV (BaseUnit), a harvester, two infantry, two
// vehicles, an aircraft; ore, overlays (ore, a wall, a crate, bridges),
// trees, smudges, armors, warheads, weapons, projectiles and powerups.
#include <string>

namespace kestrum::gamegen {

std::string generatedRulesIni(bool expansion);
std::string generatedArtIni();
std::string generatedAiIni();

// A rules file of about `types` object types for benchmarks: the roster's
// global sections and `types` generated buildings, infantry and vehicles
// with about 16 keys each.
std::string largeRulesIni(int types);

}  // namespace kestrum::gamegen
