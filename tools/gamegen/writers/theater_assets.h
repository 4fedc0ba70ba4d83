#pragma once
// The synthetic theaters of the generated game: temperate for both engines
// (tile sets, TMP tiles of our own drawing, palettes) and the snow theater's
// INI and palettes, placed the way the retail game splits a theater over its
// archives:
//   ra2.mix   > isotemp.mix   the temperate TMP tiles (*.tem)
//             > temperat.mix  isotem.pal, temperat.pal, libtem.pal
//             > tem.mix       the temperate art (a placeholder readme)
//             > isosnow.mix, snow.mix, sno.mix: the same for snow (one tile,
//               clear01.sno; isosno.pal, snow.pal, libsno.pal, unitsno.pal
//               and the custom palette snopalette.pal)
//   ra2md.mix > isotemmd.mix, isosnomd.mix, snowmd.mix (placeholders)
// The theater INI files (temperat.ini, temperatmd.ini, snow.ini, snowmd.ini)
// lie loose in the folder with the other files the content hash reads
// (hash_inputs.h): the hash covers them before any theater is mounted.
// unittem.pal and anim.pal come from cache.mix (and cachemd.mix), as in the
// retail game. Variants use the fills of the set's next tiles, so each file
// of an entry can be told apart.
//
// Tile-number plan of the temperate theater (identical for both engines, so
// generated maps draw on the same numbers with either). Every template cell
// is a 60 x 30 diamond; "First" is the global tile number of the set's first
// tile, a set's tile k (0-based) is First + k.
//
//   Set SetName             FileName Tiles First  Template, [General] key
//   0   Clear               clear     1     0     1x1 clear; variants clear01a, clear01b
//   1   Rough LAT           rough     1     1     1x1 Rough; variant a     RoughTile=1
//   2   Clear To Rough LAT  crough   16     2-17  1x1; mask m -> tile 2+m  ClearToRoughLat=2
//   3   Rough Ground        rgrnd     4    18-21  1x1 Rough; 20, 21 extra data (rocks), 21 also Z data
//   4   Ramps               ramp      4    22-25  1x1; ramp types 1,2,3,4 in order  RampBase=4
//   5   Ramp Smoothing      rampsm   12    26-37  1x1; 26 + 3 x (ramp-1) + k     RampSmooth=5
//   6   Cliffs              cliff     4    38-41  2x2 Cliff; top row height 4, bottom row 0,
//                                                 Z and extra data; cell (1,1) of tile 41 empty
//                                                 CliffSet=6
//   7   Water               water     2    42-43  1x1 Water; tile 42 has variants a, b, c
//   8   Shore               shore     4    44-47  2x2: top row Shore, bottom row Water
//                                                 ShorePieces=8
//   9   Bridges             bridge    3    48-50  1x3 low bridge (Pavement) over water; no
//                                                 variants (bridge01a exists and is never read)
//                                                 WaterBridge=9
//   10  High Bridges        hbridge   6    51-56  1x1 height 4 Pavement; BridgeSet=10 with
//                                                 BridgeTopLeft1=1 BridgeBottomRight1=2
//                                                 BridgeTopRight1=3 BridgeBottomLeft1=4
//                                                 BridgeMiddle1=5 BridgeMiddle2=6
//   11  Waterfalls          wfall     1    57     1x2 Water; animation Tile01Anim=WTRFALL
//   maxTileNum 58
//
// Every other set key of [General] is written as -1 (no such set), never left
// to its default of 0, which would make the clear set a LAT or bridge set.
#include <cstdint>
#include <string>
#include <vector>

#include "gamegen/writers/mix_writer.h"

namespace kestrum::gamegen {

// First tile numbers of the temperate sets (the plan above).
inline constexpr int kTemClearTile = 0;
inline constexpr int kTemRoughLatTile = 1;
inline constexpr int kTemClearToRoughTile = 2;
inline constexpr int kTemRoughGroundTile = 18;
inline constexpr int kTemRampTile = 22;
inline constexpr int kTemRampSmoothTile = 26;
inline constexpr int kTemCliffTile = 38;
inline constexpr int kTemWaterTile = 42;
inline constexpr int kTemShoreTile = 44;
inline constexpr int kTemLowBridgeTile = 48;
inline constexpr int kTemHighBridgeTile = 51;
inline constexpr int kTemWaterfallTile = 57;
inline constexpr int kTemMaxTileNum = 58;

// The theater INI text (temperat.ini, or temperatmd.ini with `expansion`).
std::string temperateIni(bool expansion);
std::string snowIni(bool expansion);

// Archive contents, by archive name.
std::vector<MixWriterEntry> isotempEntries();   // isotemp.mix
std::vector<MixWriterEntry> temperatEntries();  // temperat.mix
std::vector<MixWriterEntry> temEntries();       // tem.mix
std::vector<MixWriterEntry> isotemmdEntries();  // isotemmd.mix
std::vector<MixWriterEntry> isosnowEntries();   // isosnow.mix
std::vector<MixWriterEntry> snowEntries();      // snow.mix
std::vector<MixWriterEntry> snoEntries();       // sno.mix
std::vector<MixWriterEntry> isosnomdEntries();  // isosnomd.mix
std::vector<MixWriterEntry> snowmdEntries();    // snowmd.mix

// Every name the lists above hold.
std::vector<std::string> theaterEntryNames();

}  // namespace kestrum::gamegen
