/*
 * Each function keeps one collection in a function-local static and pairs it with the loader that
 * turns a virtual file into its shared object.
 */
#include "data/images/image_collections.h"

#include "data/content/engine.h"

namespace kestrum::data::images {
namespace {

template <typename T>
LazyResourceCollection<T>& registered(LazyResourceCollection<T>& collection) {
  Engine::registerCollection(collection);
  return collection;
}

}  // namespace

LazyResourceCollection<ShpFile>& imageCollection() {
  static LazyResourceCollection<ShpFile> images([](VirtualFile file) { return std::make_shared<ShpFile>(file); });
  // This initialiser runs once, so later calls return the collection without registering it again.
  static auto& once = registered(images);
  return once;
}

LazyResourceCollection<Palette>& paletteCollection() {
  static LazyResourceCollection<Palette> palettes(
      [](VirtualFile file) { return std::make_shared<Palette>(Palette::fromFile(file)); });
  static auto& once = registered(palettes);
  return once;
}

}  // namespace kestrum::data::images
