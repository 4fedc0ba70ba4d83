// Page storage as the engine's real file system. The page lists its storage
// and reads the files before it calls in (C++ does no asynchronous I/O); the
// object it hands over answers synchronously:
//
//   { name(), listFiles() -> [{ path, size }], listFilesPacked() -> the same
//     as one packed buffer (count, then path and size as two 32-bit halves,
//     low first; door_codec.h), containsFile(path),
//     fileSize(path) -> size or -1, readRange(path, offset, view, keep) -> ""
//     or "FileNotFoundError:<message>" / "IOError:<message>",
//     subdirectory(name) -> same shape or null }
//
// Archives stay in the page's buffers: the engine mounts them over range
// sources that call readRange with `keep` set (the page keeps those bytes),
// reading the index at mount and an entry's range when it is opened, so the
// WebAssembly heap holds only what is open. Other files are read whole, once,
// and the page may then drop its copy.
//
// (frontend/frame/storage/page_storage_directory.ts builds it.) The methods
// never throw: a JavaScript exception unwinding through the engine's frames
// is not something WebKit survives reliably, so failures come back as values
// and become the engine's own FileNotFoundError and IOError here.
//
// Both answer with the envelope of door.h; the values are:
//
//   mountImportedGameFromPageStorage(directory, profileId)
//       -> [archive names in archive order]
//       the start-up mount of an imported game, as Engine::mountImportedGame
//       does it for a native folder; fails with FileNotFoundError, IOError
//       or Error.
//   mountGameFromPageStorage(directory, profileId, engineFiles: [{name, bytes}])
//       -> [archive names in mount order]; the same mount with the engine's
//       own files (fetched from "/res/") as the archive "engine-resources".
//   readMountedFiles(names) -> [Uint8Array | null, ...] a copy of each file as
//       the mounted content serves it, null when nothing serves the name.
//   resolveMountedFile(name) -> { found, archive, shadowed: [names] }
//   resolveMountedFiles([names]) -> JSON text of [{ found, archive, shadowed }]
//       the same for many names in one call (door_codec.h).
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/file_errors.h"
#include "data/content/engine.h"
#include "data/mix/mem_archive.h"
#include "data/streams/virtual_file.h"
#include "data/vfs/content_profile.h"
#include "data/vfs/real_file_system.h"
#include "engine/door.h"
#include "engine/door_codec.h"

namespace {

using emscripten::val;
using kestrum::FileNotFoundError;
using kestrum::IOError;
using kestrum::data::Engine;
using kestrum::data::RealFileInfo;
using kestrum::data::RealFileSystemDir;

// A file kept in the page's buffers, read by range.
class PageStorageSource final : public kestrum::data::ByteSource {
 public:
  PageStorageSource(val directory, std::string path, std::uint64_t size)
      : directory_(std::move(directory)), path_(std::move(path)), size_(size) {}
  std::uint64_t size() const override { return size_; }
  void read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  val directory_;
  std::string path_;
  std::uint64_t size_;
};

class PageStorageDirectory final : public RealFileSystemDir {
 public:
  explicit PageStorageDirectory(val directory)
      : directory_(std::move(directory)), name_(directory_.call<std::string>("name")) {}

  const std::string& name() const override { return name_; }

  std::vector<RealFileInfo> listFiles() const override {
    if (!directory_["listFilesPacked"].isUndefined()) {
      // One crossing for the whole listing instead of three per file.
      const auto bytes =
          emscripten::convertJSArrayToNumberVector<std::uint8_t>(directory_.call<val>("listFilesPacked"));
      kestrum::door::PackedReader in(bytes);
      std::vector<RealFileInfo> files(in.count(12));
      for (auto& file : files) {
        file.path = in.text();
        const std::uint64_t low = in.number();
        file.size = low | (std::uint64_t(in.number()) << 32);
      }
      if (!in.atEnd()) kestrum::door::PackedReader::fail();
      return files;
    }
    const val list = directory_.call<val>("listFiles");
    const auto length = list["length"].as<unsigned>();
    std::vector<RealFileInfo> files;
    files.reserve(length);
    for (unsigned i = 0; i < length; ++i) {
      const val entry = list[i];
      files.push_back({entry["path"].as<std::string>(), static_cast<std::uint64_t>(entry["size"].as<double>())});
    }
    return files;
  }

  bool containsFile(std::string_view path) const override {
    return directory_.call<bool>("containsFile", std::string(path));
  }

  std::uint64_t fileSize(std::string_view path) const override {
    const double size = directory_.call<double>("fileSize", std::string(path));
    if (size < 0) throw FileNotFoundError("File \"" + std::string(path) + "\" not found");
    return static_cast<std::uint64_t>(size);
  }

  void readRange(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) const override {
    readRangeOf(directory_, path, offset, out, false);
  }

  std::shared_ptr<const kestrum::data::ByteSource> openSource(std::string_view path) const override {
    return std::make_shared<PageStorageSource>(directory_, std::string(path), fileSize(path));
  }

  static void readRangeOf(const val& directory, std::string_view path, std::uint64_t offset,
                          std::span<std::uint8_t> out, bool keep) {
    // The view is over the heap; nothing runs in the engine while the page
    // fills it, so the heap cannot grow under it.
    const val view(emscripten::typed_memory_view(out.size(), out.data()));
    const auto failure =
        directory.call<std::string>("readRange", std::string(path), static_cast<double>(offset), view, keep);
    if (failure.empty()) return;
    const auto colon = failure.find(':');
    const std::string kind = failure.substr(0, colon);
    const std::string message = colon == std::string::npos ? failure : failure.substr(colon + 1);
    if (kind == "FileNotFoundError") throw FileNotFoundError(message);
    throw IOError(message);
  }

  std::shared_ptr<RealFileSystemDir> subdirectory(std::string_view name) const override {
    const val sub = directory_.call<val>("subdirectory", std::string(name));
    if (sub.isNull() || sub.isUndefined()) return nullptr;
    return std::make_shared<PageStorageDirectory>(sub);
  }

 private:
  val directory_;
  std::string name_;
};

void PageStorageSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (out.empty()) return;
  PageStorageDirectory::readRangeOf(directory_, path_, offset, out, true);
}

val archiveList() {
  val archives = val::array();
  if (auto* vfs = Engine::getVfs()) {
    for (const auto& name : vfs->listArchives()) archives.call<void>("push", name);
  }
  return archives;
}

val mountImportedGameFromPageStorage(val directory, const std::string& profileId) {
  return kestrum::door::guard([&] {
    const auto& profile = kestrum::data::contentProfile(profileId);
    Engine::initRfs(std::make_shared<PageStorageDirectory>(std::move(directory)));
    Engine::initVfs(profile);
    Engine::mountImportedGame();
    return archiveList();
  });
}

kestrum::data::ByteBuffer bytesFrom(const val& array) {
  kestrum::data::ByteBuffer bytes(array["length"].as<std::size_t>());
  if (!bytes.empty()) val(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<void>("set", array);
  return bytes;
}

val mountGameFromPageStorage(val directory, const std::string& profileId, val engineFiles) {
  return kestrum::door::guard([&] {
    const auto& profile = kestrum::data::contentProfile(profileId);
    auto resources = std::make_shared<kestrum::data::MemArchive>();
    const auto count = engineFiles["length"].as<unsigned>();
    for (unsigned i = 0; i < count; ++i) {
      const val file = engineFiles[i];
      const auto name = file["name"].as<std::string>();
      resources->addFile(kestrum::data::VirtualFile::fromBytes(bytesFrom(file["bytes"]), name), name);
    }
    Engine::initRfs(std::make_shared<PageStorageDirectory>(std::move(directory)));
    Engine::initVfs(profile);
    Engine::mountImportedGame({.engineResources = resources});
    return archiveList();
  });
}

val readMountedFiles(val names) {
  return kestrum::door::guard([&] {
    val out = val::array();
    const auto count = names["length"].as<unsigned>();
    auto* vfs = Engine::getVfs();
    for (unsigned i = 0; i < count; ++i) {
      const auto name = names[i].as<std::string>();
      const auto file = vfs ? vfs->tryOpenFile(name) : std::nullopt;
      if (!file) {
        out.call<void>("push", val::null());
        continue;
      }
      const auto bytes = file->getBytes();
      val copy = val::global("Uint8Array").new_(bytes.size());
      if (!bytes.empty()) copy.call<void>("set", val(emscripten::typed_memory_view(bytes.size(), bytes.data())));
      out.call<void>("push", copy);
    }
    return out;
  });
}

val resolution(const std::string& name) {
  val result = val::object();
  result.set("found", false);
  result.set("archive", std::string());
  val shadowed = val::array();
  if (auto* vfs = Engine::getVfs()) {
    try {
      const auto resolved = vfs->resolve(name);
      result.set("found", resolved.found);
      if (resolved.winner) result.set("archive", resolved.winner->filename);
      for (const auto& d : resolved.shadowed) shadowed.call<void>("push", d.filename);
    } catch (const std::exception&) {
      // an unsafe name resolves to nothing
    }
  }
  result.set("shadowed", shadowed);
  return result;
}

val resolveMountedFile(const std::string& name) {
  return kestrum::door::guard([&] { return resolution(name); });
}

void appendResolution(std::string& out, const kestrum::data::VirtualFileSystem* vfs, const std::string& name) {
  using kestrum::door::appendJsonString;
  std::optional<kestrum::data::ResolveResult> resolved;
  if (vfs) {
    try {
      resolved = vfs->resolve(name);
    } catch (const std::exception&) {
      // an unsafe name resolves to nothing
    }
  }
  out += "{\"found\":";
  out += resolved && resolved->found ? "true" : "false";
  out += ",\"archive\":";
  appendJsonString(out, resolved && resolved->winner ? resolved->winner->filename : std::string());
  out += ",\"shadowed\":[";
  if (resolved) {
    for (std::size_t i = 0; i < resolved->shadowed.size(); ++i) {
      if (i) out += ',';
      appendJsonString(out, resolved->shadowed[i].filename);
    }
  }
  out += "]}";
}

val resolveMountedFiles(const val& names) {
  return kestrum::door::guard([&] {
    const auto* vfs = Engine::getVfs();
    const auto count = names["length"].as<unsigned>();
    std::string out = "[";
    for (unsigned i = 0; i < count; ++i) {
      if (i) out += ',';
      appendResolution(out, vfs, names[i].as<std::string>());
    }
    out += ']';
    return out;
  });
}

}  // namespace

EMSCRIPTEN_BINDINGS(kestrum_page_storage) {
  emscripten::function("mountImportedGameFromPageStorage", &mountImportedGameFromPageStorage);
  emscripten::function("mountGameFromPageStorage", &mountGameFromPageStorage);
  emscripten::function("resolveMountedFile", &resolveMountedFile);
  emscripten::function("resolveMountedFiles", &resolveMountedFiles);
  emscripten::function("readMountedFiles", &readMountedFiles);
}
