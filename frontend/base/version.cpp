/*
 * Returns the build's KESTRUM_VERSION and KESTRUM_PRODUCT_NAME values as string views.
 */
#include "base/version.h"

namespace kestrum {

std::string_view engineVersion() { return KESTRUM_VERSION; }
std::string_view productName() { return KESTRUM_PRODUCT_NAME; }

}  // namespace kestrum
