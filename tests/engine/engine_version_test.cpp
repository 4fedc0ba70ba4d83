#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/version.h"

// The engine reports the version that the file VERSION, its one source, states.
TEST(EngineVersion, ReportsTheProductVersion) {
  std::ifstream in(std::string(KESTRUM_TEST_DATA_DIR) + "/../../VERSION");
  ASSERT_TRUE(in) << "cannot read VERSION at the repository root";
  std::string version;
  std::getline(in, version);
  EXPECT_EQ(kestrum::engineVersion(), version);
  EXPECT_EQ(kestrum::productName(), "Kestrum");
}
