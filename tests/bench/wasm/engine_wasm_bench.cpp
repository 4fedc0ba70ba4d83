// The engine's string-heavy and lookup-heavy paths as the page runs them, in
// WebAssembly under Node: parsing and serialising a rules-sized INI (about
// 1.8 MB), and resolving every name against 42, 84 and 168 mounted archives
// with the name index and with the scan it replaced. Prints the median of
// several runs per line; run_engine_wasm_bench.sh runs it from two builds (the
// libc++ setting on and off) and prints their ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/game_path.h"
#include "base/log.h"
#include "data/ini/ini_file.h"
#include "data/mix/mix_file.h"
#include "data/streams/hash_filename.h"
#include "data/vfs/virtual_file_system.h"

namespace {

using namespace kestrum;
using namespace kestrum::data;

double medianMs(int runs, const std::function<void()>& body) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    body();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::string rulesText() {
  std::string t;
  for (int s = 0; s < 3000; ++s) {
    t += "[OBJECT" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < 30; ++k) t += "Key" + std::to_string(k) + "=Value " + std::to_string(k) + " ; note\r\n";
  }
  t += "[BuildingTypes]\r\n";
  for (int i = 0; i < 5000; ++i) t += std::to_string(i) + "=B" + std::to_string(i) + "\r\n";
  return t;
}

std::shared_ptr<Archive> indexOnlyMix(const std::vector<std::uint32_t>& hashes) {
  ByteBuffer bytes;
  auto put = [&](std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(std::uint8_t(v >> (8 * i)));
  };
  put(std::uint32_t(hashes.size()), 2);
  put(0, 4);
  for (auto h : hashes) {
    put(h, 4);
    put(0, 4);
    put(0, 4);
  }
  return std::make_shared<MixFile>(VirtualFile::fromBytes(std::move(bytes), "bench.mix"));
}

void quiet(LogLevel, std::string_view) {}

// Archive a holds names [a * 500, a * 500 + 1000), as tests/bench/vfs_lookup_bench.cpp.
void resolveLines(int archives) {
  VirtualFileSystem vfs;
  std::vector<std::string> names;
  const int total = archives * 500 + 500;
  for (int n = 0; n < total; ++n) names.push_back("art/unit" + std::to_string(n) + ".shp");
  for (int a = 0; a < archives; ++a) {
    std::vector<std::uint32_t> hashes;
    for (int n = a * 500; n < a * 500 + 1000; ++n) hashes.push_back(hashFilename(names[std::size_t(n)]));
    ArchiveMetadata metadata;
    metadata.priority = (a % 3) * 100;
    vfs.addArchive(indexOnlyMix(hashes), "archive" + std::to_string(a) + ".mix", metadata);
  }
  std::size_t found = 0;
  const double indexed = medianMs(5, [&] {
    for (const auto& n : names) found += vfs.resolve(n).found;
  });
  const double scan = medianMs(3, [&] {
    for (const auto& n : names) {
      const std::string normalised = normalizeGamePath(n);
      const std::uint32_t hash = hashFilename(normalised);
      bool any = false;
      for (const auto& m : vfs.mountedArchives()) any |= m.archive->containsFileHashed(normalised, hash);
      found += any;
    }
  });
  std::printf("resolve every name, %3d archives: index %.3f us/name, scan %.3f us/name\n", archives,
              indexed * 1000 / double(names.size()), scan * 1000 / double(names.size()));
  if (found == 0) std::printf("(nothing found)\n");
}

}  // namespace

int main() {
  setLogSink(&quiet);
  const std::string text = rulesText();
  IniFile parsed = IniFile::fromText(text);
  std::size_t sink = 0;
  std::printf("ini parse %.2f ms\n", medianMs(7, [&] { sink += IniFile::fromText(text).getOrderedSections().size(); }));
  std::printf("ini toString %.2f ms\n", medianMs(7, [&] { sink += parsed.toString().size(); }));
  for (int archives : {42, 84, 168}) resolveLines(archives);
  return sink == 0;
}
