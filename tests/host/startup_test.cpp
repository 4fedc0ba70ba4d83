/*
 * Runs the startup hook against a test data folder, checking the folders it makes and the error
 * when a file is in the way, and separately checks that the descriptor limit is raised.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "data_home_fixture.h"
#include "host/app/startup.h"

namespace {

namespace fs = std::filesystem;

class Startup : public kestrum::test::DataHomeTest {};

TEST_F(Startup, CreatesTheAppDataFolderAndAnEmptyModStore) {
  // The umask belongs to the whole process, so it is fixed for a predictable mode and put back
  // before any ASSERT can leave the test.
  const mode_t old = ::umask(022);
  auto result = kestrum::host::run_startup_hook();
  ::umask(old);
  ASSERT_TRUE(result.ok()) << result.error();
  struct stat info {};
  ASSERT_EQ(::stat(appData().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);  // 0777 less the umask
  EXPECT_TRUE(fs::is_directory(appData() / "ra2-mod-imports"));
  EXPECT_TRUE(fs::is_empty(appData() / "ra2-mod-imports"));
}

TEST_F(Startup, FailsWhenTheAppDataFolderIsAFile) {
  fs::create_directories(appData().parent_path());
  std::ofstream(appData()) << "not a folder";
  auto result = kestrum::host::run_startup_hook();
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("Not a directory"), std::string::npos) << result.error();
}

TEST(DescriptorLimit, TheSoftLimitIsRaisedToTheHardOne) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  if (saved.rlim_max <= 256) GTEST_FAIL() << "the hard limit leaves no room to lower the soft one";
  // Lowering the soft limit first proves that the call raises it; the saved limits return before
  // the final checks.
  const rlimit lowered{256, saved.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  kestrum::host::raise_descriptor_limit();
  rlimit now{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(now.rlim_cur, saved.rlim_max);
  EXPECT_EQ(now.rlim_max, saved.rlim_max);
}

}  // namespace
