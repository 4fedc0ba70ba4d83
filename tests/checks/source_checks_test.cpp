/*
 * Feeds small pieces of C++ text, each paired with a made-up path, to the source checker and
 * compares the findings with what is expected. The path matters as much as the text, since its
 * folders decide which rules apply. One-file snippets go through `check`, and the tables of
 * single-rule snippets through `expectCases`; the test of declarations in headers calls
 * `checkSources` itself, because it needs several files seen together. The tests pin which rule
 * fires, how many findings come back, their order and, in one place, the full message text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source-check/source_checks.h"

using kestrum::checks::checkSources;
using kestrum::checks::Finding;
using kestrum::checks::formatFinding;
using kestrum::checks::SourceFile;

namespace {

// Passes the snippet as the whole source set, so a container it loops over must be declared in the
// snippet itself for the checker to know its type.
std::vector<Finding> check(const std::string& path, const std::string& text) {
  return checkSources({SourceFile{path, text}});
}

// Used for failure messages. An empty list gives a placeholder, so a failed expectation of one
// finding still prints something readable.
std::string describe(const std::vector<Finding>& findings) {
  std::string out;
  for (const auto& f : findings) out += "[" + f.rule + "] " + formatFinding(f) + "\n";
  return out.empty() ? "(no findings)" : out;
}

struct Case {
  const char* code;
  const char* rule;  // the one finding expected; nullptr when the code is clean
};

// Stays `void` because `ASSERT_EQ` returns from the function it stands in. A wrong count therefore
// ends this table at that case, while a wrong rule or an unexpected finding is reported and the
// loop goes on.
void expectCases(const std::string& path, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    const auto findings = check(path, c.code);
    if (c.rule) {
      // Exactly one finding is required, so a snippet that trips its rule twice, or a second rule
      // as well, fails too. Stopping here also keeps `findings[0]` from being read on an empty
      // vector.
      ASSERT_EQ(findings.size(), 1u) << c.code << "\n" << describe(findings);
      EXPECT_EQ(findings[0].rule, c.rule) << c.code;
    } else {
      EXPECT_TRUE(findings.empty()) << c.code << "\n" << describe(findings);
    }
  }
}

}  // namespace

// The path lies under `frontend/sim`, where both the determinism and the layer rules hold. Several
// snippets vary the spelling rather than the offence: a call or loop split over lines, a container
// reached through an alias, a parameter or a function's return value. As one finding is expected,
// declaring an unordered container must not count by itself; walking it does.
TEST(SourceChecks, EachForbiddenFormInTheSimulationIsFound) {
  expectCases("frontend/sim/world/planted.cpp",
              {
                  {"double f(double x) { return std::sin(x); }", "platform-math"},
                  {"double f(double x) { return pow(x, 2.0); }", "platform-math"},
                  {"float f(float x) { return ::atan2f(x, 1.0f); }", "platform-math"},
                  {"double f(double x) { return std::sqrt(x); }", "platform-math"},
                  {"double f(double x) {\n  return std::exp(\n    x);\n}", "platform-math"},
                  {"void f(std::vector<int>& v) { std::sort(v.begin(), v.end()); }", "unstable-sort"},
                  {"void f(std::vector<int>& v) { std::ranges::sort(v); }", "unstable-sort"},
                  {"std::priority_queue<int> open;", "unstable-sort"},
                  {"int f() { return rand() % 6; }", "random-source"},
                  {"std::mt19937 generator(42);", "random-source"},
                  {"std::random_device device;", "random-source"},
                  {"std::uniform_int_distribution<int> die(1, 6);", "random-source"},
                  {"auto start = std::chrono::steady_clock::now();", "clock"},
                  {"unsigned seed = time(nullptr);", "clock"},
                  {"std::unordered_map<int, int> counts;\n"
                   "void f() { for (auto& [id, n] : counts) use(id, n); }",
                   "unordered-iteration"},
                  {"void f(const std::unordered_set<int>& ids) {\n  for (int id :\n       ids) use(id);\n}",
                   "unordered-iteration"},
                  {"std::unordered_map<int, int> counts;\nauto first = counts.begin();", "unordered-iteration"},
                  {"using Index = std::unordered_set<int>;\nIndex ids;\nvoid f() { for (int id : ids) use(id); }",
                   "unordered-iteration"},
                  {"std::unordered_map<int, int> build();\nvoid f() { for (auto& p : build()) use(p); }",
                   "unordered-iteration"},
                  {"#include \"data/vfs/virtual_file_system.h\"", "layer-include"},
                  {"#include \"data/content/engine.h\"", "layer-include"},
                  {"#include \"engine/bindings.h\"", "layer-include"},
              });
}

// Near misses of the forms above: functions that are merely named `pow` or `sin`, banned names
// inside comments, strings and a raw string, member calls such as `world.time()`, and unordered
// containers used for lookup by key. The `'\"'` and `1'000` snippet checks that quote characters
// and digit separators do not throw off the scan of what follows.
TEST(SourceChecks, CleanFormsPass) {
  expectCases(
      "frontend/sim/world/clean.cpp",
      {
          {"double f(double x) { return det::sin(x) + det::pow(x, 2) + det::sqrt(x); }", nullptr},
          {"double pow(double a, double b);\ndouble sin(double x) { return 0; }", nullptr},
          {"void f(std::vector<int>& v) { std::stable_sort(v.begin(), v.end()); }", nullptr},
          {"// std::sort and rand() are named here only in a comment\n/* std::pow(x, y) */ int x;", nullptr},
          {"const char* a = \"std::sort(v) rand() time(0)\";\nauto b = R\"x(std::pow(1, \"2\"))x\";", nullptr},
          {"char quote = '\"'; double y = det::cos(1.0); // \"\n int z = 1'000; double w = det::sin(z);", nullptr},
          {"int t = world.time() + clock_->time(); double s = prng.random();", nullptr},
          {"std::map<int, int> byId;\nvoid f() { for (auto& [id, n] : byId) use(id, n); }", nullptr},
          {"std::unordered_map<int, int> counts;\nbool has(int k) { return counts.find(k) != counts.end(); }", nullptr},
          {"std::unordered_map<int, int> counts;\nvoid f(std::vector<int>& order) { for (int k : order) "
           "use(counts.at(k)); }",
           nullptr},
          {"#include <cmath>\n#include \"base/js_number.h\"\n#include \"data/ini/ini_file.h\"\n#include "
           "\"sim/math/det_math.h\"",
           nullptr},
          {"// #include \"data/vfs/virtual_file_system.h\"\nint x;", nullptr},
      });
}

// The snippet breaks two rules, one with `std::sort` and one with `std::pow`, hence two findings
// under `frontend/sim` and none under the other folders.
TEST(SourceChecks, DeterminismRulesApplyOnlyToTheSimulation) {
  const char* code = "void f(std::vector<int>& v) { std::sort(v.begin(), v.end()); double y = std::pow(2.0, 3.0); }";
  EXPECT_TRUE(check("frontend/data/ini/x.cpp", code).empty());
  EXPECT_TRUE(check("frontend/base/x.cpp", code).empty());
  EXPECT_TRUE(check("host/app/x.cpp", code).empty());
  EXPECT_EQ(check("frontend/sim/x.cpp", code).size(), 2u);
}

// `data` may include `base` but not `sim`, and `base` may include neither. `sim` may take some
// `data` headers, such as the strings one, but not those under `data/vfs`, so the permission is
// finer than the top folder.
TEST(SourceChecks, LayerIncludes) {
  struct LayerCase {
    const char* path;
    const char* header;
    bool allowed;
  };
  const LayerCase cases[] = {
      {"frontend/base/a.cpp", "base/log.h", true},
      {"frontend/base/a.cpp", "data/ini/ini_file.h", false},
      {"frontend/base/a.h", "sim/math/det_math.h", false},
      {"frontend/data/a.cpp", "base/log.h", true},
      {"frontend/data/a.cpp", "data/vfs/real_file_system.h", true},
      {"frontend/data/a.cpp", "sim/random/prng.h", false},
      {"frontend/data/a.cpp", "engine/bindings.h", false},
      {"frontend/data/a.cpp", "ini_file.h", false},  // a bare name hides which layer it comes from
      {"frontend/sim/a.cpp", "data/strings/csf_file.h", true},
      {"frontend/sim/a.cpp", "data/vfs/resource_layer.h", false},
  };
  for (const auto& c : cases) {
    const auto quoted = check(c.path, std::string("#include \"") + c.header + "\"\n");
    const auto angled = check(c.path, std::string("#include <") + c.header + ">\n");
    EXPECT_EQ(quoted.empty(), c.allowed) << c.path << " " << c.header << "\n" << describe(quoted);
    // An angled name without a slash looks like a standard header such as `<cmath>`, so
    // `ini_file.h` is tried in its quoted form alone.
    if (std::string(c.header).find('/') != std::string::npos)
      EXPECT_EQ(angled.empty(), c.allowed) << c.path << " <" << c.header << ">";
  }
}

// The loop in `registry.cpp` is reported though `units_` is declared in the header it includes.
// `other.cpp` has a vector of the same name and does not include that header, so it must stay
// unreported: a declaration may not leak to unrelated files.
TEST(SourceChecks, UnorderedMembersDeclaredInAnIncludedHeaderAreKnown) {
  const std::vector<SourceFile> files = {
      {"frontend/sim/world/registry.h",
       "#pragma once\n#include <unordered_map>\nclass Registry {\n  std::unordered_map<int, Unit> units_;\n  void "
       "tick();\n};\n"},
      {"frontend/sim/world/registry.cpp",
       "#include \"sim/world/registry.h\"\n\nvoid Registry::tick() {\n  for (auto& [id, unit] : units_) "
       "unit.tick();\n}\n"},
      {"frontend/sim/world/other.cpp", "std::vector<Unit> units_;\nvoid f() { for (auto& u : units_) u.tick(); }\n"},
  };
  const auto findings = checkSources(files);
  ASSERT_EQ(findings.size(), 1u) << describe(findings);
  EXPECT_EQ(formatFinding(findings[0]),
            "frontend/sim/world/registry.cpp:4: range-for over unordered container `units_`: its order depends on the "
            "hash and the library, so peers walk it differently; use OrderedMap (base/containers/ordered_map.h) or "
            "sort the keys first");
}

// A marker needs a known rule, a reason and a place on the finding's own line. One that fails in
// any of these, or silences nothing, becomes a `marker` finding itself.
TEST(SourceChecks, AMarkerSilencesItsRuleOnItsLineOnly) {
  const std::string path = "frontend/sim/world/marked.cpp";
  const auto silenced = check(path,
                              "void f(std::vector<int>& ids) {\n"
                              "  std::sort(ids.begin(), ids.end());  // source-check: allow(unstable-sort) ids are "
                              "unique, so no two compare equal\n"
                              "}\n");
  EXPECT_TRUE(silenced.empty()) << describe(silenced);

  struct MarkerCase {
    const char* code;
    std::vector<std::string> rules;  // findings expected, in line order
  };
  // When both fall on one line, the rule's finding comes before the `marker` one; with the marker
  // a line earlier, the order turns round.
  const MarkerCase cases[] = {
      // the marker names another rule: the sort still counts, and the marker is stale
      {"std::sort(a, b);  // source-check: allow(platform-math) not this one", {"unstable-sort", "marker"}},
      // no reason given
      {"std::sort(a, b);  // source-check: allow(unstable-sort)", {"unstable-sort", "marker"}},
      // the marker sits on the line before, not on the finding's line
      {"// source-check: allow(unstable-sort) keys are unique\nstd::sort(a, b);", {"marker", "unstable-sort"}},
      {"int x;  // source-check: allow(no-such-rule) because", {"marker"}},
      {"int x;  // source-check: please", {"marker"}},
      {"double y = std::pow(2.0, 3.0);  /* source-check: allow(platform-math) constant folded at compile time */", {}},
  };
  for (const auto& c : cases) {
    const auto findings = check(path, c.code);
    std::vector<std::string> rules;
    for (const auto& f : findings) rules.push_back(f.rule);
    // Compares the whole list, so a missing, extra or reordered finding fails the case, and the
    // remaining cases still run.
    EXPECT_EQ(rules, c.rules) << c.code << "\n" << describe(findings);
  }
}
