/*
 * Maps a request path to one file of one mod import. The first decoded segment picks the import
 * folder and the later ones are joined back into a relative path, which the shared store code
 * resolves and opens; a check that fails answers at once.
 */
#include "host/modres_scheme.h"

#include <string>

#include "host/mod_import.h"
#include "host/store_files.h"
#include "host/text.h"

namespace kestrum::host {
namespace {

constexpr std::string_view kImportNotFound = "Mod import not found";
constexpr std::string_view kFileNotFound = "Mod file not found";

Response textResponse(int status, std::string_view body) {
  return plain_response(status, kTextPlainUtf8, std::string(body));
}

}  // namespace

Response serve_mod_resource(std::string_view method, std::string_view uriPath) {
  if (ascii_lower(method) == "options") return plain_response(204, "text/plain", "");

  const auto segments = decode_resource_path(uriPath);
  if (!segments) return textResponse(400, "Invalid resource path");
  if (segments->empty()) return textResponse(404, kImportNotFound);
  const std::string& token = segments->front();
  if (!is_valid_mod_token(token)) return textResponse(403, "Forbidden");
  std::string relative;
  // Segment 0 is the token, so the file path starts at 1: segments "t", "maps", "a.ini" give
  // "maps/a.ini".
  for (std::size_t i = 1; i < segments->size(); ++i) {
    if (is_forbidden_segment((*segments)[i])) return textResponse(403, "Forbidden");
    if (!relative.empty()) relative += '/';
    relative += (*segments)[i];
  }
  if (relative.empty()) return textResponse(404, kFileNotFound);

  const auto root = mod_store_root();
  if (!root) return textResponse(500, root.error());
  // The import's own folder, not the whole store, becomes the root, so a link leading into a
  // neighbouring import resolves outside it and gets 404.
  const auto importFolder = canonical_folder(root.value() / token);
  if (!importFolder) return textResponse(404, kImportNotFound);
  return serve_store_file(*importFolder, relative, kFileNotFound);
}

}  // namespace kestrum::host
