#pragma once
// MemArchive: files held in memory under names of the caller's choosing,
// keyed by their lower-cased normalised names. One file may be registered
// under several names (loose files are reachable by their path and by every
// tail of it). Two names that differ only in letter case cannot both be
// added: that fails with "Case-insensitive filename collision in archive:
// <first> and <second>". Adding the same spelling again replaces the file.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "data/mix/archive.h"

namespace kestrum::data {

class MemArchive : public Archive {
 public:
  MemArchive() = default;

  // Registers `file` under `name` (default: the file's own name).
  // InvalidGamePathError for names that are not game paths.
  void addFile(VirtualFile file);
  void addFile(VirtualFile file, std::string_view name);

  bool containsFile(std::string_view name) const override;
  VirtualFile openFile(std::string_view name) const override;  // FileNotFoundError "File "<name>" not found"
  std::optional<ArchiveIndexKeys> indexKeys() const override;
  bool canListFiles() const override { return true; }
  // The names as they were added, in key order.
  std::vector<std::string> listFiles() const override;
  std::size_t size() const { return files_.size(); }

 private:
  struct Stored {
    std::string name;  // the normalised name as added
    VirtualFile file;
  };
  std::map<std::string, Stored> files_;
};

}  // namespace kestrum::data
