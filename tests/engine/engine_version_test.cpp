#include <gtest/gtest.h>

#include "data/engine_version.h"

TEST(EngineVersion, ReportsTheProductVersion) {
  EXPECT_EQ(kestrum::data::engineVersion(), "0.1.0-beta.3");
  EXPECT_EQ(kestrum::data::productName(), "Kestrum");
}
