#pragma once
// Shared by the mod import and modres tests: the data home with a folder of
// picked sources, and ZIP archives made with libzip's writer and then patched byte by
// byte into the broken or hostile shapes an import must survive.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "data_home_fixture.h"

namespace kestrum::test {

namespace fs = std::filesystem;

// A data home with a folder for what the user picks.
class ModStoreTest : public DataHomeTest {
 protected:
  void SetUp() override {
    DataHomeTest::SetUp();
    fs::create_directories(root / "picked");
  }

  fs::path picked(const std::string& name) const { return root / "picked" / name; }

  // Names directly inside the mod store (empty when it does not exist).
  std::vector<std::string> storeEntries() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(modStore(), ec), end; !ec && it != end; it.increment(ec)) {
      names.push_back(it->path().filename().string());
    }
    return names;
  }

  // Runs `run` (an import) in a child process that may write at most 1 MiB
  // to any one file, so an import that is let through a size limit fails at
  // its first big write ("File too large") instead of filling the disk. Gives
  // the import's error text ("" when it succeeded), with " [store not empty]"
  // appended when the import left anything in the mod store.
  template <class Run>
  std::string failureUnderFileSizeCap(Run run) {
    int channel[2];
    if (::pipe(channel) != 0) return "<pipe failed>";
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(channel[0]);
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{1u << 20, 1u << 20};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      auto result = run();
      std::string text = result.ok() ? "" : result.error();
      if (!storeEntries().empty()) text += " [store not empty]";
      for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(channel[1], text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      std::_Exit(0);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return "<child died>";
    return text;
  }
};

// --- ZIP archives -------------------------------------------------------------

struct ZipEntry {
  std::string name;
  std::string data;
  bool deflate = false;
  bool folder = false;       // a folder entry made with zip_dir_add
  bool unixSymlink = false;  // external attributes say "symbolic link"
};

// Writes the entries with libzip's writer and returns the archive's bytes.
inline std::string buildZip(const std::vector<ZipEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(memory);
  zip_t* archive = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr);
  for (const auto& entry : entries) {
    zip_int64_t index;
    if (entry.folder) {
      index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_RAW);
    } else {
      zip_source_t* data = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
      index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_RAW);
      zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                               0);
    }
    EXPECT_GE(index, 0) << entry.name << ": " << zip_strerror(archive);
    if (entry.unixSymlink) {
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
  }
  EXPECT_EQ(zip_close(archive), 0);
  zip_source_open(memory);
  zip_source_seek(memory, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(memory);
  zip_source_seek(memory, 0, SEEK_SET);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  zip_source_read(memory, bytes.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(memory);
  zip_source_free(memory);
  return bytes;
}

inline std::uint32_t read32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int k = 3; k >= 0; --k) value = (value << 8) | static_cast<unsigned char>(bytes[at + k]);
  return value;
}

inline void put16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

inline void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

// Offsets of the local and central headers of the entry named `name`.
struct HeaderOffsets {
  std::size_t local = std::string::npos;
  std::size_t central = std::string::npos;
};

inline HeaderOffsets findHeaders(const std::string& zip, const std::string& name) {
  HeaderOffsets found;
  for (std::size_t at = 0; at + 46 <= zip.size(); ++at) {
    if (zip.compare(at, 4, "PK\x03\x04", 4) == 0 && zip.compare(at + 30, name.size(), name) == 0 &&
        static_cast<unsigned char>(zip[at + 26]) == name.size()) {
      found.local = at;
    }
    if (zip.compare(at, 4, "PK\x01\x02", 4) == 0 && zip.compare(at + 46, name.size(), name) == 0 &&
        static_cast<unsigned char>(zip[at + 28]) == name.size()) {
      found.central = at;
    }
  }
  EXPECT_NE(found.local, std::string::npos) << name;
  EXPECT_NE(found.central, std::string::npos) << name;
  return found;
}

// Byte patches of one entry, applied to both of its headers.
inline void setGeneralFlag(std::string& zip, const std::string& name, std::uint16_t bit) {
  const auto at = findHeaders(zip, name);
  zip[at.local + 6] = static_cast<char>(zip[at.local + 6] | bit);
  zip[at.central + 8] = static_cast<char>(zip[at.central + 8] | bit);
}
inline void setCrc(std::string& zip, const std::string& name, std::uint32_t crc) {
  const auto at = findHeaders(zip, name);
  put32(zip, at.local + 14, crc);
  put32(zip, at.central + 16, crc);
}
inline void setDeclaredSize(std::string& zip, const std::string& name, std::uint32_t size) {
  const auto at = findHeaders(zip, name);
  put32(zip, at.local + 22, size);
  put32(zip, at.central + 24, size);
}
// Overwrites the stored name (same length) in both headers.
inline void renameEntry(std::string& zip, const std::string& from, const std::string& to) {
  ASSERT_EQ(from.size(), to.size());
  const auto at = findHeaders(zip, from);
  zip.replace(at.local + 30, to.size(), to);
  zip.replace(at.central + 46, to.size(), to);
}

inline std::uint32_t crc32Of(const std::string& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// One stored entry in zip64 form: 0xFFFFFFFF in the 32-bit size and offset
// fields, the real values in zip64 extra fields, and the zip64 end records.
inline std::string buildZip64(const std::string& name, const std::string& data) {
  auto le = [](std::string& out, std::uint64_t value, int width) {
    for (int k = 0; k < width; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
  };
  const std::uint32_t crc = crc32Of(data);
  std::string zip;
  // local header with a zip64 extra of both sizes
  le(zip, 0x04034b50, 4), le(zip, 45, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 4), le(zip, crc, 4);
  le(zip, 0xFFFFFFFF, 4), le(zip, 0xFFFFFFFF, 4), le(zip, name.size(), 2), le(zip, 20, 2);
  zip += name;
  le(zip, 0x0001, 2), le(zip, 16, 2), le(zip, data.size(), 8), le(zip, data.size(), 8);
  zip += data;
  const std::uint64_t centralOffset = zip.size();
  // central header with a zip64 extra of both sizes and the local offset
  le(zip, 0x02014b50, 4), le(zip, 45, 2), le(zip, 45, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 4);
  le(zip, crc, 4), le(zip, 0xFFFFFFFF, 4), le(zip, 0xFFFFFFFF, 4), le(zip, name.size(), 2), le(zip, 28, 2);
  le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 4), le(zip, 0xFFFFFFFF, 4);
  zip += name;
  le(zip, 0x0001, 2), le(zip, 24, 2), le(zip, data.size(), 8), le(zip, data.size(), 8), le(zip, 0, 8);
  const std::uint64_t centralSize = zip.size() - centralOffset;
  const std::uint64_t zip64End = zip.size();
  le(zip, 0x06064b50, 4), le(zip, 44, 8), le(zip, 45, 2), le(zip, 45, 2), le(zip, 0, 4), le(zip, 0, 4);
  le(zip, 1, 8), le(zip, 1, 8), le(zip, centralSize, 8), le(zip, centralOffset, 8);
  le(zip, 0x07064b50, 4), le(zip, 0, 4), le(zip, zip64End, 8), le(zip, 1, 4);
  le(zip, 0x06054b50, 4), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0xFFFF, 2), le(zip, 0xFFFF, 2);
  le(zip, 0xFFFFFFFF, 4), le(zip, 0xFFFFFFFF, 4), le(zip, 0, 2);
  return zip;
}

// The 22-byte end record of an archive with no entries.
inline std::string emptyZip() {
  std::string zip("PK\x05\x06", 4);
  zip.append(18, '\0');
  return zip;
}

}  // namespace kestrum::test
