#pragma once
// VirtualFile: a named byte range, either a whole file or a window into an archive.
//
// Model
// - `stream` is a DataStream over the file's bytes, positioned anywhere;
//   `filename` is the name under which the file was opened, in the caller's
//   spelling (lookups elsewhere compare names case-insensitively).
// - A file opened from an archive is a window (offset, length) into the
//   archive's buffer: opening copies nothing and the file keeps the archive's
//   bytes alive. Writing through the window changes the shared bytes; a write
//   past the window's end moves the file to bytes of its own.
// - The page reads real files and hands their bytes in; fromRealFile reads a
//   path and exists for native programs and tests.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/file_errors.h"
#include "data/streams/data_stream.h"

namespace kestrum::data {

class VirtualFile {
 public:
  VirtualFile(DataStream fileStream, std::string name) : stream(std::move(fileStream)), filename(std::move(name)) {}

  // Reads a whole file; the name defaults to the file's own. Throws IOError.
  static VirtualFile fromRealFile(const std::filesystem::path& file, std::optional<std::string> name = {});
  // Wraps bytes without copying.
  static VirtualFile fromBytes(ByteBuffer bytes, std::string name);
  static VirtualFile fromBytes(SharedBuffer bytes, std::string name);
  // A window of `length` bytes (default: to the end) at `offset` of a buffer or
  // of a stream's logical bytes; shares them. Throws std::out_of_range when the
  // window does not lie inside the source.
  static VirtualFile factory(const SharedBuffer& source, std::string name, std::size_t offset,
                             std::optional<std::size_t> length = {});
  static VirtualFile factory(const DataStream& source, std::string name, std::size_t offset,
                             std::optional<std::size_t> length = {});

  // Seeks to 0 and reads the whole file as text (Latin-1 unless an encoding is given).
  std::string readAsString(std::string_view encoding = "ASCII");
  std::span<const std::uint8_t> getBytes() const { return stream.bytes(); }
  std::size_t getSize() const { return stream.byteLength(); }

  DataStream stream;
  std::string filename;
};

}  // namespace kestrum::data
