#pragma once
// Resource layers decide which copy of a file wins: a mounted archive's
// priority defaults to its layer's number, and the archive order is
// descending priority, then ascending mount order.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::data {

enum class ResourceLayer : int {
  BaseGame = 0,            // retail archives of the base game
  Expansion = 100,         // archives of the expansion (names with "md")
  ExtensionRuntime = 200,  // the engine's own files and archives whose name contains "tk"
  ModCore = 300,           // a mod's root archives, extra archives with "md" in the name
  ModPatch = 400,          // ecache/expand/elocal patches, other loose archives, campaign archives
  LooseOverride = 500,     // loose files of the real file system ("mem.archive")
  MapOverride = 600,       // map archives (".mmx", and ".yro" for the expansion)
};

std::string_view resourceLayerName(ResourceLayer layer);

// What a caller may say about an archive it mounts; unset fields take defaults.
struct ArchiveMetadata {
  std::optional<ResourceLayer> layer;
  std::optional<int> priority;
  std::optional<std::string> source;  // "game", "engine", "mod", "map"
  std::optional<std::string> profile;
  std::optional<std::string> id;
  std::optional<bool> campaignOnly;
  std::vector<std::string> provenance;  // outermost first
};

// Where a mounted archive sits and where it came from.
struct ArchiveDescriptor {
  std::string id;
  std::string filename;
  ResourceLayer layer = ResourceLayer::BaseGame;
  int priority = 0;
  std::string source = "game";
  std::string profile;
  bool campaignOnly = false;
  std::vector<std::string> provenance;  // outermost first, ends with the archive's own name
};

// Default metadata of an archive by its name (first match wins): patch names
// ("ecache", "expand", "elocal", optional "md"/"mo", two digits, ".mix") are
// ModPatch from "mod"; names with "tk" are ExtensionRuntime from "engine";
// names with "md" are Expansion; everything else BaseGame, both from "game".
ArchiveMetadata defaultArchiveMetadata(std::string_view name);

// Metadata of extra archives (patches, loose and campaign archives): "mo" in
// the name gives ModPatch, else "md" ModCore, else ModPatch; source "mod",
// the profile and the name as id.
ArchiveMetadata extraArchiveMetadata(std::string_view name, std::string_view profileId);

}  // namespace kestrum::data
