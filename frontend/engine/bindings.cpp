// embind bindings: the only door between the C++ engine and the page.
// Bindings here are thin; the logic lives in frontend/data and frontend/sim.
#include <emscripten/bind.h>

#include <string>

#include "data/engine_version.h"

namespace {

std::string engineVersionText() { return std::string(kestrum::data::engineVersion()); }
std::string productNameText() { return std::string(kestrum::data::productName()); }

}  // namespace

EMSCRIPTEN_BINDINGS(kestrum_engine_core) {
  emscripten::function("engineVersion", &engineVersionText);
  emscripten::function("productName", &productNameText);
}
