/*
 * Runs the version check on texts held in memory: VERSION, package.json and package-lock.json go
 * in as optional strings, with std::nullopt for a file that is not there. Two helpers build the
 * JSON texts, and several tests compare the findings as formatted lines, which pins file name,
 * line number and wording together.
 */
#include <gtest/gtest.h>

#include "source-check/version_check.h"

using kestrum::checks::checkVersions;
using kestrum::checks::formatFinding;
using kestrum::checks::isProductVersion;
using kestrum::checks::VersionSources;

namespace {

std::string packageJson(const std::string& version) {
  return "{\n  \"name\": \"kestrum-frontend\",\n  \"version\": \"" + version + "\",\n  \"private\": true\n}\n";
}

std::string packageLock(const std::string& top, const std::string& root) {
  return "{\n  \"name\": \"kestrum-frontend\",\n  \"version\": \"" + top +
         "\",\n  \"lockfileVersion\": 3,\n  \"packages\": {\n    \"\": {\n      \"name\": \"kestrum-frontend\",\n"
         "      \"version\": \"" +
         root + "\"\n    },\n    \"node_modules/three\": { \"version\": \"0.183.2\" }\n  }\n}\n";
}

}  // namespace

TEST(VersionCheck, AgreeingFilesPass) {
  EXPECT_TRUE(
      checkVersions({"0.1.0-beta.3\n", packageJson("0.1.0-beta.3"), packageLock("0.1.0-beta.3", "0.1.0-beta.3")})
          .empty());
}

TEST(VersionCheck, EachDriftIsNamedWithItsLine) {
  // The lock's top version agrees with VERSION and its root entry does not, so the lock adds one
  // finding, after the one for package.json.
  const auto findings = checkVersions({"0.2.0\n", packageJson("0.1.0-beta.3"), packageLock("0.2.0", "0.1.0")});
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(
      formatFinding(findings[0]),
      "package.json:3: the version is \"0.1.0-beta.3\" but VERSION says \"0.2.0\"; run scripts/set-version.sh 0.2.0");
  EXPECT_EQ(formatFinding(findings[1]),
            "package-lock.json:8: the root package's version is \"0.1.0\" but VERSION says \"0.2.0\"; run "
            "scripts/set-version.sh 0.2.0");
}

TEST(VersionCheck, MissingOrBrokenSourcesAreFindings) {
  EXPECT_EQ(checkVersions({std::nullopt, packageJson("1.0.0"), packageLock("1.0.0", "1.0.0")}).size(), 1u);
  // All three texts agree on "1.0", yet one finding comes back, because the form needs three
  // numbers.
  EXPECT_EQ(checkVersions({"1.0\n", packageJson("1.0"), packageLock("1.0", "1.0")}).size(), 1u);
  const auto broken = checkVersions({"1.0.0\n", std::string("{ \"version\": "), std::nullopt});
  ASSERT_EQ(broken.size(), 2u);
  EXPECT_EQ(formatFinding(broken[0]), "package.json:1: is not valid JSON");
  EXPECT_EQ(formatFinding(broken[1]), "package-lock.json:1: missing");
}

TEST(VersionCheck, ProductVersionForm) {
  for (const char* good : {"0.1.0", "0.1.0-beta.3", "10.20.30-rc-1"}) EXPECT_TRUE(isProductVersion(good)) << good;
  // The last case ends in a newline, which this predicate refuses although checkVersions accepts a
  // VERSION text that ends in one.
  for (const char* bad : {"", "0.1", "0.1.0.4", "v0.1.0", "0.1.0-", "0.1.0-beta 3", "0..1", "0.1.0\n"})
    EXPECT_FALSE(isProductVersion(bad)) << bad;
}
