/*
 * Gathers the candidate names from a fixed list, numbered and stem patterns, and three lists kept
 * by the engine and the game generator. They end up in one vector that is built on the first call
 * and shared by later callers. Names are appended without looking for duplicates: "keyboard.ini"
 * comes from both the fixed list and the stem loop, so users of the list must tolerate repeats.
 */
#include "known_names.h"

#include "data/content/mounted_content.h"
#include "data/vfs/content_profile.h"
#include "data/vfs/virtual_file_system.h"
#include "gamegen/writers/game_folder.h"

namespace kestrum::tools {

const std::vector<std::string>& knownFileNames() {
  // The initializer runs once, even with several threads calling, and the returned reference stays
  // good for the rest of the program.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out = {
        "language.mix", "langmd.mix",    "ra2.mix",       "ra2md.mix",   "cache.mix",    "cachemd.mix", "load.mix",
        "loadmd.mix",   "local.mix",     "localmd.mix",   "neutral.mix", "ntrlmd.mix",   "audio.mix",   "audiomd.mix",
        "conquer.mix",  "conqmd.mix",    "genermd.mix",   "generic.mix", "isogenmd.mix", "isogen.mix",  "cameomd.mix",
        "cameo.mix",    "cameotk.mix",   "multimd.mix",   "multi.mix",   "theme.mix",    "thememd.mix", "sidec01.mix",
        "sidec02.mix",  "sidec01md.mix", "sidec02md.mix", "audio.bag",   "audio.idx",    "ares.bag",    "ares.idx",
        "keyboard.ini", "radary.pal",    "radary.shp"};
    // Two-digit padding gives audio01.bag to audio99.bag; each name is 11 characters plus the
    // terminator, which fits the 16-byte buffers.
    for (int n = 1; n <= 99; ++n) {
      char bag[16], idx[16];
      std::snprintf(bag, sizeof bag, "audio%02d.bag", n);
      std::snprintf(idx, sizeof idx, "audio%02d.idx", n);
      out.emplace_back(bag);
      out.emplace_back(idx);
    }
    for (const char* stem : {"rules", "art", "ai", "sound", "eva", "theme", "ui", "battle", "mission", "mapsel01",
                             "mpmodes", "keyboard", "rulesmo", "artmo", "aimo"}) {
      out.push_back(std::string(stem) + ".ini");
      // Plain and Yuri's Revenge spellings both go in, because a bare hash does not tell which
      // engine's name it was made from.
      out.push_back(data::engineFileNameVariant(data::EngineType::YurisRevenge, std::string(stem) + ".ini"));
    }
    for (const auto& name :
         data::getExtraMixNames(data::EngineType::YurisRevenge, data::contentProfile("mental-omega")))
      out.push_back(name);
    for (const auto& name : data::engineResourceFileNames()) out.push_back(name);
    for (const auto& name : gamegen::generatedArchiveMemberNames()) out.push_back(name);
    return out;
  }();
  return names;
}

}  // namespace kestrum::tools
