#pragma once
// The modres scheme: serves files of one mod import, addressed by its token.
#include <string_view>

#include "host/response.h"

namespace kestrum::host {

Response serve_mod_resource(std::string_view method, std::string_view uriPath);

}  // namespace kestrum::host
