/*
 * Reduces the VERSION text to one validated string, then measures each npm manifest against it and
 * returns the disagreements as findings. A missing or malformed VERSION ends the run with that
 * single finding, since there is nothing to compare with. After that the manifests are handled
 * independently, so one that is absent or unparsable does not hide drift in the other.
 */
#include "source-check/version_check.h"

#include <cctype>
#include <nlohmann/json.hpp>

namespace kestrum::checks {
namespace {

bool isDigits(std::string_view s) {
  // Without this, an empty part would pass the loop, and "1..2" would count as three numeric
  // parts.
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The line (1-based) of the `nth` line (from 0) holding a "version" member,
// else 1. npm writes the top-level version first and the root package's second.
int lineOfVersion(const std::string& text, int nth) {
  int line = 1;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // The order of the operands matters: nth drops only on a line that matches, so it counts
    // matching lines, and two members on one line count once.
    if (std::string_view(text.data() + start, end - start).find("\"version\"") != std::string_view::npos && nth-- == 0)
      return line;
    start = end + 1;
    ++line;
  }
  return 1;
}

void compare(std::vector<Finding>& findings, const std::string& path, const std::string& text, int nth,
             const nlohmann::json& value, const std::string& where, const std::string& expected) {
  if (!value.is_string()) {
    findings.push_back({path, 1, "version", where + " states no version; VERSION says \"" + expected + "\""});
    return;
  }
  const auto stated = value.get<std::string>();
  if (stated == expected) return;
  findings.push_back(
      {path, lineOfVersion(text, nth), "version",
       where + " is \"" + stated + "\" but VERSION says \"" + expected + "\"; run scripts/set-version.sh " + expected});
}

// Walks the keys from the outside in and returns a copy of the value, or JSON null as soon as a
// step is not an object or lacks the key.
nlohmann::json member(const nlohmann::json& object, std::initializer_list<const char*> path) {
  const nlohmann::json* at = &object;
  for (const char* key : path) {
    if (!at->is_object() || !at->contains(key)) return nullptr;
    at = &(*at)[key];
  }
  return *at;
}

}  // namespace

bool isProductVersion(std::string_view text) {
  const std::size_t dash = text.find('-');
  std::string_view core = text.substr(0, dash);
  for (int part = 0; part < 3; ++part) {
    const std::size_t dot = core.find('.');
    if ((part < 2) != (dot != std::string_view::npos)) return false;
    if (!isDigits(core.substr(0, dot))) return false;
    core = dot == std::string_view::npos ? std::string_view() : core.substr(dot + 1);
  }
  if (dash == std::string_view::npos) return true;
  const std::string_view pre = text.substr(dash + 1);
  if (pre.empty()) return false;
  for (char c : pre)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
  return true;
}

std::vector<Finding> checkVersions(const VersionSources& sources) {
  std::vector<Finding> findings;
  if (!sources.versionFile) {
    findings.push_back({"VERSION", 1, "version", "missing: it is the one source of the product version"});
    return findings;
  }
  // Trailing whitespace, such as a final newline, is dropped before the exact comparisons; leading
  // whitespace stays and is rejected.
  std::string version = *sources.versionFile;
  while (!version.empty() && std::isspace(static_cast<unsigned char>(version.back()))) version.pop_back();
  if (!isProductVersion(version)) {
    findings.push_back(
        {"VERSION", 1, "version", "\"" + version + "\" is not a version (MAJOR.MINOR.PATCH, optionally -pre.release)"});
    return findings;
  }

  auto parse = [&](const std::optional<std::string>& text, const std::string& path) -> std::optional<nlohmann::json> {
    if (!text) {
      findings.push_back({path, 1, "version", "missing"});
      return std::nullopt;
    }
    // With exceptions turned off, bad input yields a discarded value, which becomes a finding.
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded()) {
      findings.push_back({path, 1, "version", "is not valid JSON"});
      return std::nullopt;
    }
    return json;
  };
  if (auto json = parse(sources.packageJson, "package.json"))
    compare(findings, "package.json", *sources.packageJson, 0, member(*json, {"version"}), "the version", version);
  if (auto json = parse(sources.packageLock, "package-lock.json")) {
    compare(findings, "package-lock.json", *sources.packageLock, 0, member(*json, {"version"}), "the version", version);
    compare(findings, "package-lock.json", *sources.packageLock, 1, member(*json, {"packages", "", "version"}),
            "the root package's version", version);
  }
  return findings;
}

}  // namespace kestrum::checks
