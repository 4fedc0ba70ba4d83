#pragma once
// The front end's files, compiled into the program. Keys are absolute URL
// paths ("/index.html", "/assets/main.js"). The built-in table stores every
// file brotli-compressed and decompresses it when it is served; nothing of the
// front end is read from disk at run time.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrum::host {

class FileTable {
 public:
  virtual ~FileTable() = default;
  virtual bool contains(std::string_view path) const = 0;
  // The file's bytes (decompressed), or nothing when the path is absent.
  virtual std::optional<std::string> read(std::string_view path) const = 0;
};

// One entry of the generated table: a compressed window into one blob.
struct EmbeddedEntry {
  const char* path;
  std::uint64_t offset;
  std::uint64_t compressedSize;
  std::uint64_t size;
};

class EmbeddedFileTable final : public FileTable {
 public:
  // `entries` sorted by path (the generator writes them so).
  EmbeddedFileTable(std::span<const EmbeddedEntry> entries, const unsigned char* blob);
  bool contains(std::string_view path) const override;
  std::optional<std::string> read(std::string_view path) const override;
  std::size_t size() const { return entries_.size(); }

 private:
  const EmbeddedEntry* find(std::string_view path) const;
  std::span<const EmbeddedEntry> entries_;
  const unsigned char* blob_;
};

// The table generated from the built front end (linked into kestrum and kestrum-e2e).
const FileTable& built_in_frontend();

}  // namespace kestrum::host
