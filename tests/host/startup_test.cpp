#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/app/startup.h"

namespace {

namespace fs = std::filesystem;

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("kestrum-startup-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    const char* old = std::getenv("XDG_DATA_HOME");
    saved = old ? old : "";
    hadValue = old != nullptr;
    ::setenv("XDG_DATA_HOME", (root / "data home").c_str(), 1);
  }
  void TearDown() override {
    if (hadValue) {
      ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    fs::remove_all(root);
  }
  fs::path appData() const { return root / "data home" / "dev.kestrum.Kestrum"; }

  fs::path root;
  std::string saved;
  bool hadValue = false;
};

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
