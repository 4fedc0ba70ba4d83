#pragma once
// The files of the synthetic game that the content hash reads besides the
// rules, art and AI: the shroud sprite, the theater INI files and the rules
// overrides of the game modes. Small files of the generator's own making,
// left loose in the folder root. The shroud sprite and the theater INI files
// are also in local.mix and localmd.mix, as the retail game keeps them: a
// page imports only the game's archives, so without the archived copies a
// page could neither hash the content nor load a theater. The loose copies
// shadow the archived ones.
//   shroud.shp                       a 4x4 two-frame SHP (TS layout)
//   temperat.ini, snow.ini, urban.ini
//                                    the theater INI files of the base game
//                                    (temperate and snow from theater_assets.h)
//   temperatmd.ini ... lunarmd.ini   the expansion's six
//   mpbattle.ini, mpmw.ini, ...      a [MultiplayerDialogSettings] each
//   mpteammd.ini                     (expansion only)
#include <cstdint>
#include <string>
#include <vector>

#include "gamegen/writers/game_folder.h"

namespace kestrum::gamegen {

void addHashInputs(GameFolder& folder, const GameFolderOptions& options);

struct HashInputFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};
// The base game's hash inputs, or (expansion) those only the expansion has.
std::vector<HashInputFile> hashInputFiles(bool expansion);

// A tiny SHP (TS layout): header, one 24-byte header per frame, then each
// frame's pixels uncompressed.
std::vector<std::uint8_t> makeShroudShp();

}  // namespace kestrum::gamegen
