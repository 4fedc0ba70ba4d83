/*
 * Closes owned descriptors and builds the response that scheme answers start from. Moving a
 * UniqueFd leaves -1 in the source, so the duty to close passes to the target alone.
 */
#include "host/response.h"

#include <unistd.h>

#include "host/text.h"

namespace kestrum::host {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

Response plain_response(int status, std::string_view contentType, std::string body) {
  Response response;
  response.status = status;
  response.contentType = std::string(contentType);
  response.body = std::move(body);
  response.headers = {
      {"content-type", std::string(contentType)},
      {"access-control-allow-origin", "*"},
      {"access-control-allow-methods", "GET, HEAD, OPTIONS"},
      {"cross-origin-resource-policy", "cross-origin"},
      {"cache-control", "no-store"},
  };
  return response;
}

std::string_view mime_type(std::string_view path) {
  const auto dot = path.rfind('.');
  // Without a dot the whole path is the key, so a bare "txt" counts as text; "a.b/c" gives "b/c"
  // and falls through to the binary type.
  const std::string key = ascii_lower(dot == std::string_view::npos ? path : path.substr(dot + 1));
  if (key == "ini" || key == "txt" || key == "csf") return kTextPlainUtf8;
  if (key == "png") return "image/png";
  if (key == "json") return "application/json";
  return "application/octet-stream";
}

}  // namespace kestrum::host
