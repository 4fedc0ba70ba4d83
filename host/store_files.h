#pragma once
// Serving files out of a store folder: the game-resource store (gameres) and
// the mod hand-over folders (modres) answer by the same rules.
//
// A request path reaches us still percent-encoded. It is decoded to raw bytes
// by our own decoder, so that NUL and bytes that are not UTF-8 survive to be
// refused, then split on "/" with empty segments dropped. A scheme checks the
// segments (is_forbidden_segment) before anything touches the disk.
//
// A file is found by canonical resolution: the store root is resolved once
// (canonical_folder), the relative path is joined to it and the result is
// resolved again; the result must lie strictly inside the root, compared path
// component by path component (a string prefix would let "/a/store-old" pass
// for "/a/store"), and must be a regular file. The file is then opened and its
// descriptor handed over with its length, so the body is streamed from disk and
// never held in memory.
//
// Everything here only reads, keeps no state and is safe to call from many
// request threads at once.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/response.h"

namespace kestrum::host {

// The segments of a scheme URL path: query and fragment cut off, every leading
// "/" removed, percent-decoded, split on "/", empty segments dropped. nullopt
// when the decoded bytes are not valid UTF-8 (the schemes answer 400).
std::optional<std::vector<std::string>> decode_resource_path(std::string_view uriPath);

// A segment the schemes refuse with 403: "." or "..", or one that contains
// "\", ":" or NUL.
bool is_forbidden_segment(std::string_view segment);

// The canonical absolute form of `folder` (every symbolic link resolved), or
// nullopt when it cannot be resolved (typically: it does not exist).
std::optional<std::filesystem::path> canonical_folder(const std::filesystem::path& folder);

// True when `path` lies strictly inside `root`, judged on path components.
// Both are expected in canonical form.
bool is_inside(const std::filesystem::path& root, const std::filesystem::path& path);

// Answers one request for `relativePath` ("/"-separated segments that passed
// is_forbidden_segment) below `canonicalRoot`:
//   200, the file streamed from an open descriptor, content type from mime_type
//        of the canonical path;
//   404 `notFoundBody` when the path does not resolve, resolves outside the
//        root or to something that is not a regular file;
//   500 the operating system's error text when the file cannot be opened.
Response serve_store_file(const std::filesystem::path& canonicalRoot, std::string_view relativePath,
                          std::string_view notFoundBody);

}  // namespace kestrum::host
