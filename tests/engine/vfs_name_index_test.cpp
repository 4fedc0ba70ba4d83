// The name index must answer exactly as asking every mounted archive in
// archive order did: random layouts of MIX, in-memory and unindexed archives
// are compared against that scan after every mount and unmount.
#include <gtest/gtest.h>

#include <random>

#include "base/game_path.h"
#include "base/log.h"
#include "data/mix/mem_archive.h"
#include "data/mix/mix_file.h"
#include "data/streams/hash_filename.h"
#include "data/vfs/virtual_file_system.h"
#include "gamegen/writers/game_folder.h"
#include "gamegen/writers/mix_writer.h"

using namespace kestrum;
using namespace kestrum::data;
using kestrum::gamegen::MixWriterEntry;
using kestrum::gamegen::textBytes;
using kestrum::gamegen::writeMix;

namespace {

// An archive that cannot tell its keys: the index must ask it for every name.
class UnindexedArchive final : public Archive {
 public:
  explicit UnindexedArchive(std::vector<std::string> names) : files_(std::move(names)) {}
  // Ignores case but compares slashes as they stand, so a path matches only in the form it was
  // stored in.
  bool containsFile(std::string_view name) const override {
    for (const auto& n : files_)
      if (equalsIgnoreCase(n, name)) return true;
    return false;
  }
  VirtualFile openFile(std::string_view name) const override {
    // Opens any name, held or not, so only containsFile() decides what this archive has.
    return VirtualFile::fromBytes(ByteBuffer(textBytes("unindexed")), std::string(name));
  }

 private:
  std::vector<std::string> files_;
};

// With only fourteen names, random archives often hold the same file. Some differ only in case or
// slashes, which the index has to treat just as the scan does.
const std::vector<std::string> kPool = {
    "rules.ini", "Rules.INI", "art.ini",      "INI/rulesmd.ini", "ini\\RULESMD.ini", "unittem.pal", "a.shp",
    "b.shp",     "c.shp",     "sounds/x.wav", "missing.ini",     "ra2.mix",          "SIDEBAR.SHP", "deep/er/path.pcx"};

// The lookup every name made before the index: ask each archive in archive order.
std::vector<std::string> scanHolders(const VirtualFileSystem& vfs, std::string_view name) {
  std::vector<std::string> ids;
  // Normalised once here, because the archives are asked directly and not through the file system,
  // which would otherwise do it.
  const std::string normalised = normalizeGamePath(name);
  for (const auto& a : vfs.mountedArchives())
    if (a.archive->containsFile(normalised)) ids.push_back(a.descriptor.id);
  return ids;
}

std::vector<std::string> indexedHolders(const VirtualFileSystem& vfs, std::string_view name) {
  std::vector<std::string> ids;
  const auto r = vfs.resolve(name);
  // Winner first, then the shadowed copies, which gives the same order as the scan, so the two
  // lists can be compared directly.
  if (r.found) ids.push_back(r.winner->id);
  for (const auto& d : r.shadowed) ids.push_back(d.id);
  return ids;
}

// A log sink that drops everything, as hundreds of mounts would otherwise flood the test output.
void quiet(LogLevel, std::string_view) {}

}  // namespace

TEST(VirtualFileSystem, NameIndexAnswersAsTheArchiveScan) {
  auto previous = setLogSink(&quiet);
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The generator's sequence depends only on the seed, so a failure reported for a seed can be
    // repeated.
    std::mt19937 random(seed);
    auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
    VirtualFileSystem vfs;
    std::vector<std::string> mounted;
    for (int step = 0; step < 40; ++step) {
      // About one step in four unmounts something, once there is anything to unmount.
      if (!mounted.empty() && pick(4) == 0) {
        const std::string name = mounted[pick(mounted.size())];
        vfs.removeArchive(name);
        // Takes out every entry of the name, because removeArchive() drops all mounts that share
        // it.
        std::erase(mounted, name);
      } else {
        std::vector<std::string> names;
        // One to five names; n is drawn once, before the loop, and not again on each pass.
        for (std::size_t i = 0, n = 1 + pick(5); i < n; ++i) names.push_back(kPool[pick(kPool.size())]);
        std::shared_ptr<Archive> archive;
        switch (pick(3)) {
          case 0: {
            std::vector<MixWriterEntry> entries;
            for (const auto& n : names) entries.push_back({n, std::nullopt, textBytes(n)});
            // A foreign entry whose hash is another name's: the MIX answers to that name too.
            if (pick(3) == 0) entries.push_back({"x", hashFilename(kPool[pick(kPool.size())]), textBytes("x")});
            archive = std::make_shared<MixFile>(VirtualFile::fromBytes(ByteBuffer(writeMix(entries)), "m.mix"));
            break;
          }
          case 1: {
            auto mem = std::make_shared<MemArchive>();
            for (const auto& n : names) {
              try {
                mem->addFile(VirtualFile::fromBytes(ByteBuffer(textBytes(n)), n), n);
              } catch (const std::runtime_error&) {  // two spellings of one name
              }
            }
            archive = mem;
            break;
          }
          default:
            archive = std::make_shared<UnindexedArchive>(names);
        }
        // Ten possible names for up to forty mounts make repeated names common.
        const std::string name = "arch" + std::to_string(pick(10)) + ".mix";
        ArchiveMetadata metadata;
        // The step number keeps ids apart when two mounts share a name; without it a swap of the
        // two would go unnoticed.
        metadata.id = name + "#" + std::to_string(step);
        // Only 0, 100 or 200, so ties are frequent and mount order has to settle them.
        metadata.priority = int(pick(3)) * 100;
        // A repeated name is refused about half the time, and only accepted mounts are remembered
        // for later removal.
        if (vfs.addArchive(archive, name, metadata, {.allowDuplicateNames = pick(2) == 0})) mounted.push_back(name);
      }
      // Every name is checked after every step, so an index left stale by a mount or unmount shows
      // up at once: 12 seeds, 40 steps and 14 names make 6720 comparisons.
      for (const auto& name : kPool) {
        SCOPED_TRACE(name);
        const auto expected = scanHolders(vfs, name);
        ASSERT_EQ(indexedHolders(vfs, name), expected);
        ASSERT_EQ(vfs.fileExists(name), !expected.empty());
        // Opening has to agree with finding: a name no archive holds gives an empty result, not an
        // exception.
        ASSERT_EQ(vfs.tryOpenFile(name).has_value(), !expected.empty());
      }
    }
  }
  setLogSink(previous);
}
