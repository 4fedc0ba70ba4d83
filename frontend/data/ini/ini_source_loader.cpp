/*
 * Builds one merged INI from a root file and the files its include sections name, and later traces
 * which file gave a key its value. A load normalises the name, tries the cache, and otherwise lets
 * Builder::visit recurse through the includes, filling a single EffectiveIni. Its graph nodes,
 * chains_ and files_ share one index per file read, and explain relies on that to join a replayed
 * value to its origin. An include that cannot be opened becomes a diagnostic, whereas an exception
 * from opening the root reaches the caller.
 */
#include "data/ini/ini_source_loader.h"

#include <algorithm>
#include <set>

#include "base/game_path.h"

namespace kestrum::data {

namespace {

// Chain a.ini, b.ini with last a.ini gives "a.ini -> b.ini -> a.ini".
std::string joinChain(const std::vector<std::string>& chain, std::string_view last) {
  std::string out;
  for (const auto& name : chain) {
    out += name;
    out += " -> ";
  }
  out += last;
  return out;
}

// The names of an "#include" section: values in key order, lists flattened,
// items trimmed, empty ones dropped. They are file names from here on, so
// they become engine text: a Latin-1 "\xE9t\xE9.ini" is looked up as "été.ini".
std::vector<std::string> includeNames(const IniSection& section) {
  std::vector<std::string> names;
  auto add = [&](std::string_view item) {
    // Trimming has to see the original bytes: 0xA0 is a space in Latin-1 but can be the tail of a
    // character in UTF-8.
    const std::string_view t = ini_text::trim(item, section.encoding());
    if (!t.empty()) names.push_back(ini_text::toEngineText(t, section.encoding()));
  };
  for (const auto& entry : section.entries()) {
    if (const auto* text = std::get_if<std::string>(&entry.value)) {
      add(*text);
    } else {
      for (const auto& item : std::get<IniList>(entry.value)) add(item);
    }
  }
  return names;
}

}  // namespace

// --- EffectiveIni -----------------------------------------------------------

IniExplanation EffectiveIni::explain(std::string_view section, std::string_view key) const {
  IniExplanation out;
  out.section = std::string(section);
  out.key = std::string(key);
  if (ini_text::namesEqual(section, "#include", ini_->encoding())) return out;  // never merged
  // Fills the mutable cache on first use, one parsed file per node. Comparing sizes also catches a
  // fill that an exception cut short, and clear() then drops the partial list.
  if (parsed_.size() != files_.size()) {
    parsed_.clear();
    parsed_.reserve(files_.size());
    for (const VirtualFile& file : files_) parsed_.push_back(IniFile::fromVirtualFile(file));
  }
  // Sections merge independently of each other, so merging only the asked
  // section of every file, in reading order, lands each value on the same
  // key as the full merge did.
  IniSection replay{std::string(section)};
  // Pairs of node number and value, in reading order. The observer matches the key in the target,
  // not the one written in the file: if the root has 0=A and 1=B and an include has 0=C, C lands
  // on 2, so asking for "2" finds the include and "0" finds only A.
  std::vector<std::pair<std::uint32_t, IniValue>> given;
  for (std::uint32_t node = 0; node < parsed_.size(); ++node) {
    const IniSection* source = parsed_[node].getSection(section);
    if (!source) continue;
    replay.mergeWith(*source, [&](std::string_view targetKey, const IniValue& value) {
      if (ini_text::namesEqual(targetKey, key, replay.encoding())) given.emplace_back(node, value);
    });
  }
  for (std::size_t i = 0; i < given.size(); ++i) {
    const auto node = given[i].first;
    IniValueSource source{graph_.nodes[node].file, std::move(given[i].second), chains_[node],
                          graph_.nodes[node].resolution};
    // The last value given overrides the others. If no file gave one, the loop does not run and
    // winner stays empty.
    if (i + 1 == given.size()) {
      out.winner = std::move(source);
    } else {
      out.shadowed.push_back(std::move(source));
    }
  }
  return out;
}

// --- building one effective file ---------------------------------------------

class IniSourceLoader::Builder {
 public:
  Builder(const VirtualFileSystem& vfs, EffectiveIni& result) : vfs_(vfs), result_(result) {}

  // Reads one file, merges it, then recurses into its includes. chain holds the names from the
  // root to the including file and is empty for the root itself.
  void visit(const std::string& requested, const std::vector<std::string>& chain) {
    std::string name;
    try {
      name = normalizeGamePath(requested);
    } catch (const InvalidGamePathError&) {
      record("ARES_INCLUDE_UNSAFE", "Unsafe Ares include path \"" + requested + "\"", requested, chain);
      return;
    }
    const std::string key = nameKey(name);
    // This test must precede the read_ test: names on the chain are in read_ too, so the other
    // order would report a cycle as a duplicate.
    const bool onChain =
        std::any_of(chain.begin(), chain.end(), [&](const std::string& c) { return equalsIgnoreCase(c, name); });
    if (onChain) {
      record("ARES_INCLUDE_CYCLE", "Ares INI include cycle: " + joinChain(chain, name), requested, chain);
      return;
    }
    if (read_.count(key)) {
      record("ARES_INCLUDE_DUPLICATE", "Ares INI include \"" + requested + "\" was already loaded", requested, chain);
      return;
    }
    std::optional<VirtualFile> file;
    try {
      file = vfs_.tryOpenFile(name);
    } catch (const std::exception&) {
      if (chain.empty()) throw;  // the root itself is unreadable: not an include problem
    }
    // An include whose opening threw also arrives here, with file still empty, and is recorded as
    // missing.
    if (!file) {
      record("ARES_INCLUDE_MISSING", "Ares INI include \"" + requested + "\" was not found", requested, chain)
          .resolution = vfs_.resolve(name);
      return;
    }
    // Marked only after a successful open, so a missing file named twice is reported as missing
    // both times, not as a duplicate.
    read_.insert(key);

    // Kept as an index because the recursive visits append to nodes and may move its elements. The
    // three push_back calls below must stay together to keep the shared index aligned.
    const auto node = static_cast<std::uint32_t>(result_.graph_.nodes.size());
    result_.graph_.nodes.push_back({name, {}, vfs_.resolve(name)});
    std::vector<std::string> ownChain = chain;
    ownChain.push_back(name);
    result_.chains_.push_back(ownChain);
    result_.files_.push_back(*file);

    IniFile parsed = IniFile::fromVirtualFile(*file);
    std::vector<std::string> names;
    if (const IniSection* includes = parsed.getSection("#include")) {
      // The names are copied out first, since deleting the section ends the life of what includes
      // points to.
      names = includeNames(*includes);
      parsed.deleteSection("#include");
    }
    // Merging before the recursion lets included files override this one. If the root names a.ini
    // and b.ini, and a.ini names c.ini, the order is root, a, c, b, and b.ini has the last word.
    result_.ini_->mergeWith(std::move(parsed));
    if (names.empty()) return;
    result_.graph_.nodes[node].includes = names;
    for (const auto& include : names) visit(include, ownChain);
  }

 private:
  // The returned reference points into the diagnostics vector, so use it before the next record
  // call, which may move the elements.
  IniIncludeDiagnostic& record(std::string code, std::string message, const std::string& requested,
                               const std::vector<std::string>& chain) {
    IniIncludeDiagnostic d;
    d.code = std::move(code);
    d.message = std::move(message);
    d.file = chain.empty() ? std::string() : chain.back();
    d.include = requested;
    d.chain = chain;
    result_.graph_.diagnostics.push_back(std::move(d));
    return result_.graph_.diagnostics.back();
  }

  const VirtualFileSystem& vfs_;
  EffectiveIni& result_;
  // Keys of the files opened so far, shared by the whole tree, unlike chain, which covers one
  // branch.
  std::set<std::string> read_;
};

// --- the loader ---------------------------------------------------------------

void IniSourceLoader::dropStaleCache() {
  // Only the cache's own pointers are dropped; a caller still holding a result keeps it alive.
  if (vfs_->contentGeneration() != generation_) {
    cache_.clear();
    generation_ = vfs_->contentGeneration();
  }
}

bool IniSourceLoader::isCached(std::string_view name) const {
  // Being const, this cannot drop a stale cache as loading does, so it reports a stale entry as
  // not cached.
  if (vfs_->contentGeneration() != generation_) return false;
  try {
    return cache_.find(gamePathKey(name)) != cache_.end();
  } catch (const InvalidGamePathError&) {
    return false;
  }
}

std::shared_ptr<const EffectiveIni> IniSourceLoader::loadEffectiveIni(std::string_view name) {
  dropStaleCache();
  std::string root;
  try {
    root = normalizeGamePath(name);
  } catch (const InvalidGamePathError&) {
    return nullptr;
  }
  const std::string key = nameKey(root);
  if (const auto it = cache_.find(key); it != cache_.end()) return it->second;
  // A missing root is not cached, so the next call asks the file system again.
  if (!vfs_->fileExists(root)) return nullptr;

  auto result = std::make_shared<EffectiveIni>();
  result->root_ = root;
  Builder(*vfs_, *result).visit(root, {});
  // Stored only once the visit has returned; if it throws, no half-built result stays in the
  // cache.
  cache_.emplace(key, result);
  return result;
}

std::optional<IniIncludeGraph> IniSourceLoader::graph(std::string_view name) {
  const auto effective = loadEffectiveIni(name);
  if (!effective) return std::nullopt;
  return effective->graph();
}

std::optional<IniExplanation> IniSourceLoader::explain(std::string_view name, std::string_view section,
                                                       std::string_view key) {
  const auto effective = loadEffectiveIni(name);
  if (!effective) return std::nullopt;
  return effective->explain(section, key);
}

// generation_ can stay as it is, because an empty cache holds nothing that could be stale.
void IniSourceLoader::clear() { cache_.clear(); }

}  // namespace kestrum::data
