#include "host/modres_scheme.h"

namespace kestrum::host {

Response serve_mod_resource(std::string_view method, std::string_view /*uriPath*/) {
  if (method == "OPTIONS") return plain_response(204, "text/plain", "");
  return plain_response(404, kTextPlainUtf8, "Mod resource not found");
}

}  // namespace kestrum::host
