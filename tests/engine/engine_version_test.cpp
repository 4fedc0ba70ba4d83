#include <gtest/gtest.h>

#include "base/version.h"

TEST(EngineVersion, ReportsTheProductVersion) {
  EXPECT_EQ(kestrum::engineVersion(), "0.1.0-beta.3");
  EXPECT_EQ(kestrum::productName(), "Kestrum");
}
