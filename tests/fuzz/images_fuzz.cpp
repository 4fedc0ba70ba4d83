// libFuzzer target for the picture readers: arbitrary bytes read as an SHP
// sprite (every frame drawn, one by one and as a sheet, with a palette read
// from the same bytes), as a PCX picture and as a palette, then remapped.
// Built and run by run-images-fuzz.sh under ASan and UBSan.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "base/log.h"
#include "data/images/image_rgba.h"
#include "data/images/palette.h"
#include "data/images/pcx_file.h"
#include "data/images/shp_file.h"

namespace {

using namespace kestrum;
using namespace kestrum::data::images;

void quiet(LogLevel, std::string_view) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setLogSink(&quiet);
  const std::span<const std::uint8_t> bytes(data, size);
  Palette palette = Palette::fromBytes(bytes);
  palette.remap({255, 128, 0});

  const ShpFile sprite(bytes, "fuzz.shp");
  // Frames and sheets beyond the picture limit are refused with length_error.
  for (const auto& frame : sprite.images()) {
    try {
      (void)frameToRgba(frame, palette);
    } catch (const std::length_error&) {}
  }
  try {
    (void)spriteSheetToRgba(sprite, palette);
  } catch (const std::length_error&) {}
  (void)sprite.clip(16, 16);

  try {
    const PcxFile picture(bytes);
    if (picture.data.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4)
      __builtin_trap();
  } catch (const PcxError&) {}
  return 0;
}
