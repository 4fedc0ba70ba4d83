/*
 * Mounts a game folder into a MountedContent for the inspector's commands, and supplies the
 * profile lookup and log output they need. Mounting resets the content, attaches the real folders,
 * creates the virtual file system over them and then runs the start-up mount, in that order. The
 * returned file system belongs to the content passed in and must not outlive it.
 */
#include "game_mount.h"

#include <cstdio>
#include <filesystem>

#include "commands.h"
#include "base/log.h"
#include "base/file_errors.h"

namespace kestrum::tools {
namespace {

bool verboseLogging = false;

void toolSink(kestrum::LogLevel level, std::string_view message) {
  // Only the Info level is filtered; other levels get through.
  if (level == kestrum::LogLevel::Info && !verboseLogging) return;
  // The message is a string_view and may lack a terminator, so its length is passed along.
  std::fprintf(stderr, "%s%.*s\n", level == kestrum::LogLevel::Warning ? "warning: " : "",
               static_cast<int>(message.size()), message.data());
}

}  // namespace

// Installs the sink even when `verbose` is false, since the filter lives in the sink. Call it
// before mounting so that mount records pass through it.
void setVerboseLogging(bool verbose) {
  verboseLogging = verbose;
  kestrum::setLogSink(&toolSink);
}

const data::ContentProfile& profileFromOption(const std::string* id) {
  if (!id) return data::contentProfile("ra2");
  if (const auto* profile = data::findContentProfile(*id)) return *profile;
  throw UsageError("unknown profile \"" + *id + "\" (ra2, yr or mental-omega)");
}

data::VirtualFileSystem& mountGameFolder(data::MountedContent& content, const std::string& folder,
                                         const data::ContentProfile& profile,
                                         const std::string& engineResourceFolder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) throw kestrum::FileNotFoundError("No game folder at \"" + folder + "\"");
  content.reset();
  auto root = data::openFolderDirectory(folder, "gameres");
  auto& rfs = content.initRfs(root);
  // The page adds the user's maps folder as a directory of its own (the root
  // listing skips it), so map archives in it are found as the program finds them.
  if (auto maps = root->subdirectory(data::MountedContent::rfsSettings.mapDir)) rfs.addDirectory(std::move(maps));
  content.initVfs(profile);
  data::MountOptions options;
  if (!engineResourceFolder.empty()) {
    auto resources = data::openFolderDirectory(engineResourceFolder, "res");
    auto archive = std::make_shared<data::MemArchive>();
    for (const auto& name : data::engineResourceFileNames()) {
      // Engine files the folder lacks are skipped without an error.
      if (resources->containsFile(name))
        archive->addFile(data::VirtualFile::fromBytes(resources->readFile(name), name));
    }
    options.engineResources = std::move(archive);
  }
  content.mountImportedGame(options);
  return content.vfs();
}

}  // namespace kestrum::tools
