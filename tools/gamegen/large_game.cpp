/*
 * Writes the small game's files first, then adds big patch archives until the archive bytes reach
 * the target. Each patch archive is built completely in memory before it goes to disk, and the
 * returned totals are summed along the way.
 */
#include "large_game.h"

#include <cstdio>
#include <filesystem>

#include "file_output.h"
#include "gamegen/writers/game_folder.h"
#include "gamegen/writers/mix_writer.h"

namespace kestrum::gamegen {
namespace {

// Entry bytes that differ from entry to entry without costing a random generator per byte.
std::vector<std::uint8_t> filler(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> out(size);
  // A xorshift state of zero would stay zero for ever; the + 1 keeps seed 0 away from it.
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; i += 4) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    for (std::size_t k = 0; k < 4 && i + k < size; ++k) out[i + k] = std::uint8_t(x >> (8 * k));
  }
  return out;
}

}  // namespace

LargeGameStats writeLargeGameFolder(const std::string& folder, std::uint64_t targetBytes) {
  LargeGameStats stats;
  const std::filesystem::path root(folder);
  for (const auto& file : generateGameFolder().files) {
    writeFileOrThrow(root / file.path, file.bytes);
    if (file.path.ends_with(".mix")) {
      stats.archiveBytes += file.bytes.size();
      ++stats.archives;
    }
  }
  // Patch archives of about 128 MiB: 4,000 entries of 32 KiB and one nested
  // archive of 512 entries, so mounting walks big indexes and nested ones.
  constexpr std::size_t kEntrySize = 32 * 1024;
  constexpr std::size_t kEntriesPerArchive = 4000;
  std::uint32_t serial = 0;
  // The small game's archives count toward the target, so a low target may add no patch archive at
  // all. One round adds 4000 x 32 KiB = 125 MiB plus 512 x 4 KiB = 2 MiB, and the file names run
  // from expand99.mix downwards.
  for (int n = kMaxLargeSteps; n > 0 && stats.archiveBytes < targetBytes; --n) {
    std::vector<MixWriterEntry> entries;
    std::vector<MixWriterEntry> nested;
    for (std::size_t i = 0; i < 512; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "n%02d_%04zu.shp", n, i);
      nested.push_back({name, std::nullopt, filler(4096, ++serial)});
    }
    char nestedName[32];
    std::snprintf(nestedName, sizeof nestedName, "ecache%02d.mix", n);
    entries.push_back({nestedName, std::nullopt, writeMix(nested)});
    for (std::size_t i = 0; i < kEntriesPerArchive; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "f%02d_%05zu.shp", n, i);
      entries.push_back({name, std::nullopt, filler(kEntrySize, ++serial)});
    }
    MixWriterOptions options;
    // Odd numbers are encrypted and even ones plain, so two rounds cover both layouts.
    options.layout = n % 2 ? MixWriterLayout::Encrypted : MixWriterLayout::Plain;
    auto bytes = writeMix(entries, options);
    char archiveName[32];
    std::snprintf(archiveName, sizeof archiveName, "expand%02d.mix", n);
    writeFileOrThrow(root / archiveName, bytes);
    stats.archiveBytes += bytes.size();
    // 4,001 outer entries, the nested archive among them, and 512 inner ones: 4,513 a round.
    stats.entries += entries.size() + nested.size();
    stats.archives += 2;
  }
  return stats;
}

}  // namespace kestrum::gamegen
