#pragma once
// Build-time identity of the engine library. The same text is reported by the
// native build and by the WebAssembly module, so the page can show which
// engine it is running.
#include <string_view>

namespace kestrum {

std::string_view engineVersion();
std::string_view productName();

}  // namespace kestrum
