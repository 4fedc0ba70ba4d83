#pragma once
// The modres scheme: serves the files of committed mod imports, read-only.
//
// URL path: "/" + token + "/" + the file's normalised path, each segment
// percent-encoded. The token is checked against the token rule before the
// store is looked at, so a request can never name a staging folder
// (".importing-..."), "." or "..", and a malformed request is answered 400,
// 403 or 404 even when the app data folder cannot be named. Responses carry
// the same headers and content types as gameres; bodies are streamed from an
// open descriptor. Runs on a thread of its own per request and keeps no state.
#include <string_view>

#include "host/response.h"

namespace kestrum::host {

// OPTIONS: 204. 400 "Invalid resource path" (not UTF-8); 403 "Forbidden" (a bad
// token character, or a later segment "." / ".." / with "\", ":" or NUL);
// 404 "Mod import not found" (no token, or no such import); 404 "Mod file not
// found" (no file path, no such regular file inside the import); 500 with the
// error text; otherwise 200 with the file.
Response serve_mod_resource(std::string_view method, std::string_view uriPath);

}  // namespace kestrum::host
