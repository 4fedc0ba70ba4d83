// Importing a game folder against `cp -r` of the same folder onto the same
// disk, side by side. The folder comes from KESTRUM_BENCH_GAME_DIR (make one
// with tests/bench/make_game_folder.mjs); the store and the copy are written to
// a scratch folder beside it. Both start from an empty destination with the
// source in the page cache and dirty pages flushed, so neither pays for the
// other's write-back. Run the pair interleaved, e.g.
//
//   KESTRUM_BENCH_GAME_DIR=/tmp/game kestrum_benchmarks --benchmark_filter='GameImport|CopyRecursively'
//       --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
//
// and compare the medians.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include "ratios.h"

#include <cstdlib>
#include <filesystem>

#include "host/game_import.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

struct Folders {
  fs::path source;
  fs::path scratch;
};

// nullopt (and the benchmark skipped) when no folder was named.
std::optional<Folders> benchFolders(benchmark::State& state) {
  const char* dir = std::getenv("KESTRUM_BENCH_GAME_DIR");
  if (!dir || !*dir || !fs::is_directory(dir)) {
    state.SkipWithError("set KESTRUM_BENCH_GAME_DIR to a game folder (tests/bench/make_game_folder.mjs)");
    return std::nullopt;
  }
  Folders folders{fs::canonical(dir), {}};
  folders.scratch = folders.source.parent_path() / (folders.source.filename().string() + ".bench-scratch");
  fs::create_directories(folders.scratch);
  return folders;
}

void emptyAndFlush(const fs::path& folder) {
  fs::remove_all(folder);
  ::sync();
}

void BM_GameImport(benchmark::State& state) {
  const auto folders = benchFolders(state);
  if (!folders) return;
  ::setenv("XDG_DATA_HOME", (folders->scratch / "data").c_str(), 1);
  for (auto _ : state) {
    state.PauseTiming();
    emptyAndFlush(folders->scratch / "data");
    state.ResumeTiming();
    auto result = kestrum::host::import_game_directory(folders->source.string());
    if (!result) {
      state.SkipWithError(result.error().c_str());
      break;
    }
    state.SetBytesProcessed(state.bytes_processed() + result.value()["totalBytes"].get<std::int64_t>());
  }
}

void BM_CopyRecursively(benchmark::State& state) {
  const auto folders = benchFolders(state);
  if (!folders) return;
  const std::string from = folders->source.string();
  const std::string to = (folders->scratch / "copy").string();
  for (auto _ : state) {
    state.PauseTiming();
    emptyAndFlush(to);
    state.ResumeTiming();
    const char* argv[] = {"cp", "-r", from.c_str(), to.c_str(), nullptr};
    pid_t child = 0;
    int status = 0;
    if (::posix_spawnp(&child, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
        ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("cp -r failed");
      break;
    }
  }
}

BENCHMARK(BM_GameImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CopyRecursively)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

const kestrum::bench::Ratio kImportRatio{"BM_GameImport", "BM_CopyRecursively", "game import against cp -r"};

}  // namespace
