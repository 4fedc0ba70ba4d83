// libFuzzer target for the archive readers: reads arbitrary bytes as a MIX
// archive (every layout, every entry opened, entries read again as nested
// archives), again as a MIX over a range source (as the page mounts
// archives: it must parse and open exactly as over bytes in memory; a
// difference aborts), as an IDX index with itself as the BAG, and mounts them as a
// game folder through the whole start-up order. Built with
// KESTRUM_FUZZ_MIX_MOUNT=0 it leaves out the mount and fuzzes the readers
// alone. Built and run by run-mix-fuzz.sh under ASan and UBSan.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>

#include "base/log.h"
#include "data/audio_data/idx_bag_file.h"
#include "data/content/mounted_content.h"
#include "data/mix/mix_file.h"

#ifndef KESTRUM_FUZZ_MIX_MOUNT
#define KESTRUM_FUZZ_MIX_MOUNT 1
#endif

namespace {

using namespace kestrum;
using namespace kestrum::data;

void quiet(LogLevel, std::string_view) {}

void readMix(const VirtualFile& file, int depth) {
  try {
    MixFile mix(file);
    for (const auto& entry : mix.entries()) {
      try {
        auto inner = mix.openFileByHash(entry.hash, "entry");
        if (depth < 2) readMix(inner, depth + 1);
      } catch (const std::exception&) {}
    }
  } catch (const std::exception&) {}
}

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  void read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) throw IOError("out of range");
    std::copy_n(bytes_.begin() + std::ptrdiff_t(offset), out.size(), out.begin());
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// What one way of opening an entry gave: its bytes, or that it failed.
std::optional<std::vector<std::uint8_t>> entryBytes(const MixFile& mix, std::uint32_t hash) {
  try {
    const auto file = mix.openFileByHash(hash, "entry");
    return std::vector<std::uint8_t>(file.getBytes().begin(), file.getBytes().end());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void compareRanged(const VirtualFile& file) {
  std::optional<MixFile> whole, ranged;
  try {
    whole.emplace(file);
  } catch (const std::exception&) {}
  try {
    ranged.emplace(std::make_shared<MemorySource>(file.getBytes()), "fuzz.mix");
  } catch (const std::exception&) {}
  if (whole.has_value() != ranged.has_value()) std::abort();
  if (!whole) return;
  const auto& a = whole->entries();
  const auto& b = ranged->entries();
  const auto sameEntry = [](const MixEntry& x, const MixEntry& y) {
    return x.hash == y.hash && x.offset == y.offset && x.length == y.length;
  };
  if (whole->layout() != ranged->layout() || whole->dataStart() != ranged->dataStart() ||
      !std::equal(a.begin(), a.end(), b.begin(), b.end(), sameEntry))
    std::abort();
  for (const auto& entry : a)
    if (entryBytes(*whole, entry.hash) != entryBytes(*ranged, entry.hash)) std::abort();
}

void readIdxBag(const VirtualFile& file) {
  try {
    auto bank = AudioBagFile::fromVirtualFile(file, parseIdxFile(file.getBytes()));
    for (const auto& name : bank.getFileList()) {
      try {
        (void)bank.openFile(name);
      } catch (const std::exception&) {}
    }
  } catch (const std::exception&) {}
}

#if KESTRUM_FUZZ_MIX_MOUNT
void mountAsGame(const std::uint8_t* data, std::size_t size) {
  auto dir = std::make_shared<MemoryDirectory>("gameres");
  std::vector<std::uint8_t> bytes(data, data + size);
  for (const char* name :
       {"ra2.mix", "language.mix", "multi.mix", "expand01.mix", "audio.bag", "audio.idx", "INI/rules (1).ini"})
    dir->addFile(name, bytes);
  MountedContent content;
  content.initRfs(dir);
  content.initVfs(contentProfile("ra2"));
  try {
    content.mountImportedGame();
    content.prepareMatchContent();
  } catch (const std::exception&) {}
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setLogSink(&quiet);
  auto file = VirtualFile::fromBytes(ByteBuffer(data, data + size), "fuzz.mix");
  readMix(file, 0);
  compareRanged(file);
  readIdxBag(file);
#if KESTRUM_FUZZ_MIX_MOUNT
  // A whole start-up mount is slow under the sanitizers: one input in four
  // (chosen by its first byte, so a crash reproduces) takes that path.
  if (size > 0 && (data[0] & 3) == 0) mountAsGame(data, size);
#endif
  return 0;
}
