// kestrum-gamegen: writes a synthetic game folder of the project's own making,
// so that the program (and its tests) can run without the real game.
//
//   kestrum-gamegen OUT_DIR                 the small complete game (both games' archives)
//   kestrum-gamegen OUT_DIR --ra2-only      without the expansion's archives
//   kestrum-gamegen OUT_DIR --large SIZE    a big folder for benchmarks (SIZE in MiB)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "gamegen/writers/game_folder.h"
#include "large_game.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: kestrum-gamegen OUT_DIR [--ra2-only] [--large MIB]\n"
    "Writes a synthetic game folder that the program can import in place of the real game.\n"
    "  --ra2-only   leave out the expansion's archives\n"
    "  --large MIB  write a folder of about MIB mebibytes of archives (for benchmarks)\n";

int fail(const std::string& message) {
  std::cerr << "kestrum-gamegen: " << message << '\n';
  return 1;
}

bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  bool expansion = true;
  std::uint64_t largeMiB = 0;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--ra2-only") {
      expansion = false;
    } else if (arg == "--large") {
      if (i + 1 >= argc) return fail("--large needs a size in MiB");
      char* end = nullptr;
      largeMiB = std::strtoull(argv[++i], &end, 10);
      if (!end || *end || largeMiB == 0) return fail("--large needs a size in MiB");
    } else if (!arg.empty() && arg[0] == '-') {
      return fail("unknown option " + std::string(arg));
    } else if (out.empty()) {
      out = arg;
    } else {
      return fail("only one output folder may be given");
    }
  }
  if (out.empty()) {
    std::cerr << kUsage;
    return 1;
  }
  try {
    if (largeMiB) {
      auto stats = kestrum::gamegen::writeLargeGameFolder(out, largeMiB * 1024 * 1024);
      std::cerr << "wrote " << stats.archives << " archives, " << stats.entries << " entries, "
                << stats.archiveBytes << " archive bytes\n";
      return 0;
    }
    auto folder = kestrum::gamegen::generateGameFolder({.expansion = expansion});
    for (const auto& file : folder.files)
      if (!writeFile(std::filesystem::path(out) / file.path, file.bytes)) return fail("cannot write " + file.path);
    std::cerr << "wrote " << folder.files.size() << " files to " << out << '\n';
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  return 0;
}
