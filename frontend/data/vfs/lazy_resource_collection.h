#pragma once
// LazyResourceCollection: a cache of resources of one kind (sprites,
// palettes, voxels, INI files...) built on first use from a file of the
// virtual file system.
//
// The key is the name exactly as it was asked for: "Rules.ini" and
// "rules.ini" are two entries that may hold two builds of one file. A name
// that does not exist gives nullptr and a warning; callers decide whether
// that is an error. Values are kept until cleared; the MountedContent a
// collection is registered with clears it when the mounted content changes.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/log.h"
#include "data/vfs/virtual_file_system.h"

namespace kestrum::data {

class LazyResourceCollectionBase {
 public:
  virtual ~LazyResourceCollectionBase() = default;
  virtual void setVfs(const VirtualFileSystem* vfs) = 0;
  virtual void clearAll() = 0;
};

template <typename T>
class LazyResourceCollection : public LazyResourceCollectionBase {
 public:
  using Factory = std::function<std::shared_ptr<T>(VirtualFile file)>;

  explicit LazyResourceCollection(Factory factory) : factory_(std::move(factory)) {}

  void setVfs(const VirtualFileSystem* vfs) override { vfs_ = vfs; }

  // The cached value, or the value built from the file; nullptr when the
  // file does not exist (logged as "[LazyResourceCollection.get] not found in
  // VFS" with the name and the mounted archives).
  std::shared_ptr<T> get(std::string_view name) {
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
    std::optional<VirtualFile> file = vfs_ ? vfs_->tryOpenFile(name) : std::nullopt;
    if (!file) {
      std::string archives;
      if (vfs_) {
        for (const auto& archive : vfs_->listArchives()) archives += (archives.empty() ? "" : ", ") + archive;
      }
      logWarning("[LazyResourceCollection.get] not found in VFS " + std::string(name) + " [" + archives + "]");
      return nullptr;
    }
    auto value = factory_(std::move(*file));
    cache_.emplace(std::string(name), value);
    return value;
  }

  bool has(std::string_view name) const {
    return cache_.find(name) != cache_.end() || (vfs_ && vfs_->fileExists(name));
  }
  void set(std::string_view name, std::shared_ptr<T> value) {
    cache_.insert_or_assign(std::string(name), std::move(value));
  }
  void clear(std::string_view name) {
    if (auto it = cache_.find(name); it != cache_.end()) cache_.erase(it);
  }
  void clear() { cache_.clear(); }
  void clearAll() override { cache_.clear(); }
  std::size_t size() const { return cache_.size(); }

 private:
  Factory factory_;
  const VirtualFileSystem* vfs_ = nullptr;
  std::map<std::string, std::shared_ptr<T>, std::less<>> cache_;
};

}  // namespace kestrum::data
