/*
 * Exposes the build's version and product name macros as string views.
 */
#include "data/engine_version.h"

namespace kestrum::data {

std::string_view engineVersion() { return KESTRUM_VERSION; }
std::string_view productName() { return KESTRUM_PRODUCT_NAME; }

}  // namespace kestrum::data
