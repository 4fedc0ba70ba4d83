/*
 * Answers how many tiles a theater has by loading it from the mounted content, and turns an
 * unsupported theater or a standard exception during loading into an empty result.
 */
#include "data/maps/mounted_theater_info.h"

#include "base/log.h"
#include "data/content/mounted_content.h"
#include "data/theaters/theater.h"

namespace kestrum::data {

std::optional<int> MountedTheaterInfo::tileCount(TheaterType theater) const {
  if (!content_.supportsTheater(theater)) return std::nullopt;
  try {
    return content_.loadTheater(theater)->tileSets().readMaxTileNum();
  } catch (const std::exception& e) {
    logWarning("[MapSupport] Theater " + std::string(mapTheaterName(theater)) + " could not be loaded: " + e.what());
    return std::nullopt;
  }
}

}  // namespace kestrum::data
