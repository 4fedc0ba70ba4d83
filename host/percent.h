#pragma once
// Percent-decoding of URL paths into raw bytes. The web view hands scheme
// handlers the path still encoded; GLib's unescaping gives up on "%00", and the
// request rules must see NUL and non-UTF-8 bytes to refuse them, so we decode
// ourselves. A "%" not followed by two hex digits stays as it is.
#include <string>
#include <string_view>

namespace kestrum::host {

std::string percent_decode(std::string_view text);

}  // namespace kestrum::host
