#pragma once
// Text views of a Rules model for the inspector and for golden files: the
// same bytes in every build.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::data {

class Rules;

// The kinds `listKind` accepts, in the order the inspector prints them.
const std::vector<std::string_view>& ruleListKinds();
// "ID NAME" lines in id order; nothing when the kind is unknown.
std::optional<std::vector<std::string>> listKind(const Rules& rules, std::string_view kind);
// The record of a type (buildings, infantry, vehicles, aircraft, terrain,
// overlays, smudges, voxel animations, in that order) or of a country, as
// one JSON object; nothing when no record has that name.
std::optional<std::string> recordJson(const Rules& rules, std::string_view name);

}  // namespace kestrum::data
