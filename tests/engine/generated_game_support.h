#pragma once
// Mounting a generated game folder in engine tests: the folder as a real file
// system (held in memory, as the page holds page storage) and the engine's
// own files from frontend/static/res as the "engine-resources" archive.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/content/engine.h"
#include "data/content/mounted_content.h"
#include "data/mix/mem_archive.h"
#include "data/vfs/real_file_system.h"
#include "gamegen/writers/game_folder.h"

namespace kestrum::test {

inline const std::filesystem::path kEngineResourceFolder =
    std::filesystem::path(KESTRUM_TEST_DATA_DIR) / ".." / ".." / "frontend" / "static" / "res";

// `folder` as the root directory "gameres", then each of `more` as "dir1", "dir2", ...
inline std::shared_ptr<data::RealFileSystem> rfsOf(const gamegen::GameFolder& folder,
                                                   const std::vector<gamegen::GameFolder>& more = {}) {
  auto rfs = std::make_shared<data::RealFileSystem>(data::RfsSettings{}.excludedRootFolders());
  auto addFolder = [&](const gamegen::GameFolder& f, std::string name) {
    auto dir = std::make_shared<data::MemoryDirectory>(std::move(name));
    for (const auto& file : f.files) dir->addFile(file.path, file.bytes);
    rfs->addDirectory(dir);
  };
  addFolder(folder, "gameres");
  for (std::size_t i = 0; i < more.size(); ++i) addFolder(more[i], "dir" + std::to_string(i + 1));
  return rfs;
}

// The engine files a mount needs, read from the source tree.
inline std::shared_ptr<data::MemArchive> engineResources() {
  auto archive = std::make_shared<data::MemArchive>();
  for (const char* name : {"rulestk.ini", "arttk.ini", "mpmodestk.ini", "mpfreeforallmd.ini", "missions.pkt",
                           "nodogengikills.ini", "ui.ini"})
    archive->addFile(data::VirtualFile::fromRealFile(kEngineResourceFolder / name, std::string(name)));
  return archive;
}

// The generated game mounted once for the whole program, as the imported game
// of the default profile; tests that build matches share it.
inline data::MountedContent& mountedGeneratedGame() {
  static data::MountedContent* content = [] {
    auto* c = new data::MountedContent();
    static auto folder = gamegen::generateGameFolder();
    c->initVfs(data::contentProfile("ra2"), rfsOf(folder));
    c->mountImportedGame({engineResources()});
    return c;
  }();
  return *content;
}

}  // namespace kestrum::test
