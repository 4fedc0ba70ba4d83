// Campaign content: which archive names the campaign screens mount, mounting
// them on request, and discovering the campaign INI files.
#include "data/vfs/virtual_file_system.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "base/game_path.h"
#include "data/vfs/virtual_file_system_detail.h"

namespace kestrum::data {
using vfs_detail::twoDigits;

// Works on the leaf without its extension and trailing digits: "Maps/MovMD03.mix" becomes
// "movmd03", then "movmd", which is listed. Digits elsewhere stay, so "mission1a.mix" fails, and
// "99.mix" fails because its stem is empty.
bool isCampaignArchiveName(std::string_view name) {
  std::string lower = nameKey(leafOf(name));
  if (!endsWithIgnoreCase(lower, ".mix")) return false;
  std::string_view stem = std::string_view(lower).substr(0, lower.size() - 4);
  while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.remove_suffix(1);
  static const std::vector<std::string> stems = {
      "movie",      "movies",     "mov",         "movmd",       "movmo",    "campaign",  "campaignmd",
      "campaignmo", "campaigns",  "campaignsmd", "campaignsmo", "mission",  "missionmd", "missionmo",
      "missions",   "missionsmd", "missionsmo",  "battle",      "battlemd", "battlemo",  "battles",
      "battlesmd",  "battlesmo",  "battledata",  "battleclient"};
  for (const auto& s : stems)
    if (stem == s) return true;
  return false;
}

// Mounts first and searches for INI files afterwards, so that files inside the archives just
// mounted are found too. Candidates come either from the request or from the profile, the built-in
// names and the loose files, never from both. A requested name that is already mounted or exists
// nowhere ends up in neither result list.
CampaignArchiveResult VirtualFileSystem::loadCampaignArchives(const ContentProfile& profile,
                                                              const std::vector<std::string>& requestedNames) {
  CampaignArchiveResult result;
  std::vector<std::string> candidates;
  std::set<std::string> seenCandidates;
  // Keyed ignoring case, with the first spelling and position kept. For n = 10 the plain and
  // two-digit names are the same and collapse here.
  auto addCandidate = [&](const std::string& name) {
    if (seenCandidates.insert(nameKey(name)).second) candidates.push_back(name);
  };
  if (!requestedNames.empty()) {
    for (const auto& name : requestedNames) {
      // A name must end in ".mix" and normalise to a single segment. One that does not normalise
      // throws, leaves safe false and is reported as skipped, so a bad name does not end the load.
      bool safe = false;
      try {
        safe = endsWithIgnoreCase(name, ".mix") && normalizeGamePath(name).find('/') == std::string::npos;
      } catch (const InvalidGamePathError&) {}
      if (safe) addCandidate(name);
      else result.skipped.push_back(name);
    }
  } else {
    for (const auto& name : profile.campaignArchiveNames) addCandidate(name);
    static const char* stems[] = {"campaign",  "campaignmd", "campaignmo", "mission",     "missionmd",
                                  "missionmo", "missions",   "missionsmd", "missionsmo",  "movie",
                                  "movies",    "mov",        "movmd",      "movmo",       "battle",
                                  "battlemd",  "battlemo",   "battledata", "battleclient"};
    static const int numbers[] = {0, 1, 2, 3, 10, 15, 42, 98, 99};
    for (const char* stem : stems) {
      addCandidate(std::string(stem) + ".mix");
      for (int n : numbers) {
        addCandidate(std::string(stem) + std::to_string(n) + ".mix");
        addCandidate(std::string(stem) + twoDigits(n) + ".mix");
      }
    }
    // Finds numbers outside the fixed list, for example "movie07.mix".
    if (const auto* index = rfsIndex()) {
      for (const auto* entry : index->entries()) {
        std::string leaf(leafOf(entry->effectivePath));
        if (isCampaignArchiveName(leaf)) addCandidate(leaf);
      }
    }
  }

  // Mounting an archive can expose another candidate inside it. If B holds A but A comes first in
  // the list, round one mounts B and round two finds A. The rounds end early when nothing new was
  // mounted.
  for (int round = 0; round < 3; ++round) {
    bool mountedAny = false;
    for (const auto& name : candidates) {
      if (hasArchive(name)) continue;
      if (!looseFileExists(name) && !fileExists(name)) continue;
      ArchiveMetadata metadata;
      metadata.layer = ResourceLayer::ModPatch;
      metadata.source = "mod";
      metadata.profile = profile.id;
      metadata.campaignOnly = isCampaignArchiveName(name);
      // Campaign archives sit at ModPatch whichever directory they come from.
      bool mounted =
          mountRfsCopies(name, profile, ResourceLayer::ModPatch, *metadata.campaignOnly) || addMixFile(name, metadata);
      if (mounted) {
        mountedAny = true;
        // One name can stand for several archives, one per directory, so each is reported. The
        // hasArchive test above keeps a later round from adding them again.
        for (const auto& a : archives_)
          if (equalsIgnoreCase(a.descriptor.filename, name)) result.loaded.push_back(a.descriptor);
      }
    }
    if (!mountedAny) break;
  }

  if (campaignProfilesSearched_.insert(profile.id).second) {
    std::vector<std::string> iniNames = {"BattleClient.ini"};
    std::set<std::string> seenIni;
    // Yields each string of one to three digits once: 7 gives "7", "07" and "007", while 42 gives
    // "42" and "042". That makes 1110 numbered names plus the bare one, doubled to 2222 by the
    // INI/ variants below.
    for (int n = 0; n <= 999; ++n) {
      char two[8], three[8];
      std::snprintf(two, sizeof two, "%02d", n);
      std::snprintf(three, sizeof three, "%03d", n);
      for (std::string digits : {std::to_string(n), std::string(two), std::string(three)}) {
        if (seenIni.insert(digits).second) iniNames.push_back("BattleClient" + digits + ".ini");
      }
    }
    // Fixed before the loop, which appends to the list it reads.
    const std::size_t plain = iniNames.size();
    for (std::size_t i = 0; i < plain; ++i) iniNames.push_back("INI/" + iniNames[i]);
    for (const auto& name : profile.campaignIniFiles) iniNames.push_back(name);
    for (const auto& [from, to] : profile.campaignFileNameOverrides) iniNames.push_back(to);
    // Files found for an earlier profile stay in campaignFiles_ and are not added twice.
    std::set<std::string> known;
    for (const auto& name : campaignFiles_) known.insert(nameKey(name));
    for (const auto& name : iniNames) {
      if (known.count(nameKey(name))) continue;
      if (fileExists(name) || looseFileExists(name)) {
        campaignFiles_.push_back(name);
        known.insert(nameKey(name));
      }
    }
  }

  auto byName = [](const ArchiveDescriptor& a, const ArchiveDescriptor& b) {
    return lessIgnoreCase(a.filename, b.filename);
  };
  std::stable_sort(result.loaded.begin(), result.loaded.end(), byName);
  std::stable_sort(result.skipped.begin(), result.skipped.end(),
                   [](const auto& a, const auto& b) { return lessIgnoreCase(a, b); });
  return result;
}

}  // namespace kestrum::data
