#pragma once
// Failures that stop a map from loading. Malformed entries inside a map are
// warnings and are skipped (base/log.h); only a map that cannot be read at
// all (no [Map] or [IsoMapPack5], an unknown theater, corrupt packed data)
// raises MapFormatError.
#include <stdexcept>

namespace kestrum::data {

class MapFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kestrum::data
