#pragma once
// The one temporary data home of the host tests: every test that touches the
// app data folder gets a fresh XDG_DATA_HOME of its own (with a space in its
// name, as real homes have), and the environment is put back afterwards. Also
// the small file helpers and reading a scheme answer whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/response.h"

namespace kestrum::test {

namespace fs = std::filesystem;

inline void writeFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file of `size` bytes that takes no room on disk.
inline void writeSparse(const fs::path& file, std::uint64_t size) {
  fs::create_directories(file.parent_path());
  { std::ofstream touch(file, std::ios::binary | std::ios::trunc); }
  fs::resize_file(file, size);
}

// The whole body of a scheme answer, read from its descriptor when it streams
// one. A streamed body must be exactly fileLength bytes long.
inline std::string bodyOf(host::Response& response) {
  if (!response.streamsFile()) return response.body;
  std::string out;
  char buffer[65536];
  for (ssize_t n; (n = ::read(response.file.get(), buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(out.size(), response.fileLength);
  return out;
}

inline std::string headerOf(const host::Response& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return "<missing>";
}

class DataHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        std::string("kestrum-") + info->test_suite_name() + "-" + std::to_string(::getpid()) + "-" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';  // parameterised tests carry "/" in their names
    }
    root = fs::temp_directory_path() / name;
    fs::remove_all(root);
    fs::create_directories(root);
    saveEnv("XDG_DATA_HOME", savedXdg, hadXdg);
    saveEnv("HOME", savedHome, hadHome);
    ::setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
  }
  void TearDown() override {
    restoreEnv("XDG_DATA_HOME", savedXdg, hadXdg);
    restoreEnv("HOME", savedHome, hadHome);
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
  }
  fs::path dataHome() const { return root / "data home"; }
  fs::path appData() const { return dataHome() / "dev.kestrum.Kestrum"; }
  fs::path gameStore() const { return appData() / "gameres"; }
  fs::path modStore() const { return appData() / "ra2-mod-imports"; }

  fs::path root;  // scratch space of the test; removed afterwards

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

}  // namespace kestrum::test
