#pragma once
// IniSourceLoader: the effective INI of a file with its "#include" chain
// (the Ares syntax: a [#include] section whose values name further files).
//
// Model:
// - The root file is read, all its sections except "#include" are merged
//   into an empty result (as IniFile::mergeWith merges), then each name of
//   its "#include" section (in key order, lists flattened, items trimmed,
//   empty ones dropped) is visited in turn, depth first. An included file is
//   therefore merged after the file that includes it and overrides it.
// - Include problems never stop loading; each is recorded as a diagnostic
//   and the visit of that name ends: ARES_INCLUDE_UNSAFE (the name is not a
//   safe game path), ARES_INCLUDE_CYCLE (the name is on the current chain),
//   ARES_INCLUDE_DUPLICATE (the name was already read), ARES_INCLUDE_MISSING
//   (it cannot be opened).
// - `explain` tells, for one key, every value some file of the chain gave
//   it, with the file, the include chain and the file's resolution in the
//   virtual file system: the last is the winner, the others are shadowed.
//   Loading remembers only the files read (windows into their archives);
//   the first explain replays the merge of the asked section from them, so
//   loading costs no more than merging.
// - Results are cached per lower-cased normalised root name until the
//   virtual file system's contentGeneration changes.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/ini/ini_file.h"
#include "data/vfs/virtual_file_system.h"

namespace kestrum::data {

struct IniIncludeNode {
  std::string file;                   // normalised name
  std::vector<std::string> includes;  // requested names, in order
  ResolveResult resolution;
};

struct IniIncludeDiagnostic {
  std::string code;  // "ARES_INCLUDE_UNSAFE", "ARES_INCLUDE_CYCLE", "ARES_INCLUDE_DUPLICATE", "ARES_INCLUDE_MISSING"
  std::string message;
  std::string file;                         // the including file
  std::string include;                      // the requested name
  std::vector<std::string> chain;           // names from the root to the including file
  std::optional<ResolveResult> resolution;  // for a missing file
};

struct IniIncludeGraph {
  std::vector<IniIncludeNode> nodes;  // one per file read, in reading order
  std::vector<IniIncludeDiagnostic> diagnostics;
};

// One value a file gave a key.
struct IniValueSource {
  std::string file;
  IniValue value;
  std::vector<std::string> chain;  // names from the root to this file, the file included
  ResolveResult resolution;
};

struct IniExplanation {
  std::string section;
  std::string key;
  std::optional<IniValueSource> winner;  // the last value given
  std::vector<IniValueSource> shadowed;  // the earlier ones, in reading order
};

class EffectiveIni {
 public:
  const std::string& root() const { return root_; }
  const std::shared_ptr<IniFile>& ini() const { return ini_; }
  const IniIncludeGraph& graph() const { return graph_; }
  IniExplanation explain(std::string_view section, std::string_view key) const;

 private:
  friend class IniSourceLoader;

  std::string root_;
  std::shared_ptr<IniFile> ini_ = std::make_shared<IniFile>();
  IniIncludeGraph graph_;
  std::vector<std::vector<std::string>> chains_;  // per node
  std::vector<VirtualFile> files_;                // per node
  mutable std::vector<IniFile> parsed_;           // per node, filled by the first explain
};

class IniSourceLoader {
 public:
  explicit IniSourceLoader(const VirtualFileSystem& vfs) : vfs_(&vfs) {}

  // Nothing when the name is unsafe or the file does not exist.
  std::shared_ptr<const EffectiveIni> loadEffectiveIni(std::string_view name);
  std::optional<IniIncludeGraph> graph(std::string_view name);
  std::optional<IniExplanation> explain(std::string_view name, std::string_view section, std::string_view key);
  void clear();

  const VirtualFileSystem& vfs() const { return *vfs_; }
  // True when a result for the name is cached (and still valid).
  bool isCached(std::string_view name) const;

 private:
  class Builder;

  void dropStaleCache();

  const VirtualFileSystem* vfs_;
  std::uint64_t generation_ = 0;
  std::map<std::string, std::shared_ptr<const EffectiveIni>, std::less<>> cache_;
};

}  // namespace kestrum::data
