#pragma once
// Shared fixture pieces of the game-resource tests: a private XDG_DATA_HOME,
// small file helpers and reading a scheme response whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/response.h"

namespace kestrum::host::test_support {

namespace fs = std::filesystem;

inline void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The whole body of a response, read from its descriptor when it streams one.
// A streamed body must be exactly fileLength bytes long.
inline std::string bodyOf(Response& response) {
  if (!response.streamsFile()) return response.body;
  std::string out;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(response.file.get(), buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(out.size(), response.fileLength);
  return out;
}

inline std::string headerOf(const Response& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return "<missing>";
}

// Points XDG_DATA_HOME at a fresh temporary folder for one test.
class DataHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("kestrum-") + info->test_suite_name() + "-" + std::to_string(::getpid()) + "-" +
                       info->name();
    for (char& c : name) {
      if (c == '/') c = '_';  // parameterised tests carry "/" in their names
    }
    root = fs::temp_directory_path() / name;
    fs::remove_all(root);
    fs::create_directories(root);
    saveEnv("XDG_DATA_HOME", savedXdg, hadXdg);
    saveEnv("HOME", savedHome, hadHome);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  }
  void TearDown() override {
    restoreEnv("XDG_DATA_HOME", savedXdg, hadXdg);
    restoreEnv("HOME", savedHome, hadHome);
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
  }
  fs::path appData() const { return root / "data" / "dev.kestrum.Kestrum"; }
  fs::path store() const { return appData() / "gameres"; }

  fs::path root;

 private:
  static void saveEnv(const char* name, std::string& value, bool& had) {
    const char* old = std::getenv(name);
    had = old != nullptr;
    value = old ? old : "";
  }
  static void restoreEnv(const char* name, const std::string& value, bool had) {
    if (had) {
      ::setenv(name, value.c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::string savedXdg, savedHome;
  bool hadXdg = false, hadHome = false;
};

}  // namespace kestrum::host::test_support
