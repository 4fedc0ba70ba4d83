/*
 * Writes a byte buffer to disk as one file, turning a failure at opening, writing or closing into
 * an exception.
 */
#include "file_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kestrum::gamegen {
namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& reason) {
  throw std::runtime_error("cannot write " + path.string() + ": " + reason);
}

}  // namespace

void writeFileOrThrow(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::error_code ec;
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) throw std::runtime_error("cannot create " + path.parent_path().string() + ": " + ec.message());
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail(path, std::strerror(errno));
  if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    // Saved first, since fclose() may overwrite errno.
    const int error = errno;
    std::fclose(f);
    fail(path, std::strerror(error));
  }
  // Buffered bytes may reach the disk only here, so a full disk can show up as late as the close.
  if (std::fclose(f) != 0) fail(path, std::strerror(errno));
}

}  // namespace kestrum::gamegen
