#pragma once
// The game's own texts, merged into the string table once the game files are
// mounted: the retail CSF files of the engine in play, then the content
// profile's string files, then a few built-in texts for keys that are still
// missing. Each layer sits above the engine's locale texts, so a key the game
// defines shows the game's text.
//
//   Red Alert 2:     ra2.csf, general.csf                       -> retail-base
//   Yuri's Revenge:  the same, then ra2md.csf, generalmd.csf,
//                    stringtable00.csf, stringtable01.csf        -> retail-expansion
//   any profile:     its stringFileCandidates                    -> profile
//
// A file that is absent is skipped quietly; one that does not parse is logged
// and skipped.
#include <cstddef>

#include "data/strings/strings.h"
#include "data/vfs/content_profile.h"

namespace kestrum::data {
class VirtualFileSystem;
}

namespace kestrum::data::strings {

struct GameStringsReport {
  std::size_t filesMerged = 0;
  std::size_t retailFilesMerged = 0;
};

GameStringsReport mergeGameStrings(Strings& strings, const VirtualFileSystem& vfs, EngineType engine,
                                   const ContentProfile& profile);

// "GUI:Options", "GUI:Optionss", "TXT_READY", "TXT_HOLD", "TXT_PRIMARY", each
// only where no layer has a text for it.
void addBuiltinFallbacks(Strings& strings);

}  // namespace kestrum::data::strings
