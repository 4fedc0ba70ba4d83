// Archives kept outside the engine's memory (the page's buffers) mount over
// range sources: the mount reads headers only, an entry's bytes are read when
// it is opened, and everything resolves and opens exactly as when the whole
// archives were read into memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "base/log.h"
#include "data/content/mounted_content.h"
#include "data/mix/mix_file.h"
#include "data/vfs/real_file_system.h"
#include "gamegen/writers/game_folder.h"

using namespace kestrum;
using namespace kestrum::data;
using kestrum::gamegen::GameFolder;
using kestrum::gamegen::generateGameFolder;

namespace {

// Shared by the sources one directory opens, so a test can compare the total before and after a
// step.
struct ReadCount {
  std::uint64_t bytes = 0;
};

// Serves ranges of a byte array and counts what is asked of it. Reads that throw are not counted.
class CountingSource final : public ByteSource {
 public:
  CountingSource(std::vector<std::uint8_t> bytes, std::shared_ptr<ReadCount> count)
      : bytes_(std::move(bytes)), count_(std::move(count)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  void read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    // The size is compared with what remains after the offset, because offset plus size could
    // overflow. The first test keeps that subtraction from wrapping below zero.
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) throw IOError("out of range");
    std::copy_n(bytes_.begin() + std::ptrdiff_t(offset), out.size(), out.begin());
    count_->bytes += out.size();
  }

 private:
  std::vector<std::uint8_t> bytes_;
  // Held through a pointer so that the const read can still add to it.
  std::shared_ptr<ReadCount> count_;
};

// A directory that keeps its files and hands out range sources, as the page does.
class RangedDirectory final : public MemoryDirectory {
 public:
  RangedDirectory() : MemoryDirectory("gameres") {}
  // The copy made here goes through the base class and is not counted; only reads through the
  // returned source are.
  std::shared_ptr<const ByteSource> openSource(std::string_view path) const override {
    std::vector<std::uint8_t> bytes(std::size_t(fileSize(path)));
    readRange(path, 0, bytes);
    return std::make_shared<CountingSource>(std::move(bytes), count);
  }
  std::shared_ptr<ReadCount> count = std::make_shared<ReadCount>();
};

void quiet(LogLevel, std::string_view) {}

// (This Emscripten's libc++ has no std::ranges::equal.)
bool sameBytes(const VirtualFile& a, const VirtualFile& b) {
  // Passing both ends makes files of different length unequal instead of reading past the shorter
  // one.
  const auto x = a.getBytes();
  const auto y = b.getBytes();
  return std::equal(x.begin(), x.end(), y.begin(), y.end());
}

// Both directories go through identical steps, so a difference between the two results comes from
// how archives are read. The files are added first, because mounting looks for them in the
// directory.
template <typename Directory>
std::unique_ptr<MountedContent> mounted(const GameFolder& folder, std::shared_ptr<Directory> dir) {
  for (const auto& file : folder.files) dir->addFile(file.path, file.bytes);
  auto content = std::make_unique<MountedContent>();
  content->initRfs(dir);
  content->initVfs(contentProfile("yr"));
  content->mountImportedGame();
  return content;
}

}  // namespace

TEST(VirtualFileSystem, RangedArchivesMountAndOpenAsArchivesInMemory) {
  auto previous = setLogSink(&quiet);
  const GameFolder folder = generateGameFolder();
  std::uint64_t archiveBytes = 0;
  for (const auto& file : folder.files)
    if (file.path.ends_with(".mix") || file.path.ends_with(".bag")) archiveBytes += file.bytes.size();

  const auto whole = mounted(folder, std::make_shared<MemoryDirectory>("gameres"));
  auto rangedDir = std::make_shared<RangedDirectory>();
  const auto ranged = mounted(folder, rangedDir);
  // Taken before any entry is opened, since later reads add to the same counter.
  const std::uint64_t mountReads = rangedDir->count->bytes;
  EXPECT_LT(mountReads, archiveBytes / 2) << "the mount reads indexes, not archives";
  EXPECT_TRUE(ranged->vfs().hasArchive("audio.bag"));

  const auto& a = whole->vfs().mountedArchives();
  const auto& b = ranged->vfs().mountedArchives();
  ASSERT_EQ(a.size(), b.size());
  std::size_t entries = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i].descriptor.id);
    // The lists are walked in step, so equal positions must hold the same archive; this also
    // checks that the mount order matches.
    ASSERT_EQ(a[i].descriptor.id, b[i].descriptor.id);
    EXPECT_EQ(a[i].descriptor.provenance, b[i].descriptor.provenance);
    // Null for an archive that is not a MIX file, which sends both sides to the comparison by
    // listed name.
    const auto* mixA = dynamic_cast<const MixFile*>(a[i].archive.get());
    const auto* mixB = dynamic_cast<const MixFile*>(b[i].archive.get());
    ASSERT_EQ(mixA != nullptr, mixB != nullptr);
    if (!mixA) {  // sound banks and loose files: every file they list opens alike
      for (const auto& name : a[i].archive->listFiles()) {
        const VirtualFile expected = a[i].archive->openFile(name);
        const VirtualFile fromRange = b[i].archive->openFile(name);
        ASSERT_TRUE(sameBytes(expected, fromRange)) << name;
        ++entries;
      }
      continue;
    }
    EXPECT_FALSE(mixA->ranged());
    EXPECT_TRUE(mixB->ranged()) << "nested archives are ranged too";
    for (const auto& entry : mixA->entries()) {
      // The counter is sampled around the ranged open alone. The exact difference shows that the
      // bytes are read during the open, not later, and that the index is not read again.
      const std::uint64_t before = rangedDir->count->bytes;
      const VirtualFile fromRange = mixB->openFileByHash(entry.hash, "entry");
      EXPECT_EQ(rangedDir->count->bytes - before, entry.length) << "an entry reads its own range";
      const VirtualFile expected = mixA->openFileByHash(entry.hash, "entry");
      ASSERT_TRUE(sameBytes(expected, fromRange));
      ++entries;
    }
  }
  // Guards against passing with empty archives, where the loops above would compare nothing.
  EXPECT_GT(entries, 10u);
  EXPECT_EQ(whole->vfs().openFile("rulesmd.ini").readAsString(), ranged->vfs().openFile("rulesmd.ini").readAsString());
  setLogSink(previous);
}

// The first six bytes hold the entry count, 1, and the body size, 2000 (d0 07 00 00, low byte
// first). The twelve after them are the entry's hash, offset 0 and length 2000.
TEST(MixFile, RangedEntriesPastTheEndFailWhenOpened) {
  // Old layout, one entry claiming 2,000 bytes of a 1,000-byte body.
  std::vector<std::uint8_t> bytes = {1, 0, 0xd0, 0x07, 0, 0, 0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0, 0xd0, 0x07, 0, 0};
  // Adds 1,000 bytes after the 18 of the header, so the file has 1,018 in all.
  bytes.resize(bytes.size() + 1000, 'x');
  auto count = std::make_shared<ReadCount>();
  MixFile mix(std::make_shared<CountingSource>(bytes, count), "cut.mix");
  EXPECT_EQ(count->bytes, 92u + 18u) << "a 92-byte layout probe and the 18-byte header, nothing of the body";
  // The hash bytes 11 22 33 44 are stored low byte first. The entry is listed although its data is
  // cut short, because its range is not checked while mounting.
  EXPECT_TRUE(mix.containsHash(0x44332211));
  // The entry would end at byte 2,018 of 1,018. The error names a bad archive rather than passing
  // on the source's IOError.
  EXPECT_THROW(mix.openFileByHash(0x44332211, "x"), InvalidArchiveError);
}
