// embind bindings: the only door between the C++ engine and the page.
// Bindings here are thin; the logic lives in frontend/data and frontend/sim.
#include <emscripten/bind.h>

#include <string>

#include "base/version.h"

namespace {

std::string engineVersionText() { return std::string(kestrum::engineVersion()); }
std::string productNameText() { return std::string(kestrum::productName()); }

}  // namespace

EMSCRIPTEN_BINDINGS(kestrum_engine_core) {
  emscripten::function("engineVersion", &engineVersionText);
  emscripten::function("productName", &productNameText);
}
