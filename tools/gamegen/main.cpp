// kestrum-gamegen: writes a synthetic game folder of the project's own making,
// so that the program (and its tests) can run without the real game.
//
//   kestrum-gamegen OUT_DIR                 the small complete game (both games' archives)
//   kestrum-gamegen OUT_DIR --ra2-only      without the expansion's archives
//   kestrum-gamegen OUT_DIR --large MIB     a big folder for benchmarks
//
// Exit status: 0 when the folder was written, 1 when writing failed, 2 for
// a usage error (nothing is written then).
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "file_output.h"
#include "gamegen/writers/game_folder.h"
#include "large_game.h"

namespace {

namespace fs = std::filesystem;
using kestrum::gamegen::kLargeStepMiB;
using kestrum::gamegen::kMaxLargeMiB;
using kestrum::gamegen::kMaxLargeSteps;

constexpr int kWriteFailed = 1;
constexpr int kUsageError = 2;

std::string usageText() {
  return "Usage: kestrum-gamegen OUT_DIR [--ra2-only] [--large MIB] [--bench-map]\n"
         "Writes a synthetic game folder that the program can import in place of\n"
         "the real game (both games' archives unless --ra2-only).\n"
         "  --ra2-only   leave out the expansion's archives\n"
         "  --large MIB  add patch archives for benchmarks: the size is rounded up\n"
         "               to whole steps of about " +
         std::to_string(kLargeStepMiB) + " MiB (one archive each), at most\n" + "               " +
         std::to_string(kMaxLargeSteps) + " steps (" + std::to_string(kMaxLargeMiB) + " MiB)\n" +
         "  --bench-map  add a 200 x 200 map, kbench.map, for drawing benchmarks\n"
         "  --help       this text\n"
         "Exit status: 0 written, 1 writing failed, 2 usage error.\n";
}

int usageError(const std::string& message) {
  std::cerr << "kestrum-gamegen: " << message << " (see kestrum-gamegen --help)\n";
  return kUsageError;
}

// A whole number of MiB from 1 to kMaxLargeMiB, digits only: a sign, spaces
// or a unit are refused rather than read as something else.
std::optional<std::uint64_t> parseMiB(std::string_view text) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + std::uint64_t(c - '0');
  }
  if (value == 0 || value > kMaxLargeMiB) return std::nullopt;
  return value;
}

// The free space where OUT_DIR is (or will be) created.
std::optional<std::uint64_t> freeBytesFor(const fs::path& out) {
  std::error_code ec;
  fs::path probe = fs::absolute(out, ec);
  while (!probe.empty() && !fs::exists(probe, ec)) {
    if (probe == probe.parent_path()) break;
    probe = probe.parent_path();
  }
  auto info = fs::space(probe, ec);
  if (ec) return std::nullopt;
  return info.available;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  bool expansion = true;
  bool optionsEnded = false;
  std::uint64_t largeMiB = 0;
  bool benchMap = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!optionsEnded && (arg == "--help" || arg == "-h")) {
      std::cout << usageText();
      return 0;
    }
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg == "--ra2-only") {
      expansion = false;
    } else if (!optionsEnded && arg == "--bench-map") {
      benchMap = true;
    } else if (!optionsEnded && arg == "--large") {
      if (i + 1 >= argc) return usageError("--large needs a size in MiB");
      auto size = parseMiB(argv[++i]);
      if (!size)
        return usageError("--large needs a whole number of MiB from 1 to " + std::to_string(kMaxLargeMiB) + ", not \"" +
                          argv[i] + "\"");
      largeMiB = *size;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      return usageError("unknown option " + std::string(arg));
    } else if (out.empty()) {
      out = arg;
    } else {
      return usageError("only one output folder may be given");
    }
  }
  if (out.empty()) return usageError("missing OUT_DIR");
  if (largeMiB && !expansion) return usageError("--large writes both games' archives; leave out --ra2-only");
  if (benchMap && !expansion) return usageError("--bench-map needs the expansion's archives; leave out --ra2-only");
  try {
    if (largeMiB) {
      const std::uint64_t steps = (largeMiB + kLargeStepMiB - 1) / kLargeStepMiB;
      const std::uint64_t needed = steps * kLargeStepMiB * 1024 * 1024;
      if (auto available = freeBytesFor(out); available && *available < needed) {
        std::cerr << "kestrum-gamegen: cannot write " << out << ": " << steps * kLargeStepMiB << " MiB needed, "
                  << *available / (1024 * 1024) << " MiB free\n";
        return kWriteFailed;
      }
      std::cerr << "writing about " << steps * kLargeStepMiB << " MiB to " << out << '\n';
      auto stats = kestrum::gamegen::writeLargeGameFolder(out, largeMiB * 1024 * 1024);
      std::cerr << "wrote " << stats.archives << " archives, " << stats.entries << " entries, " << stats.archiveBytes
                << " archive bytes\n";
      return 0;
    }
    auto folder = kestrum::gamegen::generateGameFolder({.expansion = expansion, .benchMap = benchMap});
    for (const auto& file : folder.files) kestrum::gamegen::writeFileOrThrow(fs::path(out) / file.path, file.bytes);
    std::cerr << "wrote " << folder.files.size() << " files to " << out << '\n';
  } catch (const std::exception& e) {
    std::cerr << "kestrum-gamegen: " << e.what() << '\n';
    return kWriteFailed;
  }
  return 0;
}
