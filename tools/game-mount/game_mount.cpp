/*
 * Turns a folder on disk into a mounted game for the command-line tools and decides which engine
 * log records reach stderr meanwhile. GameFileSource::open() splits a location, has
 * mountGameFolder() mount the folder unless it is the one already mounted, and reads the file from
 * the resulting file system. The mount runs inside withRecordsHeld(), so a folder without its
 * archives ends in the single text of notAGameMessage(). verboseLogging is shared by the whole
 * process and is read when a record is printed, so a held record follows the setting at its
 * release.
 */
#include "game-mount/game_mount.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/file_errors.h"
#include "base/log.h"
#include "game-mount/engine_files.h"
#include "game-mount/usage_error.h"

namespace kestrum::tools {
namespace {

bool verboseLogging = false;

void printRecord(kestrum::LogLevel level, std::string_view message) {
  if (level != kestrum::LogLevel::Warning && !verboseLogging) return;
  // A string_view need not end in a NUL, so the length is passed as the precision of %.*s, which
  // has to be an int.
  std::fprintf(stderr, "%s%.*s\n",
               level == kestrum::LogLevel::Warning ? "warning: "
               : level == kestrum::LogLevel::Debug ? "debug: "
                                                   : "",
               static_cast<int>(message.size()), message.data());
}

// The profile's required archives that are not at the top of the folder.
std::vector<std::string> missingRequiredFiles(const data::RealFileSystemDir& root,
                                              const data::ContentProfile& profile) {
  std::vector<std::string> missing;
  for (const auto& name : profile.requiredFiles)
    if (!root.containsFile(name)) missing.push_back(name);
  return missing;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

std::string notAGameMessage(const std::string& folder, const data::RealFileSystemDir& root,
                            const data::ContentProfile& profile, const std::vector<std::string>& missing) {
  std::string text = "\"" + folder + "\" is not a complete " + profile.displayName + " folder (profile " + profile.id +
                     "). Missing: " + joined(missing);
  // The first other profile with nothing missing is suggested, in the order allContentProfiles()
  // gives. A profile with an empty requiredFiles list would count as complete for any folder.
  for (const auto* other : data::allContentProfiles()) {
    if (other->id == profile.id || !missingRequiredFiles(root, *other).empty()) continue;
    return text + ". It is a complete " + other->displayName + " folder: try --profile " + other->id;
  }
  return text;
}

std::shared_ptr<data::MemArchive> engineResources(const std::optional<std::string>& folder) {
  auto archive = std::make_shared<data::MemArchive>();
  if (!folder) {
    for (const auto& file : embeddedEngineFiles())
      archive->addFile(data::VirtualFile::fromBytes(std::vector<std::uint8_t>(file.bytes.begin(), file.bytes.end()),
                                                    std::string(file.name)));
    return archive;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(*folder, ec))
    throw kestrum::FileNotFoundError("No engine resource folder at \"" + *folder + "\"");
  auto resources = data::openFolderDirectory(*folder, "res");
  // Only the names the engine lists are looked up, and one that DIR lacks is passed over without
  // an error. The built-in copies do not fill such gaps: a folder replaces them as a whole.
  for (const auto& name : data::engineResourceFileNames()) {
    if (resources->containsFile(name)) archive->addFile(data::VirtualFile::fromBytes(resources->readFile(name), name));
  }
  return archive;
}

}  // namespace

void setVerboseLogging(bool verbose) {
  verboseLogging = verbose;
  kestrum::setLogSink(&printRecord);
}

void withRecordsHeld(const std::function<void()>& work) {
  std::vector<kestrum::LogRecord> held;
  // Holds nest: the records go to whatever sink was there before, which may
  // itself be holding them.
  kestrum::LogSink previous = kestrum::setLogSink([&held](kestrum::LogLevel level, std::string_view message) {
    // The text is copied because the view is only known to be valid during this call.
    held.push_back({level, std::string(message)});
  });
  try {
    work();
  } catch (...) {
    // The temporary sink refers to `held`, a local, so it has to be replaced on this path too
    // before the exception leaves the function.
    kestrum::setLogSink(previous);
    throw;
  }
  kestrum::setLogSink(previous);
  for (const auto& record : held) {
    if (previous) {
      previous(record.level, record.message);
    } else {
      printRecord(record.level, record.message);
    }
  }
}

const data::ContentProfile& profileFromOption(const std::optional<std::string>& id) {
  if (!id) return data::contentProfile("ra2");
  if (const auto* profile = data::findContentProfile(*id)) return *profile;
  throw UsageError("unknown profile \"" + *id + "\" (ra2, yr or mental-omega)");
}

data::VirtualFileSystem& mountGameFolder(data::MountedContent& content, const std::string& folder,
                                         const data::ContentProfile& profile,
                                         const std::optional<std::string>& engineResourceFolder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    throw kestrum::FileNotFoundError("No game folder at \"" + folder + "\"");
  data::MountOptions options;
  // Loaded before content.reset(), so a wrong engine folder throws while `content` is still as the
  // caller left it.
  options.engineResources = engineResources(engineResourceFolder);
  content.reset();
  auto root = data::openFolderDirectory(folder, "gameres");
  auto& rfs = content.initRfs(root);
  // The page adds the user's maps folder as a directory of its own (the root
  // listing skips it), so map archives in it are found as the program finds them.
  if (auto maps = root->subdirectory(data::MountedContent::rfsSettings.mapDir)) rfs.addDirectory(std::move(maps));
  content.initVfs(profile);

  try {
    withRecordsHeld([&] { content.mountImportedGame(options); });
  } catch (const kestrum::FileNotFoundError&) {
    // The required archives are checked only after a failed mount. If all of them are there,
    // something else was not found and the original error goes on unchanged.
    const auto missing = missingRequiredFiles(*root, profile);
    if (missing.empty()) throw;
    throw kestrum::FileNotFoundError(notAGameMessage(folder, *root, profile, missing));
  }
  return content.vfs();
}

data::VirtualFile GameFileSource::open(const std::string& location) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(location, ec)) return data::VirtualFile::fromRealFile(location);
  // The last colon separates folder and name, so "C:\Games\RA2:rules.ini" gives "C:\Games\RA2" and
  // "rules.ini". A location that is itself a file was already taken above, colon or not.
  const auto colon = location.rfind(':');
  if (colon != std::string::npos && colon > 0 && std::filesystem::is_directory(location.substr(0, colon), ec)) {
    const std::string folder = location.substr(0, colon);
    if (mounted_ != folder) {
      vfs_ = &mountGameFolder(content_, folder, profileFromOption(profileId_));
      if (afterMount_) afterMount_(content_, *vfs_);
      mounted_ = folder;
    }
    return vfs_->openFile(location.substr(colon + 1));
  }
  throw FileNotFoundError("No file at \"" + location + "\" (give a file, or FOLDER:NAME for a file of a game folder)");
}

}  // namespace kestrum::tools
