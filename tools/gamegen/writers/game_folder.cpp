/*
 * Builds the synthetic game folder in memory, from the inside out: the make functions produce the
 * innermost files, pack them into archives, pack those into ra2.mix and ra2md.mix, and
 * generateGameFolder() collects the results with the loose files in a GameFolder. Nothing here
 * touches the disk; the caller writes out the `files` list. The archives use the plain, old and
 * encrypted layouts between them, so a reader of the folder meets all three.
 * generatedArchiveMemberNames() repeats many member names by hand and has to be kept in step with
 * the make functions.
 */
#include "gamegen/writers/game_folder.h"

#include <algorithm>

#include "gamegen/writers/hash_inputs.h"
#include "gamegen/writers/idx_bag_writer.h"
#include "gamegen/writers/image_assets.h"
#include "gamegen/writers/map_writer.h"
#include "gamegen/writers/mix_writer.h"
#include "gamegen/writers/rules_writer.h"
#include "gamegen/writers/theater_assets.h"
#include "gamegen/writers/wav_writer.h"

namespace kestrum::gamegen {
namespace {

MixWriterEntry entry(std::string name, std::vector<std::uint8_t> bytes) {
  return MixWriterEntry{std::move(name), std::nullopt, std::move(bytes)};
}

MixWriterEntry textEntry(std::string name, std::string_view text) { return entry(std::move(name), textBytes(text)); }

// A 256-colour palette (6-bit components, as the game stores them).
std::vector<std::uint8_t> makePalette(std::uint8_t tint) {
  std::vector<std::uint8_t> pal(768);
  for (int i = 0; i < 256; ++i) {
    // Four neighbouring indexes share one colour, since i >> 2 runs from 0 to 63. The tint shifts
    // the second component and wraps at 64: with tint 4, index 0 gives 0, 4, 63 and index 255
    // gives 63, 3, 0. As each palette here has its own tint, its second byte tells which one was
    // read.
    pal[i * 3] = std::uint8_t((i >> 2) & 0x3F);
    pal[i * 3 + 1] = std::uint8_t(((i >> 2) + tint) & 0x3F);
    pal[i * 3 + 2] = std::uint8_t((63 - (i >> 2)) & 0x3F);
  }
  return pal;
}

std::vector<std::uint8_t> mix(std::vector<MixWriterEntry> entries, MixWriterLayout layout, bool checksum = false,
                              std::uint32_t keySeed = 1) {
  // The entries are complete byte buffers by now, so a nested archive has to be finished before
  // the one around it is started.
  MixWriterOptions options;
  options.layout = layout;
  options.checksum = checksum;
  options.keySeed = keySeed;
  return writeMix(entries, options);
}

// --- retail base game --------------------------------------------------------

std::vector<MixWriterEntry> joined(std::vector<MixWriterEntry> entries, std::vector<MixWriterEntry> more) {
  // Appends `more` behind `entries` and keeps both orders. A name that occurs in both lists is not
  // merged here.
  for (auto& e : more) entries.push_back(std::move(e));
  return entries;
}

// The shroud sprite and the theater INI files, archived where the retail
// game keeps them (the game modes' rules stay loose only: they are optional).
std::vector<MixWriterEntry> hashInputEntries(bool expansion) {
  std::vector<MixWriterEntry> entries;
  // The loop moves names and bytes out of the returned list, which is used for nothing else.
  // generatedArchiveMemberNames() applies the same "mp" test, so a change to the one belongs in
  // the other.
  for (auto& file : hashInputFiles(expansion))
    if (!file.name.starts_with("mp")) entries.push_back(entry(std::move(file.name), std::move(file.bytes)));
  return entries;
}

std::vector<std::uint8_t> makeLocalMix(bool hashInputs) {
  // The rules are the base game's even when the folder has the expansion, whose own set is in
  // makeLocalMdMix(). The sound, eva, theme, battle and mission files hold just a section header:
  // they can be found and parsed but list nothing. The empty vector is spelled out because a bare
  // {} cannot be a branch of the conditional operator.
  return mix(joined({textEntry("rules.ini", generatedRulesIni(false)), textEntry("art.ini", generatedArtIni()),
                     textEntry("ai.ini", generatedAiIni()), textEntry("sound.ini", "[SoundList]\r\n"),
                     textEntry("eva.ini", "[DialogList]\r\n"), textEntry("theme.ini", "[Themes]\r\n"),
                     textEntry("battle.ini", "[Battles]\r\n"), textEntry("mission.ini", "[Missions]\r\n")},
                    joined(localImageEntries(), hashInputs ? hashInputEntries(false) : std::vector<MixWriterEntry>{})),
             MixWriterLayout::Plain);
}

std::vector<std::uint8_t> makeCacheMix() { return mix(cacheImageEntries(), MixWriterLayout::Plain); }

std::vector<std::uint8_t> makeConquerMix() {
  // The old layout here lies inside the encrypted ra2.mix, so reading conquer.pal takes a reader
  // through two different layouts.
  return mix(joined({entry("conquer.pal", makePalette(4)), textEntry("readme.txt", "conquer")}, conquerImageEntries()),
             MixWriterLayout::Old);
}

std::vector<std::uint8_t> makeGenericMix() {
  return mix({entry("generic.pal", makePalette(16))}, MixWriterLayout::Plain);
}
std::vector<std::uint8_t> makeIsogenMix() {
  return mix({entry("isogen.pal", makePalette(20))}, MixWriterLayout::Plain);
}
std::vector<std::uint8_t> makeCameoMix() { return mix({entry("cameo.pal", makePalette(24))}, MixWriterLayout::Plain); }
std::vector<std::uint8_t> makeNeutralMix() {
  return mix({entry("neutral.pal", makePalette(28))}, MixWriterLayout::Plain);
}
std::vector<std::uint8_t> makeLoadMix() { return mix({entry("load.pal", makePalette(32))}, MixWriterLayout::Plain); }

std::vector<std::uint8_t> makeAudioMix() {
  // Three kinds of sound in one bank: 16-bit PCM, the same flagged as stereo, and IMA ADPCM. The
  // ADPCM data is 700 equal bytes, not an encoded tone. The index and the bag come from the same
  // call and belong together, so neither should be replaced alone.
  auto bank = writeIdxBag({
      BagSound{"ceva001", 22050, kIdxFlagPcm16, 512, makePcmTone(22050, 40, 440)},
      BagSound{"ceva002", 22050, kIdxFlagPcm16 | kIdxFlagStereo, 512, makePcmTone(22050, 20, 660)},
      BagSound{"gclick", 22050, kIdxFlagImaAdpcm, 512, std::vector<std::uint8_t>(700, 0x11)},
  });
  return mix({entry("audio.idx", bank.idx), entry("audio.bag", bank.bag)}, MixWriterLayout::Plain);
}

std::vector<std::uint8_t> makeRa2Mix(bool hashInputs) {
  // Each inner archive is passed as an ordinary entry, its bytes already written. The key seed is
  // a constant, different from the one in makeRa2MdMix(), so the two encrypted archives do not
  // share a seed.
  return mix({entry("local.mix", makeLocalMix(hashInputs)), entry("cache.mix", makeCacheMix()),
              entry("conquer.mix", makeConquerMix()), entry("generic.mix", makeGenericMix()),
              entry("isogen.mix", makeIsogenMix()), entry("cameo.mix", makeCameoMix()),
              entry("neutral.mix", makeNeutralMix()), entry("load.mix", makeLoadMix()),
              entry("audio.mix", makeAudioMix()), entry("isotemp.mix", mix(isotempEntries(), MixWriterLayout::Plain)),
              entry("temperat.mix", mix(temperatEntries(), MixWriterLayout::Plain)),
              entry("tem.mix", mix(temEntries(), MixWriterLayout::Plain)),
              entry("isosnow.mix", mix(isosnowEntries(), MixWriterLayout::Plain)),
              entry("snow.mix", mix(snowEntries(), MixWriterLayout::Plain)),
              entry("sno.mix", mix(snoEntries(), MixWriterLayout::Plain))},
             MixWriterLayout::Encrypted, true, 0x52413221);
}

// The menu video's place: only its bytes are copied by the import, so a short
// placeholder with the Bink signature stands in for a real video.
std::vector<std::uint8_t> makeMenuVideoPlaceholder() {
  auto bytes = textBytes("BIKi");
  const auto note = textBytes("kestrum synthetic menu video placeholder");
  bytes.insert(bytes.end(), note.begin(), note.end());
  return bytes;
}

std::vector<std::uint8_t> makeLanguageMix() {
  return mix({textEntry("language.ini", "[Language]\r\nName=English\r\n"), entry("lang.pal", makePalette(2)),
              entry("ra2ts_l.bik", makeMenuVideoPlaceholder())},
             MixWriterLayout::Plain, true);
}

// Three short music tracks under names of the retail theme archive (a tone
// each, 22050 Hz mono), which the import converts to MP3.
std::vector<std::uint8_t> makeThemeMix() {
  // The sample rate is given twice, once to make the tone and once for the WAV file. The two have
  // to agree, or the tone would play at another pitch and length.
  return mix({entry("200meter.wav", writeWav(makePcmTone(22050, 400, 220), 22050)),
              entry("blowitup.wav", writeWav(makePcmTone(22050, 400, 330), 22050)),
              entry("grinder.wav", writeWav(makePcmTone(22050, 400, 440), 22050))},
             MixWriterLayout::Plain);
}

// Loose extension-runtime audio banks next to the archives.
IdxBagPair makeLooseAudioBank() {
  return writeIdxBag({BagSound{"aresclik", 22050, kIdxFlagPcm16, 512, makePcmTone(22050, 30, 880)}});
}

std::vector<std::uint8_t> makeMultiMix() {
  std::vector<MixWriterEntry> entries = {textEntry("mpmodes.ini", "[Battle]\r\n"),
                                         textEntry("missions.pkt", generatedMissionsPkt())};
  // The maps come from generatedMaps(), but generatedArchiveMemberNames() spells map names out by
  // hand, so a map added there needs its name added in that list too.
  for (const auto& map : generatedMaps()) entries.push_back(textEntry(map.fileName, writeMapText(map.spec)));
  return mix(std::move(entries), MixWriterLayout::Old);
}

// --- expansion -----------------------------------------------------------------

std::vector<std::uint8_t> makeLocalMdMix(bool hashInputs) {
  // Mirrors makeLocalMix() with the expansion's rules and hash inputs under the "md" names. The
  // art and AI texts come from the same generators as in the base game, and the local images are
  // not repeated here.
  return mix(joined({textEntry("rulesmd.ini", generatedRulesIni(true)), textEntry("artmd.ini", generatedArtIni()),
                     textEntry("aimd.ini", generatedAiIni()), textEntry("soundmd.ini", "[SoundList]\r\n"),
                     textEntry("evamd.ini", "[DialogList]\r\n"), textEntry("thememd.ini", "[Themes]\r\n"),
                     textEntry("battlemd.ini", "[Battles]\r\n"), textEntry("missionmd.ini", "[Missions]\r\n")},
                    hashInputs ? hashInputEntries(true) : std::vector<MixWriterEntry>{}),
             MixWriterLayout::Plain);
}

std::vector<std::uint8_t> makeCacheMdMix() {
  return mix({entry("unittem.pal", makePalette(40))}, MixWriterLayout::Plain);
}
std::vector<std::uint8_t> makeConqMdMix() {
  return mix({entry("conqmd.pal", makePalette(44))}, MixWriterLayout::Plain);
}
std::vector<std::uint8_t> makeGenerMdMix() {
  return mix({entry("genermd.pal", makePalette(48))}, MixWriterLayout::Plain);
}

std::vector<std::uint8_t> makeAudioMdMix() {
  auto bank = writeIdxBag({BagSound{"ueva001", 22050, kIdxFlagPcm16, 512, makePcmTone(22050, 30, 550)}});
  return mix({entry("audio01.idx", bank.idx), entry("audio01.bag", bank.bag)}, MixWriterLayout::Plain);
}

std::vector<std::uint8_t> makeRa2MdMix(bool hashInputs) {
  // Brings three theater archives where ra2.mix has six; the rest of the theater data is found
  // only in the base archive.
  return mix(
      {entry("localmd.mix", makeLocalMdMix(hashInputs)), entry("cachemd.mix", makeCacheMdMix()),
       entry("conqmd.mix", makeConqMdMix()), entry("genermd.mix", makeGenerMdMix()),
       entry("audiomd.mix", makeAudioMdMix()), entry("isotemmd.mix", mix(isotemmdEntries(), MixWriterLayout::Plain)),
       entry("isosnomd.mix", mix(isosnomdEntries(), MixWriterLayout::Plain)),
       entry("snowmd.mix", mix(snowmdEntries(), MixWriterLayout::Plain))},
      MixWriterLayout::Encrypted, true, 0x59524d44);
}

std::vector<std::uint8_t> makeLangMdMix() {
  return mix({textEntry("languagemd.ini", "[Language]\r\nName=English\r\n")}, MixWriterLayout::Plain, true);
}

std::vector<std::uint8_t> makeMultiMdMix() {
  return mix({textEntry("mpmodesmd.ini", "[Battle]\r\n"), textEntry("missionsmd.pkt", generatedMissionsPkt())},
             MixWriterLayout::Old);
}

std::vector<std::uint8_t> makeExpandMd01Mix() {
  return mix({textEntry("patch.txt", "expansion patch 1")}, MixWriterLayout::Plain);
}

}  // namespace

// Copies exactly the characters of the view: no closing NUL is added and line ends stay as
// written, which is why the INI texts here spell out \r\n.
std::vector<std::uint8_t> textBytes(std::string_view text) { return {text.begin(), text.end()}; }

void GameFolder::add(std::string path, std::vector<std::uint8_t> bytes) {
  // Removing first keeps each path at most once in `files`, so a later add() replaces an earlier
  // one, and the new file goes to the end of the list. `path` is the call's own copy, so it stays
  // valid while entries are erased, and it is moved from only afterwards.
  remove(path);
  files.push_back({std::move(path), std::move(bytes)});
}

void GameFolder::add(std::string path, std::string_view text) { add(std::move(path), textBytes(text)); }

const GeneratedFile* GameFolder::find(std::string_view path) const {
  // Paths are compared exactly, including case and slashes. The pointer leads into the `files`
  // vector, so a later add() or remove() can leave it dangling.
  for (const auto& f : files)
    if (f.path == path) return &f;
  return nullptr;
}

void GameFolder::remove(std::string_view path) {
  // A path that is not in the folder is no error, which add() relies on for new files.
  std::erase_if(files, [&](const GeneratedFile& f) { return f.path == path; });
}

GameFolder generateGameFolder(const GameFolderOptions& options) {
  GameFolder folder;
  folder.add("language.mix", makeLanguageMix());
  folder.add("ra2.mix", makeRa2Mix(options.archivedHashInputs));
  folder.add("multi.mix", makeMultiMix());
  // The bench map lives in an expansion patch archive, so options.benchMap has no effect when
  // options.expansion is false.
  if (options.expansion) {
    folder.add("langmd.mix", makeLangMdMix());
    folder.add("ra2md.mix", makeRa2MdMix(options.archivedHashInputs));
    folder.add("multimd.mix", makeMultiMdMix());
    folder.add("expandmd01.mix", makeExpandMd01Mix());
    if (options.benchMap) {
      const MapSpec bench{.title = "Kestrum Bench", .width = 200, .height = 200, .players = 2};
      folder.add("expandmd02.mix", mix({textEntry(kBenchMapName, writeMapText(bench))}, MixWriterLayout::Plain));
    }
  }
  // Loose files as a modder leaves them: an override of the expansion rules
  // in the INI folder, and the keyboard layout the engine keeps for itself.
  // The override is a whole rules file (a loose file replaces the archived one).
  folder.add(options.expansion ? "INI/rulesmd.ini" : "INI/rules.ini",
             generatedRulesIni(options.expansion) + "[General]\r\nName=Loose rules override\r\n");
  folder.add("keyboard.ini", "[Hotkey]\r\n");
  // What the game import reads besides the archives: the music archive, the
  // taunt sounds and loose audio banks.
  folder.add("theme.mix", makeThemeMix());
  folder.add("Taunts/tauam01.wav", writeWav(makePcmTone(22050, 200, 500), 22050));
  folder.add("Taunts/tauru01.wav", writeWav(makePcmTone(22050, 200, 600), 22050));
  // Both files are taken from one bank, as index and bag have to match.
  const auto bank = makeLooseAudioBank();
  folder.add("ares.idx", bank.idx);
  folder.add("ares.bag", bank.bag);
  // Called last, so it works on a folder that already holds everything added above, the archives
  // made with or without the hash inputs included.
  addHashInputs(folder, options);
  return folder;
}

std::vector<std::string> generatedArchiveMemberNames() {
  // The names cover the base game and the expansion whatever options a folder was made with, so
  // some of them may not occur in a given folder. Archives at the top of the folder, such as
  // ra2.mix, are not listed, only what lies inside them.
  std::vector<std::string> names{
      "local.mix",    "cache.mix",      "conquer.mix",   "generic.mix",    "isogen.mix",   "cameo.mix",
      "neutral.mix",  "load.mix",       "audio.mix",     "rules.ini",      "art.ini",      "ai.ini",
      "sound.ini",    "eva.ini",        "theme.ini",     "battle.ini",     "mission.ini",  "unittem.pal",
      "anim.pal",     "conquer.pal",    "readme.txt",    "generic.pal",    "isogen.pal",   "cameo.pal",
      "neutral.pal",  "load.pal",       "audio.idx",     "audio.bag",      "language.ini", "lang.pal",
      "mpmodes.ini",  "missions.pkt",   "localmd.mix",   "cachemd.mix",    "conqmd.mix",   "genermd.mix",
      "audiomd.mix",  "rulesmd.ini",    "artmd.ini",     "aimd.ini",       "soundmd.ini",  "evamd.ini",
      "thememd.ini",  "battlemd.ini",   "missionmd.ini", "conqmd.pal",     "genermd.pal",  "audio01.idx",
      "audio01.bag",  "languagemd.ini", "mpmodesmd.ini", "missionsmd.pkt", "patch.txt",    "ra2ts_l.bik",
      "200meter.wav", "blowitup.wav",   "grinder.wav",   "kduel.map",      "kcross.mpr",   "kcamp01.map"};
  // The nine nested theater archives: six from makeRa2Mix() and three from makeRa2MdMix().
  for (const char* archive : {"isotemp.mix", "temperat.mix", "tem.mix", "isosnow.mix", "snow.mix", "sno.mix",
                              "isotemmd.mix", "isosnomd.mix", "snowmd.mix"})
    names.push_back(archive);
  for (auto& name : theaterEntryNames()) names.push_back(std::move(name));
  // Both sets are added, since the base names go into local.mix and the expansion's into
  // localmd.mix.
  for (const bool expansion : {false, true})
    for (auto& file : hashInputFiles(expansion))
      if (!file.name.starts_with("mp")) names.push_back(std::move(file.name));
  // Image names can repeat ones that are already in the list, so each is searched for before it is
  // added. The earlier steps add their names without such a check.
  for (auto& name : imageEntryNames())
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  return names;
}

}  // namespace kestrum::gamegen
