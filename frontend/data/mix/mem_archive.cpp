/*
 * Keeps files in an ordered map from a case-insensitive key to the file and the spelling it was
 * added with. Adding and looking up must derive the key the same way, since a lookup finds only
 * exact keys.
 */
#include "data/mix/mem_archive.h"

#include "base/file_errors.h"
#include "base/game_path.h"

namespace kestrum::data {

void MemArchive::addFile(VirtualFile file) {
  // Copied first, because the file, and its filename with it, is moved from in the same call.
  std::string name = file.filename;
  addFile(std::move(file), name);
}

void MemArchive::addFile(VirtualFile file, std::string_view name) {
  std::string normalised = normalizeGamePath(name);
  std::string key = nameKey(normalised);
  auto it = files_.find(key);
  if (it != files_.end() && it->second.name != normalised)
    throw std::runtime_error("Case-insensitive filename collision in archive: " + it->second.name + " and " +
                             normalised);
  files_.insert_or_assign(std::move(key), Stored{std::move(normalised), std::move(file)});
}

bool MemArchive::containsFile(std::string_view name) const {
  try {
    return files_.count(gamePathKey(name)) > 0;
  } catch (const InvalidGamePathError&) {
    // A name that is no game path cannot have been added, so the answer is no; openFile lets the
    // same error through.
    return false;
  }
}

VirtualFile MemArchive::openFile(std::string_view name) const {
  auto it = files_.find(gamePathKey(name));
  if (it == files_.end()) throw FileNotFoundError("File \"" + std::string(name) + "\" not found");
  return it->second.file;
}

std::optional<ArchiveIndexKeys> MemArchive::indexKeys() const {
  ArchiveIndexKeys keys;
  keys.names.reserve(files_.size());
  for (const auto& [key, stored] : files_) keys.names.push_back(key);
  return keys;
}

std::vector<std::string> MemArchive::listFiles() const {
  std::vector<std::string> names;
  names.reserve(files_.size());
  for (const auto& [key, stored] : files_) names.push_back(stored.name);
  return names;
}

}  // namespace kestrum::data
