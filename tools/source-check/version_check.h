#pragma once
// The one version source: the file VERSION at the repository root holds the
// product version ("0.1.0-beta.3": MAJOR.MINOR.PATCH with an optional
// pre-release). CMake reads it for the host and the engine, the front end's
// bundler and test runner read it for the page; npm's package.json and
// package-lock.json must state it too, since npm reads no other file, and
// this check says when they drift (scripts/set-version.sh writes all three).
#include <optional>
#include <string>
#include <vector>

#include "source-check/source_checks.h"

namespace kestrum::checks {

struct VersionSources {
  std::optional<std::string> versionFile;  // VERSION; nullopt when missing
  std::optional<std::string> packageJson;
  std::optional<std::string> packageLock;
};

// True for MAJOR.MINOR.PATCH with an optional "-pre.release" of letters, digits, '.' and '-'.
bool isProductVersion(std::string_view text);

std::vector<Finding> checkVersions(const VersionSources& sources);

}  // namespace kestrum::checks
