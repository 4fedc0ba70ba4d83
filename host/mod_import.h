#pragma once
// The mod hand-over store: a picked mod folder or ZIP archives are copied or
// unpacked into a token folder under <app data>/ra2-mod-imports, read by the
// page through the modres scheme, and deleted again by the page.
//
// Model and invariants:
// - The store holds committed imports (a folder named by the token) and
//   staging folders (".importing-" + token). An import fills its staging
//   folder and renames it to the token only when every file was validated, so
//   the modres scheme never sees a half-made import.
// - A token is "<nanoseconds since the epoch>-<process id>"; every token the
//   host accepts from the page is made of ASCII letters, digits, "-" and "_",
//   so it can never name a staging folder, "." or "..".
// - Every stored file lies at its normalised path (normalize_mod_path) below
//   the token folder; no two stored paths are equal without regard to ASCII
//   case; the store never holds a symbolic link made by an import.
// - The store is emptied at every start: imports never outlive the process.
// - Imports run on blocking-pool threads and may overlap; each touches only
//   its own staging and token folder. Nothing is locked.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/expected.h"

namespace kestrum::host {

inline constexpr std::uint64_t kGiB = 1073741824ull;
inline constexpr std::uint64_t kModFileLimit = 2 * kGiB;   // one file or archive entry
inline constexpr std::uint64_t kModTotalLimit = 8 * kGiB;  // a folder, all archives, the staged result
inline constexpr std::size_t kModFileCountLimit = 100000;
inline constexpr std::size_t kModSegmentLimit = 64;
inline constexpr std::size_t kModSegmentBytes = 255;

// On success the ModImportResult record as JSON: token, sourceName, files
// (sorted by the ASCII lower-cased path, byte by byte). Runs on a blocking-pool
// thread.
Expected<nlohmann::ordered_json> import_mod_source(const std::vector<std::string>& sourcePaths,
                                                   const std::string& sourceKind);

// Deletes one committed import. A well-formed token that names nothing is fine.
Expected<void> delete_mod_import(const std::string& token);

// Empties the whole mod store (and creates it when missing); runs at every start.
Expected<void> recover_mod_imports();

// <app data>/ra2-mod-imports, or "Could not resolve the mod import folder: " + reason.
Expected<std::filesystem::path> mod_store_root();

// Non-empty and only ASCII letters, digits, "-" and "_".
bool is_valid_mod_token(std::string_view token);

// "\" becomes "/", empty and "." segments are dropped, letter case is kept.
// std::nullopt: the path names no file (empty, a folder entry ending in "/",
// nothing but separators). Errors: "Unsafe imported path: " + path for an
// absolute path, a drive letter, "..", ":" or NUL in a segment or a segment
// longer than 255 bytes; "Imported path is too deeply nested: " + path past
// 64 segments.
Expected<std::optional<std::string>> normalize_mod_path(std::string_view path);

// The segments of a normalised path joined below `folder`.
std::filesystem::path mod_destination(const std::filesystem::path& folder, std::string_view normalisedPath);

}  // namespace kestrum::host
