/*
 * Opens named files as DataStreams, whatever the bytes come from. A path is read completely into
 * memory and passed on to fromBytes; owned bytes are moved in; a shared buffer or another stream
 * gives a window on the same bytes. Range checks are left to DataStream, whose exceptions pass
 * through to the caller.
 */
#include "data/streams/virtual_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace kestrum::data {
namespace {

// The platform error names the page reports for failed reads.
const char* readErrorName(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "NotFoundError";
    case EACCES:
    case EPERM:
      return "NotAllowedError";
    default:
      return "NotReadableError";
  }
}

[[noreturn]] void throwReadError(const std::string& name, int error) {
  throw IOError("File \"" + name + "\" could not be read (" + readErrorName(error) + ")");
}

}  // namespace

VirtualFile VirtualFile::fromRealFile(const std::filesystem::path& file, std::optional<std::string> name) {
  const std::string displayName = name ? *name : file.filename().string();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> handle(std::fopen(file.c_str(), "rb"), &std::fclose);
  // displayName is built before fopen so that no other work can overwrite errno before it is read
  // here.
  if (!handle) throwReadError(displayName, errno);
  ByteBuffer bytes;
  std::uint8_t chunk[65536];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, handle.get());
    bytes.insert(bytes.end(), chunk, chunk + n);
    // A short read means either end of file or failure, and only ferror tells them apart. A file
    // of exactly 65536 bytes takes a second pass that reads 0 bytes.
    if (n < sizeof chunk) {
      if (std::ferror(handle.get())) throwReadError(displayName, errno ? errno : EIO);
      break;
    }
  }
  return fromBytes(std::move(bytes), displayName);
}

VirtualFile VirtualFile::fromBytes(ByteBuffer bytes, std::string name) {
  return VirtualFile(DataStream(std::move(bytes)), std::move(name));
}

VirtualFile VirtualFile::fromBytes(SharedBuffer bytes, std::string name) {
  return VirtualFile(DataStream(std::move(bytes), 0), std::move(name));
}

VirtualFile VirtualFile::factory(const SharedBuffer& source, std::string name, std::size_t offset,
                                 std::optional<std::size_t> length) {
  return VirtualFile(DataStream(source, offset, length), std::move(name));
}

VirtualFile VirtualFile::factory(const DataStream& source, std::string name, std::size_t offset,
                                 std::optional<std::size_t> length) {
  // The offset counts from the source's logical start, not its buffer's, so windows can be nested.
  return VirtualFile(source.view(offset, length), std::move(name));
}

std::string VirtualFile::readAsString(std::string_view encoding) {
  // Rewinding makes the result independent of earlier reads; the cursor is then left at the end.
  stream.seek(0);
  return stream.readString(std::nullopt, encoding);
}

}  // namespace kestrum::data
