#pragma once
// The source checks: what keeps the engine's layers apart and the
// simulation deterministic, read from the sources themselves.
//
// Model
// - Files are given with paths relative to the repository root, '/'
//   separated. A path under frontend/base/, frontend/data/ or frontend/sim/
//   puts the file in that layer; other files are not checked.
// - Layer includes: base includes only "base/...", data "base/..." and
//   "data/...", sim "base/...", "data/..." and "sim/..." but never the
//   resource file system ("data/vfs/...") or the `Engine` facade
//   ("data/content/..."). Angle-bracket includes of those folders count too.
// - In the simulation only: iteration over unordered containers (range-for
//   and begin()), the platform's transcendental functions, library sorts and
//   heaps whose tie order is unspecified, random sources other than the
//   game's generator, and clocks.
// - Matching runs on the code channel of SourceText: names inside comments
//   and literals never count. Unordered containers are recognised by their
//   declarations (members, locals, parameters, functions returning one,
//   aliases) in the file and in the project headers it includes.
// - A reviewed exception carries the marker comment
//   `source-check: allow(RULE) reason` on the line a finding names; the
//   marker silences that rule on that line only. A marker without a reason,
//   with an unknown rule, or that silences nothing is itself a finding.
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::checks {

enum class Layer { None, Base, Data, Sim };

struct SourceFile {
  std::string path;
  std::string text;
};

struct Finding {
  std::string path;
  int line = 0;
  std::string rule;  // the name a marker uses to allow it
  std::string message;
};

Layer layerOf(std::string_view path);

// Findings in file order, then line order.
std::vector<Finding> checkSources(const std::vector<SourceFile>& files);

// "path:line: message"
std::string formatFinding(const Finding& finding);

// True when a file name is C++ source the checks read (.h, .hpp, .cpp, .cc, .cxx, .inc, .ipp).
bool isCheckedSourceName(std::string_view name);

}  // namespace kestrum::checks
