/*
 * Builds small game folders in memory, mounts them through the virtual file system and checks
 * which copy of a file wins. The first tests drive VirtualFileSystem directly: loose files, map
 * archives, extra and nested MIX archives, their layers, priorities and provenance. Later ones go
 * through MountedContent, which has to be given its file system by initVfs() before a game can be
 * mounted, and check whole mount orders, broken archives and postponed layers. The last ones cover
 * the cached resource collections and the static Engine facade. Many checks read the captured log,
 * so the wording of those messages is part of what is tested.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/file_errors.h"
#include "base/log.h"
#include "data/content/engine.h"
#include "data/mix/mem_archive.h"
#include "data/vfs/virtual_file_system.h"
#include "engine/generated_game_support.h"
#include "gamegen/writers/game_folder.h"
#include "gamegen/writers/idx_bag_writer.h"
#include "gamegen/writers/mix_writer.h"

using namespace kestrum;
using namespace kestrum::data;
using kestrum::gamegen::GameFolder;
using kestrum::gamegen::generateGameFolder;
using kestrum::gamegen::MixWriterEntry;
using kestrum::gamegen::textBytes;
using kestrum::gamegen::writeMix;
using kestrum::test::engineResources;
using kestrum::test::rfsOf;

namespace {

// Packs name and text pairs into the bytes of one MIX. The middle field of an entry is an optional
// hash, left unset here, so each entry is found by its own name.
std::vector<std::uint8_t> mixWith(std::vector<std::pair<std::string, std::string>> files) {
  std::vector<MixWriterEntry> entries;
  for (auto& [name, text] : files) entries.push_back({name, std::nullopt, textBytes(text)});
  return writeMix(entries);
}

// Reads the winning copy. A missing name makes openFile() throw FileNotFoundError, which fails the
// calling test instead of giving an empty string.
std::string text(const VirtualFileSystem& vfs, std::string_view name) { return vfs.openFile(name).readAsString(); }

// Gives the name of the archive whose copy wins. The placeholder keeps a missing file from
// reaching the winner, which is only read when something was found.
std::string winnerOf(const VirtualFileSystem& vfs, std::string_view name) {
  auto r = vfs.resolve(name);
  return r.found ? r.winner->filename : "<none>";
}

// Content mounted over a generated folder, as the page does at start-up.
struct MountedGame {
  MountedContent content;
  // initVfs() has to come first, since mountImportedGame() mounts into the file system it creates.
  // Callers here leave res null, so the game mounts without a resource archive.
  explicit MountedGame(const GameFolder& folder, const char* profile, std::shared_ptr<MemArchive> res = nullptr) {
    content.initVfs(contentProfile(profile), rfsOf(folder));
    content.mountImportedGame({res});
  }
  VirtualFileSystem& vfs() { return content.vfs(); }
};

}  // namespace

TEST(VirtualFileSystem, LayersDecideWhichCopyWins) {
  GameFolder folder;
  folder.add("ra2.mix", mixWith({{"rules.ini", "from ra2.mix"}, {"art.ini", "art from ra2.mix"}}));
  folder.add("rules.ini", "loose");
  folder.add("art.ini", "loose art");
  folder.add("maps/ignored.ini", "excluded root folder");
  folder.add("tourney.mmx", mixWith({{"rules.ini", "from the map archive"}}));
  VirtualFileSystem vfs(rfsOf(folder));
  // Gathers the folder's loose files into one archive named mem.archive. It is mounted before
  // ra2.mix here, but its priority of 500 would beat 0 in either order.
  vfs.loadStandaloneFiles();
  vfs.addMixFile("ra2.mix");
  EXPECT_EQ(text(vfs, "art.ini"), "loose art");  // mem.archive (500) over ra2.mix (0)
  EXPECT_EQ(text(vfs, "rules.ini"), "loose");
  vfs.loadMapArchives(EngineType::RedAlert2);
  EXPECT_EQ(text(vfs, "rules.ini"), "from the map archive");  // map archives (600) over loose files
  // The lookup ignores case, while the result keeps the spelling that was asked for.
  auto r = vfs.resolve("RULES.INI");
  EXPECT_EQ(r.name, "RULES.INI");
  // Three archives hold rules.ini: one wins and the other two are listed from the next in line
  // down to the last.
  ASSERT_EQ(r.shadowed.size(), 2u);
  EXPECT_EQ(r.winner->layer, ResourceLayer::MapOverride);
  EXPECT_EQ(r.shadowed[0].filename, "mem.archive");
  EXPECT_EQ(r.shadowed[1].filename, "ra2.mix");
  // Loose files under maps/ are not taken in, so even the bare file name finds nothing.
  EXPECT_FALSE(vfs.fileExists("ignored.ini"));
}

TEST(VirtualFileSystem, HigherPatchNumbersWin) {
  GameFolder folder;
  folder.add("expand01.mix", mixWith({{"patch.ini", "01"}, {"only01.ini", "x"}}));
  folder.add("expand99.mix", mixWith({{"patch.ini", "99"}}));
  folder.add("ecache01.mix", mixWith({{"patch.ini", "ecache"}}));
  VirtualFileSystem vfs(rfsOf(folder));
  // Finds the numbered archives in the folder by itself; none of them is named by the test.
  vfs.loadExtraMixFiles(EngineType::RedAlert2, contentProfile("ra2"));
  // One layer: mount order decides, ecache before expand, 99 before 01.
  EXPECT_EQ(text(vfs, "patch.ini"), "ecache");
  auto r = vfs.resolve("patch.ini");
  ASSERT_EQ(r.shadowed.size(), 2u);
  EXPECT_EQ(r.shadowed[0].filename, "expand99.mix");
  EXPECT_EQ(r.shadowed[1].filename, "expand01.mix");
  // Unmounting the winner uncovers the next copy in the order, here the one from expand99.mix.
  vfs.removeArchive("ecache01.mix");
  EXPECT_EQ(text(vfs, "patch.ini"), "99");
}

TEST(VirtualFileSystem, LooseFilesAnswerToEveryTailOfTheirPath) {
  GameFolder folder;
  folder.add("INI/rulesmd.ini", "rules from INI/");
  folder.add("Sub/Deeper/art.ini", "deep art");
  folder.add("keyboard.ini", "[Hotkey]");
  folder.add("Sub/sound.wav", "only top-level WAV files count");
  folder.add("top.wav", "wav");
  LogCapture log;
  VirtualFileSystem vfs(rfsOf(folder));
  // The list names loose files to leave out, so keyboard.ini stays hidden although it lies in the
  // root.
  vfs.loadStandaloneFiles({"keyboard.ini"});
  EXPECT_EQ(text(vfs, "rulesmd.ini"), "rules from INI/");
  // Case and the direction of slashes make no difference to a lookup.
  EXPECT_EQ(text(vfs, "ini\\RULESMD.INI"), "rules from INI/");
  // The file lies at Sub/Deeper/art.ini and answers to art.ini, Deeper/art.ini and the full path.
  EXPECT_EQ(text(vfs, "Deeper/art.ini"), "deep art");
  EXPECT_FALSE(vfs.fileExists("keyboard.ini"));
  EXPECT_FALSE(vfs.fileExists("sound.wav"));
  EXPECT_TRUE(vfs.fileExists("top.wav"));
  // Files are counted, not the names they answer to: rulesmd.ini, art.ini and top.wav make three,
  // with keyboard.ini and Sub/sound.wav left out.
  EXPECT_TRUE(log.contains("Added 3 standalone files to mem.archive"));
  auto d = vfs.getArchiveDescriptor("mem.archive");
  EXPECT_EQ(d->provenance, (std::vector<std::string>{"real-file-system", "mem.archive"}));
  EXPECT_EQ(d->source, "mod");
}

TEST(VirtualFileSystem, DuplicateMountsAndGenerations) {
  VirtualFileSystem vfs;
  auto a = std::make_shared<MemArchive>();
  a->addFile(VirtualFile::fromBytes(textBytes("first"), "x.ini"));
  auto b = std::make_shared<MemArchive>();
  b->addFile(VirtualFile::fromBytes(textBytes("second"), "x.ini"));
  LogCapture log;
  EXPECT_TRUE(vfs.addArchive(a, "same.mix"));
  // Read after the first mount, so that the refused one below can be shown to leave it alone.
  const auto generation = vfs.contentGeneration();
  EXPECT_FALSE(vfs.addArchive(b, "SAME.mix"));  // already mounted: ignored
  EXPECT_EQ(vfs.contentGeneration(), generation);
  EXPECT_TRUE(vfs.addArchive(b, "same.mix", {}, {.allowDuplicateNames = true}));
  EXPECT_EQ(text(vfs, "x.ini"), "first");  // equal priority: the earlier mount wins
  // Two archives are mounted under this name, but the list gives it once.
  EXPECT_EQ(vfs.listArchives(), (std::vector<std::string>{"same.mix"}));
  EXPECT_TRUE(log.contains("Added archive \"same.mix\" to VFS"));
  // Removes both mounts of the name. If one stayed, x.ini would still open below.
  EXPECT_TRUE(vfs.removeArchive("same.mix"));
  EXPECT_TRUE(log.contains("Removed archive \"same.mix\" from VFS"));
  // The second mount and the removal each count as a change. From a generation of 5 they lead to
  // at least 7, which is above 5 + 1; the refused mount added nothing.
  EXPECT_GT(vfs.contentGeneration(), generation + 1);
  try {
    vfs.openFile("x.ini");
    FAIL();
  } catch (const FileNotFoundError& e) {
    EXPECT_STREQ(e.what(), "File \"x.ini\" not found in VFS");
  }
}

TEST(VirtualFileSystem, AddMixFileFindsLooseThenNestedAndReports) {
  GameFolder folder;
  // One MIX holding two others: inner.mix with a file in it, and an expand01.mix that is empty but
  // still valid.
  folder.add("outer.mix", writeMix({{"inner.mix", std::nullopt, writeMix({{"x.txt", std::nullopt, textBytes("x")}})},
                                    {"expand01.mix", std::nullopt, writeMix({})}}));
  VirtualFileSystem vfs(rfsOf(folder));
  LogCapture log;
  EXPECT_TRUE(vfs.addMixFile("outer.mix", {.layer = ResourceLayer::Expansion}));
  // An archive that is already mounted counts as success: the call returns true and only logs that
  // it was skipped.
  EXPECT_TRUE(vfs.addMixFile("OUTER.MIX"));
  EXPECT_TRUE(log.contains("Archive \"OUTER.MIX\" already loaded, skipping."));
  // Found inside outer.mix: its place is inherited unless the caller gives a layer, which brings its own priority.
  EXPECT_TRUE(vfs.addMixFile("inner.mix"));
  // The metadata names a layer of its own, ModPatch, so the archive gets priority 400 instead of
  // the 100 it would inherit from outer.mix.
  EXPECT_TRUE(vfs.addMixFile("expand01.mix", extraArchiveMetadata("expand01.mix", "ra2")));
  struct Expected {
    const char* name;
    ResourceLayer layer;
    int priority;
  };
  for (const auto& e :
       {Expected{"inner.mix", ResourceLayer::Expansion, 100}, Expected{"expand01.mix", ResourceLayer::ModPatch, 400}}) {
    SCOPED_TRACE(e.name);
    auto d = vfs.getArchiveDescriptor(e.name);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->layer, e.layer);
    EXPECT_EQ(d->priority, e.priority);
    // Provenance is the path to the archive from the outside in, ending with its own name.
    EXPECT_EQ(d->provenance, (std::vector<std::string>{"real-file-system", "outer.mix", e.name}));
  }
  // By default a missing archive is not an error: the call logs both places it looked and returns
  // false.
  EXPECT_FALSE(vfs.addMixFile("absent.mix"));
  EXPECT_TRUE(log.contains("File \"absent.mix\" not found in VFS, returning undefined"));
  EXPECT_TRUE(log.contains("Could not open \"absent.mix\" via RFS to add as archive."));
  try {
    // The last argument marks the archive as required, which turns the same miss into an
    // exception.
    vfs.addMixFile("absent.mix", {}, true);
    FAIL();
  } catch (const FileNotFoundError& e) {
    EXPECT_STREQ(e.what(), "Required archive \"absent.mix\" not found in imported storage or mounted archives.");
  }
}

TEST(VirtualFileSystem, CopySuffixedArchives) {
  {
    GameFolder folder;  // a copy beside the canonical file is that file, and the preferred one
    folder.add("ra2.mix", mixWith({{"which.txt", "original"}}));
    folder.add("ra2 (1).mix", mixWith({{"which.txt", "copy"}}));
    VirtualFileSystem vfs(rfsOf(folder));
    vfs.loadExtraMixFiles(EngineType::RedAlert2, contentProfile("ra2"));
    // The copy is not mounted as an archive of its own, because the canonical ra2.mix exists
    // beside it.
    EXPECT_FALSE(vfs.hasArchive("ra2 (1).mix"));
    // The canonical name is asked for and mounted, but the bytes come from the copy.
    vfs.addMixFile("ra2.mix");
    EXPECT_EQ(text(vfs, "which.txt"), "copy");
  }
  {
    GameFolder folder;  // alone, a copy keeps its own name
    folder.add("ra2 (1).mix", mixWith({{"which.txt", "copy"}}));
    VirtualFileSystem vfs(rfsOf(folder));
    // Without a canonical file, asking for ra2.mix does not fall back to the copy; only the scan
    // for extra archives picks it up.
    EXPECT_FALSE(vfs.addMixFile("ra2.mix"));
    vfs.loadExtraMixFiles(EngineType::RedAlert2, contentProfile("ra2"));
    EXPECT_TRUE(vfs.hasArchive("ra2 (1).mix"));
    EXPECT_EQ(text(vfs, "which.txt"), "copy");
  }
  {
    GameFolder folder;  // a loose mod archive with a copy beside it: mounted once, under its own name, from the copy
    folder.add("mymod.mix", mixWith({{"which.txt", "original"}}));
    folder.add("mymod (1).mix", mixWith({{"which.txt", "copy"}}));
    folder.add("Patches/extra.mix", mixWith({{"extra.txt", "in the folder"}}));
    folder.add("Patches (1)/extra.mix", mixWith({{"extra.txt", "in the folder's copy"}}));
    VirtualFileSystem vfs(rfsOf(folder));
    vfs.loadExtraMixFiles(EngineType::RedAlert2, contentProfile("ra2"));
    // The order ignores case: by plain character codes the P of Patches would come before the m of
    // mymod.
    EXPECT_EQ(vfs.listArchives(), (std::vector<std::string>{"mymod.mix", "extra.mix"}));  // path order
    EXPECT_EQ(text(vfs, "which.txt"), "copy");
    // The copy suffix counts on a folder as well as on a file, so Patches (1) stands in for
    // Patches.
    EXPECT_EQ(text(vfs, "extra.txt"), "in the folder's copy");
    // Provenance shows the file that was really read, followed by the name it is mounted under.
    EXPECT_EQ(vfs.getArchiveDescriptor("mymod.mix")->provenance,
              (std::vector<std::string>{"real-file-system", "mymod (1).mix", "mymod.mix"}));
  }
}

TEST(VirtualFileSystem, ExtraArchivesFromEveryDirectoryAndLooseOnes) {
  GameFolder root, mod;
  root.add("expandmd01.mix", mixWith({{"a.ini", "root"}}));
  mod.add("expandmd01.mix", mixWith({{"a.ini", "mod"}}));
  mod.add("expandmd01 (2).mix", mixWith({{"a.ini", "mod, newer copy"}}));
  root.add("Extras/custom.mix", mixWith({{"b.ini", "custom"}}));
  root.add("movies01.mix", mixWith({{"intro.bik", "x"}}));
  root.add("language.mix", mixWith({}));  // retail names wait for their own step
  LogCapture log;
  // The file system has two directories, the root and the mod's, and both hold an expandmd01.mix.
  VirtualFileSystem vfs(rfsOf(root, {mod}));
  vfs.loadExtraMixFiles(EngineType::YurisRevenge, contentProfile("yr"));
  // One copy per directory: the root's at ModCore, the mod's (highest copy) at ModPatch.
  EXPECT_EQ(text(vfs, "a.ini"), "mod, newer copy");
  auto r = vfs.resolve("a.ini");
  // One shadowed copy, not two: the mod's plain expandmd01.mix gave way to its own (2) copy and
  // was never mounted.
  ASSERT_EQ(r.shadowed.size(), 1u);
  // The id joins the mount name with the name of the file it was read from, so it shows which copy
  // was taken.
  EXPECT_EQ(r.winner->id, "expandmd01.mix:expandmd01 (2).mix:1");
  EXPECT_EQ(r.shadowed[0].layer, ResourceLayer::ModCore);
  EXPECT_EQ(text(vfs, "b.ini"), "custom");
  EXPECT_FALSE(vfs.hasArchive("movies01.mix"));
  EXPECT_FALSE(vfs.hasArchive("language.mix"));
  // Only movies01.mix is counted. language.mix is passed over as well, but not as a campaign
  // archive.
  EXPECT_TRUE(log.contains("Finished loading extra mix files; skipped 1 campaign archives."));
}

TEST(VirtualFileSystem, MountOrderOfTheGeneratedGamePerProfile) {
  struct Case {
    const char* profile;
    std::vector<std::string> archives;  // archive order
  };
  // The yr list is the ra2 list with the expansion's block, langmd.mix to audio01.bag, put in
  // before language.mix. The mental-omega list is the yr list without expandmd01.mix.
  const Case cases[] = {
      {"ra2",
       {"mem.archive", "theme.mix", "expandmd01.mix", "cameotk.mix", "language.mix", "ra2.mix", "cache.mix", "load.mix",
        "local.mix", "neutral.mix", "audio.mix", "conquer.mix", "generic.mix", "isogen.mix", "cameo.mix", "multi.mix",
        "audio.bag", "ares.bag"}},
      {"yr",
       {"mem.archive", "theme.mix",   "expandmd01.mix", "cameotk.mix", "langmd.mix",  "ra2md.mix",   "cachemd.mix",
        "localmd.mix", "audiomd.mix", "conqmd.mix",     "genermd.mix", "multimd.mix", "audio01.bag", "language.mix",
        "ra2.mix",     "cache.mix",   "load.mix",       "local.mix",   "neutral.mix", "audio.mix",   "conquer.mix",
        "generic.mix", "isogen.mix",  "cameo.mix",      "multi.mix",   "audio.bag",   "ares.bag"}},
      {"mental-omega",
       {"mem.archive", "theme.mix",  "cameotk.mix", "langmd.mix",  "ra2md.mix",   "cachemd.mix",  "localmd.mix",
        "audiomd.mix", "conqmd.mix", "genermd.mix", "multimd.mix", "audio01.bag", "language.mix", "ra2.mix",
        "cache.mix",   "load.mix",   "local.mix",   "neutral.mix", "audio.mix",   "conquer.mix",  "generic.mix",
        "isogen.mix",  "cameo.mix",  "multi.mix",   "audio.bag",   "ares.bag"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    // Each profile gets a fresh folder, so the override files added for one cannot change the
    // mount order of another.
    auto folder = generateGameFolder();
    if (std::string(c.profile) == "mental-omega") {
      // With its override files present the profile's patch layers wait for the first match.
      for (const char* name : {"rulesmo.ini", "artmo.ini", "aimo.ini"}) folder.add(name, "[General]");
    }
    // The engine's own sidebar archive, loose: mounted at its layer whatever the profile.
    folder.add("cameotk.mix", mixWith({{"reportbug.shp", "x"}}));
    MountedGame game(folder, c.profile);
    // The whole list is compared, so an archive that is added, lost or moved in any profile shows
    // up here.
    auto archives = game.vfs().listArchives();
    EXPECT_EQ(archives, c.archives);
  }
}

TEST(VirtualFileSystem, NestedArchivesInheritTheirParentsPlace) {
  MountedGame game(generateGameFolder(), "yr");
  // conquer.mix lies inside ra2.mix, so it takes the BaseGame layer of its parent and shows it in
  // its provenance.
  auto conquer = game.vfs().getArchiveDescriptor("conquer.mix");
  ASSERT_TRUE(conquer);
  EXPECT_EQ(conquer->layer, ResourceLayer::BaseGame);
  EXPECT_EQ(conquer->provenance, (std::vector<std::string>{"real-file-system", "ra2.mix", "conquer.mix"}));
  auto cachemd = game.vfs().getArchiveDescriptor("cachemd.mix");
  EXPECT_EQ(cachemd->layer, ResourceLayer::Expansion);
  EXPECT_EQ(cachemd->priority, 100);
  // The expansion's palette shadows the base game's, and the loose INI override wins.
  EXPECT_EQ(winnerOf(game.vfs(), "unittem.pal"), "cachemd.mix");
  EXPECT_EQ(winnerOf(game.vfs(), "rulesmd.ini"), "mem.archive");
  // Under the yr profile a base file name is translated to the expansion's name for it.
  EXPECT_EQ(game.content.getFileNameVariant("rules.ini"), "rulesmd.ini");
  // Sounds of a BAG nested two archives deep open as WAV files.
  EXPECT_EQ(game.vfs().openFile("ceva001.wav").getSize(), 44u + 22050u * 40 / 1000 * 2);
  EXPECT_EQ(game.vfs().getArchiveDescriptor("audio01.bag")->layer, ResourceLayer::Expansion);
}

TEST(VirtualFileSystem, MissingAndCorruptArchivesAtStartUp) {
  {
    auto folder = generateGameFolder();
    // The yr profile requires multimd.mix, so mounting must stop with an error that names it.
    folder.remove("multimd.mix");
    MountedContent content;
    content.initVfs(contentProfile("yr"), rfsOf(folder));
    try {
      content.mountImportedGame();
      FAIL() << "mounted without a required archive";
    } catch (const FileNotFoundError& e) {
      EXPECT_STREQ(e.what(), "Required archive \"multimd.mix\" not found in imported storage or mounted archives.");
    }
  }
  {
    auto folder = generateGameFolder();
    folder.add("expand02.mix", std::vector<std::uint8_t>{0, 0, 0, 0, 9});  // cut off after its flags
    folder.add("audio02.bag", std::vector<std::uint8_t>(64, 0));           // no audio02.idx beside it
    // A valid pair holding one 16-bit sound with two bytes of data, which gives the WAV size of 44
    // + 2 = 46 checked below.
    auto loosePair = kestrum::gamegen::writeIdxBag({{"loose01", 22050, kestrum::gamegen::kIdxFlagPcm16, 512, {1, 2}}});
    folder.add("Sounds/audio03.bag", loosePair.bag);
    folder.add("Sounds/audio03.idx", loosePair.idx);
    LogCapture log;
    // Mounting succeeds despite the two broken extras: each is logged and left out.
    MountedGame game(folder, "yr");
    EXPECT_EQ(game.vfs().openFile("loose01.wav").getSize(), 46u);
    // Loose BAG files are found in subfolders too. The path appears in the provenance, while the
    // mount name is the bare file name.
    EXPECT_EQ(game.vfs().getArchiveDescriptor("audio03.bag")->provenance,
              (std::vector<std::string>{"real-file-system", "Sounds/audio03.bag", "audio03.bag"}));
    EXPECT_TRUE(log.contains("Failed to create archive from \"expand02.mix\":"));
    EXPECT_FALSE(game.vfs().hasArchive("expand02.mix"));
    EXPECT_TRUE(log.contains("IDX file \"audio02.idx\" not found for BAG file \"audio02.bag\"."));
    EXPECT_FALSE(game.vfs().hasArchive("audio02.bag"));
    // The bad audio02.bag does not keep the other sound archives from mounting.
    EXPECT_TRUE(game.vfs().hasArchive("audio.bag"));
  }
  {
    auto folder = generateGameFolder();
    folder.add("ra2.mix", std::vector<std::uint8_t>{0, 0, 2});  // a required archive that is not one
    MountedContent content;
    content.initVfs(contentProfile("ra2"), rfsOf(folder));
    LogCapture log;
    // Both this and expand02.mix above are logged as unreadable, but ra2.mix is required, so here
    // the error also reaches the caller.
    EXPECT_THROW(content.mountImportedGame(), InvalidArchiveError);
    EXPECT_TRUE(log.contains("Failed to create archive from \"ra2.mix\":"));
  }
}

TEST(VirtualFileSystem, ProfileLayersWaitForTheFirstMatch) {
  auto folder = generateGameFolder();
  // These override files make the profile hold its patch layers back; without them the wait would
  // not be tested.
  for (const char* name : {"rulesmo.ini", "artmo.ini", "aimo.ini"}) folder.add(name, "[General]");
  folder.add("expandmo01.mix", mixWith({{"mo.txt", "profile layer"}}));
  LogCapture log;
  MountedGame game(folder, "mental-omega");
  EXPECT_FALSE(game.vfs().hasArchive("expandmo01.mix"));
  EXPECT_TRUE(log.contains("Finished loading extra mix files; deferred 2 profile layers."));
  // Mounts what was held back. Both expandmo01.mix and the generated folder's expandmd01.mix are
  // there only after this call.
  game.content.prepareMatchContent();
  EXPECT_EQ(text(game.vfs(), "mo.txt"), "profile layer");
  EXPECT_TRUE(game.vfs().hasArchive("expandmd01.mix"));
}

TEST(VirtualFileSystem, CampaignArchivesMountOnRequest) {
  auto folder = generateGameFolder();
  folder.add("missionmd.mix", mixWith({{"BattleClient.ini", "[Battles]"}, {"inner01.txt", "x"}}));
  VirtualFileSystem vfs(rfsOf(folder));
  // Only the first name is usable: the second leads out of the folder and the third is not a MIX.
  // Bad names are reported in skipped and do not stop the good one.
  auto result = vfs.loadCampaignArchives(contentProfile("yr"), {"missionmd.mix", "../bad.mix", "notes.txt"});
  ASSERT_EQ(result.loaded.size(), 1u);
  EXPECT_TRUE(result.loaded[0].campaignOnly);
  EXPECT_EQ(result.loaded[0].layer, ResourceLayer::ModPatch);  // also for the root directory's copy
  EXPECT_EQ(result.loaded[0].priority, 400);
  EXPECT_EQ(result.skipped, (std::vector<std::string>{"../bad.mix", "notes.txt"}));
  EXPECT_EQ(vfs.discoveredCampaignFiles(), (std::vector<std::string>{"BattleClient.ini"}));
  // inner01.txt is in the archive too, but no list shows it: a MIX finds its entries by hash, so
  // only names known from elsewhere can be listed.
  EXPECT_EQ(vfs.listFiles(), (std::vector<std::string>{"BattleClient.ini"}));
}

TEST(MountedContent, ActiveContentAndFileNames) {
  MountedContent content;
  EXPECT_EQ(content.getActiveEngine(), EngineType::RedAlert2);
  EXPECT_EQ(content.getActiveProfile().id, "ra2");
  EXPECT_EQ(MountedContent::getVersion(), "0.1");
  EXPECT_EQ(content.getEngineBaseFileName("rules.ini"), "rules.ini");
  EXPECT_EQ(content.getMenuVideoFileName(), "ra2ts_l.bik");
  try {
    content.setActiveEngine("TiberianSun");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Unsupported engine type TiberianSun");
  }
  LogCapture log;
  content.setActiveEngine("YurisRevenge");
  EXPECT_TRUE(log.contains("[Engine] Active engine: YurisRevenge"));
  // The same base name gives another file once the engine changes, so callers can go on asking for
  // rules.ini.
  EXPECT_EQ(content.getEngineBaseFileName("rules.ini"), "rulesmd.ini");
  EXPECT_EQ(content.getMenuVideoFileName(), "ra2ts_l_yr.bik");
  EXPECT_EQ(content.getReplayDir(), "replays");
  content.setActiveMod("mymod");
  // An active mod moves the replays into a folder of its own.
  EXPECT_EQ(content.getReplayDir(), "mods/mymod/replays");
  content.initVfs(contentProfile("yr"), rfsOf(GameFolder{}));
  // Puts everything back at once: the mod is cleared, the engine returns to its default and the
  // file system is gone.
  content.reset();
  EXPECT_FALSE(content.getActiveMod());
  EXPECT_EQ(content.getActiveEngine(), EngineType::RedAlert2);
  EXPECT_EQ(content.getVfs(), nullptr);
  // vfs() throws where getVfs() returns null, so code that may run before mounting has to use
  // getVfs().
  EXPECT_THROW(content.vfs(), std::logic_error);
}

TEST(LazyResourceCollection, BuildsOnceUnderTheRequestedSpelling) {
  GameFolder folder;
  folder.add("ra2.mix", mixWith({{"rules.ini", "[General]"}}));
  int builds = 0;
  // The counter shows how often a file is really built, as opposed to being served from the
  // collection. The collection is declared outside the block below so that it outlives the content
  // it is registered with.
  LazyResourceCollection<std::string> texts([&](VirtualFile file) {
    ++builds;
    return std::make_shared<std::string>(file.readAsString());
  });
  {
    MountedContent content;
    content.registerCollection(texts);
    content.initVfs(contentProfile("ra2"), rfsOf(folder));
    content.vfs().addMixFile("ra2.mix");
    EXPECT_EQ(*texts.get("rules.ini"), "[General]");
    // Both calls return the same pointer, and with the one before that makes three requests for a
    // single build.
    EXPECT_EQ(texts.get("rules.ini"), texts.get("rules.ini"));
    EXPECT_EQ(builds, 1);
    // Built objects are kept by the exact spelling asked for, so this one is built again, although
    // has() finds the file in any spelling.
    texts.get("RULES.INI");
    EXPECT_EQ(builds, 2);
    EXPECT_TRUE(texts.has("Rules.Ini"));
    LogCapture log;
    // A missing file gives null and a log line that ends with the mounted archives; the builder is
    // not called.
    EXPECT_EQ(texts.get("missing.ini"), nullptr);
    EXPECT_TRUE(log.contains("[LazyResourceCollection.get] not found in VFS missing.ini [ra2.mix]"));
    content.initVfs(contentProfile("ra2"), rfsOf(folder));  // a re-mount forgets what was built
    EXPECT_EQ(texts.size(), 0u);
    content.vfs().addMixFile("ra2.mix");
    texts.get("rules.ini");
    // The new mount cleared the collection, so the same spelling is built a third time.
    EXPECT_EQ(builds, 3);
  }
  // The content is gone: the collection is empty and no longer reads its file system.
  EXPECT_EQ(texts.size(), 0u);
  EXPECT_FALSE(texts.has("rules.ini"));
  LogCapture log;
  // With its content destroyed the collection must have let go of the file system, so this returns
  // null instead of reading through a dead pointer.
  EXPECT_EQ(texts.get("rules.ini"), nullptr);
}

TEST(Engine, FacadeServesThePageContent) {
  GameFolder folder;
  folder.add("ra2.mix", mixWith({{"rules.ini", "[General]"}}));
  LazyResourceCollection<std::string> texts(
      [](VirtualFile file) { return std::make_shared<std::string>(file.readAsString()); });
  // The facade is static and outlives this test, while the collection is a local object. That is
  // why it is unregistered at the end.
  Engine::registerCollection(texts);
  Engine::initVfs(contentProfile("yr"), rfsOf(folder));
  Engine::vfs().addMixFile("ra2.mix");
  EXPECT_EQ(&Engine::vfs(), Engine::content().getVfs());
  EXPECT_EQ(Engine::getActiveEngine(), EngineType::YurisRevenge);
  EXPECT_EQ(*texts.get("rules.ini"), "[General]");
  MountedContent other;  // an instance of its own leaves the page's alone
  other.initVfs(contentProfile("ra2"), rfsOf(GameFolder{}));
  EXPECT_EQ(Engine::getActiveEngine(), EngineType::YurisRevenge);
  // The other content was mounted from an empty folder, so rules.ini is still found only if the
  // two share no file system.
  EXPECT_TRUE(Engine::vfs().fileExists("rules.ini"));
  // Drops the file system and empties the registered collections with it.
  Engine::destroy();
  EXPECT_EQ(Engine::getVfs(), nullptr);
  EXPECT_EQ(texts.size(), 0u);
  Engine::unregisterCollection(texts);
}
