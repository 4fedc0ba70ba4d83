// embind bindings: the only door between the C++ engine and the page.
// Bindings here are thin; the logic lives in frontend/data and frontend/sim.
// Every binding answers with the envelope of door.h.
#include <emscripten/bind.h>

#include <string>

#include "base/version.h"
#include "engine/door.h"

namespace {

using emscripten::val;
using kestrum::door::guard;

val engineVersionText() {
  return guard([] { return std::string(kestrum::engineVersion()); });
}
val productNameText() {
  return guard([] { return std::string(kestrum::productName()); });
}

}  // namespace

EMSCRIPTEN_BINDINGS(kestrum_engine_core) {
  emscripten::function("engineVersion", &engineVersionText);
  emscripten::function("productName", &productNameText);
}
