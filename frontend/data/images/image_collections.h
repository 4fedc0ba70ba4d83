#pragma once
// The Engine's lazy caches of sprites ("x.shp") and palettes ("y.pal"): built
// on first request from the mounted virtual file system, keyed by the name as
// asked, and cleared whenever the Engine re-mounts its content. They register
// with the Engine on first use, so initVfs points them at the mounted file
// system and destroy empties them.
#include "data/images/palette.h"
#include "data/images/shp_file.h"
#include "data/vfs/lazy_resource_collection.h"

namespace kestrum::data::images {

LazyResourceCollection<ShpFile>& imageCollection();
LazyResourceCollection<Palette>& paletteCollection();

}  // namespace kestrum::data::images
