/*
 * Sorts archives into resource layers by looking for fixed pieces of text in the folded name. The
 * tests overlap, so their order decides the result. Both metadata functions leave the priority
 * unset for whoever mounts the archive.
 */
#include "data/vfs/resource_layer.h"

#include "base/game_path.h"

namespace kestrum::data {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Expects a lower-cased name and matches it whole: "expandmd01.mix" leaves "md01.mix" after the
// prefix, then the six characters "01.mix". One digit or three fail the length test.
bool isPatchArchiveName(std::string_view lower) {
  for (std::string_view prefix : {"ecache", "expand", "elocal"}) {
    if (lower.substr(0, prefix.size()) != prefix) continue;
    std::string_view rest = lower.substr(prefix.size());
    if (rest.substr(0, 2) == "md" || rest.substr(0, 2) == "mo") {
      std::string_view after = rest.substr(2);
      if (after.size() == 6 && isDigit(after[0]) && isDigit(after[1]) && after.substr(2) == ".mix") return true;
    }
    if (rest.size() == 6 && isDigit(rest[0]) && isDigit(rest[1]) && rest.substr(2) == ".mix") return true;
  }
  return false;
}

}  // namespace

std::string_view resourceLayerName(ResourceLayer layer) {
  switch (layer) {
    case ResourceLayer::BaseGame:
      return "BaseGame";
    case ResourceLayer::Expansion:
      return "Expansion";
    case ResourceLayer::ExtensionRuntime:
      return "ExtensionRuntime";
    case ResourceLayer::ModCore:
      return "ModCore";
    case ResourceLayer::ModPatch:
      return "ModPatch";
    case ResourceLayer::LooseOverride:
      return "LooseOverride";
    case ResourceLayer::MapOverride:
      return "MapOverride";
  }
  return "BaseGame";
}

ArchiveMetadata defaultArchiveMetadata(std::string_view name) {
  std::string lower = nameKey(name);
  ArchiveMetadata m;
  // Has to come first: "expandmd01.mix" also contains "md" and would otherwise land in Expansion
  // at 100 instead of ModPatch at 400.
  if (isPatchArchiveName(lower)) {
    m.layer = ResourceLayer::ModPatch;
    m.source = "mod";
  } else if (lower.find("tk") != std::string::npos) {
    m.layer = ResourceLayer::ExtensionRuntime;
    m.source = "engine";
  } else if (lower.find("md") != std::string::npos) {
    m.layer = ResourceLayer::Expansion;
    m.source = "game";
  } else {
    m.layer = ResourceLayer::BaseGame;
    m.source = "game";
  }
  return m;
}

ArchiveMetadata extraArchiveMetadata(std::string_view name, std::string_view profileId) {
  std::string lower = nameKey(name);
  ArchiveMetadata m;
  // "mo" is tested before "md", so a name with both is a patch. Only a name with "md" alone drops
  // to ModCore.
  if (lower.find("mo") != std::string::npos) m.layer = ResourceLayer::ModPatch;
  else if (lower.find("md") != std::string::npos) m.layer = ResourceLayer::ModCore;
  else m.layer = ResourceLayer::ModPatch;
  m.source = "mod";
  m.profile = std::string(profileId);
  m.id = std::string(name);
  return m;
}

}  // namespace kestrum::data
