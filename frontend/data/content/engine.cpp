#include "data/content/engine.h"

namespace kestrum::data {

MountedContent& Engine::content() {
  // Created on first use so that no other static's start-up depends on it.
  static MountedContent page;
  return page;
}

}  // namespace kestrum::data
