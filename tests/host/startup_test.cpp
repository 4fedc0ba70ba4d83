#include <gtest/gtest.h>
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

}  // namespace
