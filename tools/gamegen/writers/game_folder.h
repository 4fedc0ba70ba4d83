#pragma once
// The synthetic game folder: a small complete installation of the project's
// own making, laid out as the retail game lays out its files, so that the
// whole mount order can run without the real game.
//
// Each archive (and each loose file) is made by a function of its own in
// game_folder.cpp; content writers of other formats add their files there.
// The folder holds:
//   language.mix, langmd.mix        plain layout with a digest
//   ra2.mix, ra2md.mix              enciphered headers, each holding the nested
//                                   retail archives (local, cache, conquer, ...)
//   multi.mix, multimd.mix          old layout
//   audio.mix, audiomd.mix          (nested) holding audio.bag/.idx and audio01.bag/.idx
//   expandmd01.mix                  a loose patch
//   theme.mix                       three short WAV tracks (tones) for the music import
//   Taunts/*.wav, ares.idx/.bag     taunt sounds and loose audio banks
//   language.mix also holds a Bink-named placeholder of the menu video
//   pictures                        palettes, sprites and PCX images inside
//                                   ra2.mix's local, conquer and cache archives
//                                   (image_assets.h)
//   a few loose files               INI overrides as a modder leaves them
// Everything is deterministic: the same options give the same bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace kestrum::gamegen {

struct GeneratedFile {
  std::string path;  // relative, "/"-separated
  std::vector<std::uint8_t> bytes;
};

struct GameFolder {
  std::vector<GeneratedFile> files;

  void add(std::string path, std::vector<std::uint8_t> bytes);
  void add(std::string path, std::string_view text);
  const GeneratedFile* find(std::string_view path) const;
  void remove(std::string_view path);
};

struct GameFolderOptions {
  bool expansion = true;  // the Yuri's Revenge archives (langmd, ra2md, multimd, expandmd01)
  // The shroud sprite and the theater INI files also inside local.mix and
  // localmd.mix (hash_inputs.h), besides their loose copies.
  bool archivedHashInputs = true;
  // A 200 x 200 map "kbench.map" for drawing benchmarks, in its own archive
  // expandmd02.mix (needs the expansion).
  bool benchMap = false;
};

inline constexpr const char* kBenchMapName = "kbench.map";

GameFolder generateGameFolder(const GameFolderOptions& options = {});

// Names the engine cannot learn from a MIX (which holds only hashes), for
// inspectors: every file name the generator puts into an archive.
std::vector<std::string> generatedArchiveMemberNames();

std::vector<std::uint8_t> textBytes(std::string_view text);

}  // namespace kestrum::gamegen
