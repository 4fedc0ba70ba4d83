// kestrum-check-sources: the engine's layer and determinism checks, and the
// agreement of every file that states the product version.
//
//   kestrum-check-sources [ROOT]     ROOT is the repository (default: .)
//
// Prints one line per finding ("path:line: what and why") and a summary;
// exits 0 when there are none, 1 when there are, 2 when ROOT holds no engine.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "source-check/source_checks.h"
#include "source-check/version_check.h"

namespace fs = std::filesystem;
using namespace kestrum::checks;

namespace {

std::optional<std::string> readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every checked source under the three layers, in path order.
std::vector<SourceFile> engineSources(const fs::path& root) {
  std::vector<SourceFile> files;
  for (const char* layer : {"frontend/base", "frontend/data", "frontend/sim"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
      if (!entry.is_regular_file() || !isCheckedSourceName(entry.path().filename().string())) continue;
      auto text = readText(entry.path());
      if (!text) throw std::runtime_error("cannot read " + entry.path().string());
      files.push_back({fs::relative(entry.path(), root).generic_string(), std::move(*text)});
    }
  }
  std::stable_sort(files.begin(), files.end(),
                   [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))) {
    std::cerr << "Usage: kestrum-check-sources [ROOT]\n"
                 "Checks the engine's layer includes and the simulation's determinism rules under ROOT/frontend,\n"
                 "and that package.json and package-lock.json state the version in ROOT/VERSION.\n";
    return argc > 2 ? 2 : 0;
  }
  const fs::path root = argc == 2 ? fs::path(argv[1]) : fs::current_path();
  for (const char* layer : {"frontend/base", "frontend/data", "frontend/sim"}) {
    if (!fs::is_directory(root / layer)) {
      std::cerr << "kestrum-check-sources: no " << layer << " under " << root.string() << "\n";
      return 2;
    }
  }
  try {
    const auto files = engineSources(root);
    auto findings = checkSources(files);
    auto versions = checkVersions(
        {readText(root / "VERSION"), readText(root / "package.json"), readText(root / "package-lock.json")});
    findings.insert(findings.end(), versions.begin(), versions.end());
    for (const auto& finding : findings) std::cout << formatFinding(finding) << "\n";
    std::cout << "source checks: " << files.size() << " files, " << findings.size()
              << (findings.size() == 1 ? " finding" : " findings") << "\n";
    return findings.empty() ? 0 : 1;
  } catch (const std::exception& error) {
    std::cerr << "kestrum-check-sources: " << error.what() << "\n";
    return 2;
  }
}
