// The archive list: mounting and removing archives, and looking names up in them.
#include "data/vfs/virtual_file_system.h"

#include <algorithm>
#include <map>

#include "base/file_errors.h"
#include "base/game_path.h"
#include "base/log.h"
#include "data/streams/hash_filename.h"
#include "data/vfs/virtual_file_system_detail.h"

namespace kestrum::data {
using vfs_detail::inQuotes;

namespace {

std::string slashed(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool containsName(const std::vector<std::string>& names, std::string_view name) {
  for (const auto& n : names)
    if (equalsIgnoreCase(n, name)) return true;
  return false;
}

}  // namespace

VirtualFileSystem::VirtualFileSystem(std::shared_ptr<RealFileSystem> rfs) : rfs_(std::move(rfs)) {}

// Must run after every change to archives_: forEachHolder finds archives through
// positionByMountOrder_, and positions left from before an insert or erase could point at the
// wrong archive. Mount orders are unique, so no two archives tie.
void VirtualFileSystem::sortArchives() {
  std::stable_sort(archives_.begin(), archives_.end(), [](const MountedArchive& a, const MountedArchive& b) {
    if (a.descriptor.priority != b.descriptor.priority) return a.descriptor.priority > b.descriptor.priority;
    return a.mountOrder < b.mountOrder;
  });
  positionByMountOrder_.clear();
  for (std::size_t i = 0; i < archives_.size(); ++i) positionByMountOrder_[archives_[i].mountOrder] = i;
}

namespace {
ArchiveRank rankOf(const MountedArchive& mounted) { return {mounted.descriptor.priority, mounted.mountOrder}; }
}  // namespace

// The name index proposes ranks, the mount order in a rank leads to the archive's present
// position, and the archive itself confirms the name before visit sees it. An unconfirmed
// candidate is passed over and the search goes on. at() throws when a rank has no mounted archive,
// so nameIndex_ and positionByMountOrder_ must stay in step.
template <typename Visit>
void VirtualFileSystem::forEachHolder(std::string_view normalisedName, std::uint32_t hash, Visit&& visit) const {
  nameIndex_.forEachCandidate(normalisedName, hash, [&](const ArchiveRank& rank) {
    const MountedArchive& mounted = archives_[positionByMountOrder_.at(rank.mountOrder)];
    if (!mounted.archive->containsFileHashed(normalisedName, hash)) return false;
    return bool(visit(mounted));
  });
}

// The duplicate check comes first, so a refused archive uses up no mount order and leaves the
// generation alone. The archive must not be null, as it is dereferenced for the name index.
bool VirtualFileSystem::addArchive(std::shared_ptr<Archive> archive, std::string_view name,
                                   const ArchiveMetadata& metadata, AddArchiveOptions options) {
  if (!options.allowDuplicateNames && hasArchive(name)) return false;
  MountedArchive mounted;
  mounted.archive = std::move(archive);
  mounted.mountOrder = nextMountOrder_++;
  auto& d = mounted.descriptor;
  d.id = metadata.id.value_or(std::string(name));
  d.filename = std::string(name);
  d.layer = metadata.layer.value_or(ResourceLayer::BaseGame);
  // An explicit priority wins, then the number of the given layer. Without either it is 0,
  // whatever number the default layer BaseGame has.
  d.priority = metadata.priority ? *metadata.priority : (metadata.layer ? static_cast<int>(*metadata.layer) : 0);
  d.source = metadata.source.value_or("game");
  d.profile = metadata.profile.value_or("");
  d.campaignOnly = metadata.campaignOnly.value_or(false);
  d.provenance = metadata.provenance;
  // The name closes the provenance unless it is already last. A copy mounted as "ra2.mix" with
  // {"real-file-system", "ra2 (1).mix"} gains a third element, while {"real-file-system",
  // "ra2.mix"} stays as it is.
  if (d.provenance.empty() || !equalsIgnoreCase(slashed(d.provenance.back()), slashed(name)))
    d.provenance.emplace_back(name);
  // Indexed before the move, because afterwards mounted no longer holds the archive.
  nameIndex_.add(*mounted.archive, rankOf(mounted));
  archives_.push_back(std::move(mounted));
  sortArchives();
  ++contentGeneration_;
  logInfo("Added archive " + inQuotes(name) + " to VFS");
  return true;
}

bool VirtualFileSystem::removeArchive(std::string_view name) {
  auto before = archives_.size();
  // The index entry goes while the archive is still there to be passed along, under the same rank
  // that addArchive registered.
  std::erase_if(archives_, [&](const MountedArchive& a) {
    if (!equalsIgnoreCase(a.descriptor.filename, name)) return false;
    nameIndex_.remove(*a.archive, rankOf(a));
    return true;
  });
  if (archives_.size() == before) return false;
  sortArchives();  // renumbers the positions
  ++contentGeneration_;
  logInfo("Removed archive " + inQuotes(name) + " from VFS");
  return true;
}

bool VirtualFileSystem::hasArchive(std::string_view name) const {
  for (const auto& a : archives_)
    if (equalsIgnoreCase(a.descriptor.filename, name)) return true;
  return false;
}

std::shared_ptr<Archive> VirtualFileSystem::getArchive(std::string_view name) const {
  for (const auto& a : archives_)
    if (equalsIgnoreCase(a.descriptor.filename, name)) return a.archive;
  return nullptr;
}

std::optional<ArchiveDescriptor> VirtualFileSystem::getArchiveDescriptor(std::string_view name) const {
  for (const auto& a : archives_)
    if (equalsIgnoreCase(a.descriptor.filename, name)) return a.descriptor;
  return std::nullopt;
}

std::vector<std::string> VirtualFileSystem::listArchives() const {
  std::vector<std::string> names;
  for (const auto& a : archives_)
    if (!containsName(names, a.descriptor.filename)) names.push_back(a.descriptor.filename);
  return names;
}

// --- files ---------------------------------------------------------------------

std::vector<const MountedArchive*> VirtualFileSystem::archivesContaining(std::string_view normalisedName) const {
  std::vector<const MountedArchive*> hits;
  // Returning false keeps the walk going, so all holders are collected and not just the first.
  forEachHolder(normalisedName, hashFilename(normalisedName), [&](const MountedArchive& a) {
    hits.push_back(&a);
    return false;
  });
  return hits;
}

bool VirtualFileSystem::fileExists(std::string_view name) const {
  std::string normalised = normalizeGamePath(name);
  bool found = false;
  // The assignment yields true, which ends the walk at the first holder.
  forEachHolder(normalised, hashFilename(normalised), [&](const MountedArchive&) { return found = true; });
  return found;
}

std::optional<VirtualFile> VirtualFileSystem::tryOpenFile(std::string_view name) const {
  std::string normalised = normalizeGamePath(name);
  const std::uint32_t hash = hashFilename(normalised);
  std::optional<VirtualFile> file;
  forEachHolder(normalised, hash, [&](const MountedArchive& a) {
    file = a.archive->openFileHashed(normalised, hash);
    // The file reports the caller's spelling, not the normalised one used for the search.
    file->filename = std::string(name);
    return true;
  });
  return file;
}

VirtualFile VirtualFileSystem::openFile(std::string_view name) const {
  if (auto file = tryOpenFile(name)) return std::move(*file);
  throw FileNotFoundError("File " + inQuotes(name) + " not found in VFS");
}

std::vector<std::string> VirtualFileSystem::listFiles() const {
  std::map<std::string, std::string> names;  // lower-cased -> first spelling seen
  for (const auto& a : archives_) {
    if (!a.archive->canListFiles()) continue;
    // emplace keeps an existing entry and archives are walked in archive order, so the spelling of
    // the first archive that lists a name stays. Campaign files come last and add just the names
    // still absent.
    for (auto& n : a.archive->listFiles()) names.emplace(nameKey(n), std::move(n));
  }
  for (const auto& n : campaignFiles_) names.emplace(nameKey(n), n);
  std::vector<std::string> out;
  out.reserve(names.size());
  for (auto& [key, n] : names) out.push_back(std::move(n));
  return out;
}

ResolveResult VirtualFileSystem::resolve(std::string_view name) const {
  ResolveResult result;
  result.name = normalizeGamePath(name);
  // Holders arrive in archive order, so the first is the one openFile would serve.
  for (const auto* a : archivesContaining(result.name)) {
    if (!result.found) {
      result.found = true;
      result.winner = a->descriptor;
    } else {
      result.shadowed.push_back(a->descriptor);
    }
  }
  return result;
}

}  // namespace kestrum::data
