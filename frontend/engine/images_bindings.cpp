// Bindings of the picture readers: an SHP sprite drawn with a palette, or a
// PCX picture, decoded to RGBA. Bytes cross in once (copied into the engine's
// memory in one call); the RGBA result crosses out as a typed array over the
// engine's memory that stays valid only until the decoder's next call or
// until memory grows, so the page's wrapper copies it at once.
// Every method answers with the envelope of door.h (a PcxError for a picture
// the PCX reader refuses).
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/images/image_rgba.h"
#include "data/images/palette.h"
#include "data/images/pcx_file.h"
#include "data/images/shp_file.h"
#include "engine/door.h"

namespace {

using emscripten::val;
using namespace kestrum::data::images;
using kestrum::door::guard;

std::vector<std::uint8_t> bytesOf(const val& array) {
  std::vector<std::uint8_t> bytes(array["length"].as<std::size_t>());
  if (!bytes.empty()) val(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<void>("set", array);
  return bytes;
}

class ImageDecoder {
 public:
  // The sprite's size and frames: {width, height, frames: [{x, y, width, height, compression}]}.
  val describeShp(val shpBytes, const std::string& name) {
    return guard([&] { return describe(ShpFile(bytesOf(shpBytes), name)); });
  }

  // One frame (frame >= 0) or, with frame -1, every frame side by side at
  // its offset inside the sprite's size: {width, height, pixels}.
  val decodeShp(val shpBytes, val paletteBytes, int frame, const std::string& name) {
    return guard([&] {
      const ShpFile sprite(bytesOf(shpBytes), name);
      const Palette palette = Palette::fromBytes(bytesOf(paletteBytes));
      return result(frame < 0 ? spriteSheetToRgba(sprite, palette)
                              : frameToRgba(sprite.getImage(static_cast<std::size_t>(frame)), palette));
    });
  }

  val decodePcx(val pcxBytes) {
    return guard([&] {
      const auto bytes = bytesOf(pcxBytes);
      PcxFile picture{std::span<const std::uint8_t>(bytes)};
      return result(RgbaImage{picture.width, picture.height, std::move(picture.data)});
    });
  }

 private:
  static val describe(const ShpFile& sprite) {
    val frames = val::array();
    for (const auto& f : sprite.images()) {
      val frame = val::object();
      frame.set("x", f.x);
      frame.set("y", f.y);
      frame.set("width", f.width);
      frame.set("height", f.height);
      frame.set("compression", f.compression);
      frames.call<void>("push", frame);
    }
    val out = val::object();
    out.set("width", sprite.width());
    out.set("height", sprite.height());
    out.set("frames", frames);
    return out;
  }

  val result(RgbaImage image) {
    pixels_ = std::move(image.pixels);
    val out = val::object();
    out.set("width", image.width);
    out.set("height", image.height);
    out.set("pixels", val(emscripten::typed_memory_view(pixels_.size(), pixels_.data())));
    return out;
  }

  std::vector<std::uint8_t> pixels_;
};

}  // namespace

EMSCRIPTEN_BINDINGS(kestrum_images) {
  emscripten::class_<ImageDecoder>("ImageDecoder")
      .constructor<>()
      .function("describeShp", &ImageDecoder::describeShp)
      .function("decodeShp", &ImageDecoder::decodeShp)
      .function("decodePcx", &ImageDecoder::decodePcx);
}
