// pal, shp and pcx: palettes, sprites and PCX pictures as the engine reads
// them, from a file on disk or (FOLDER:NAME) from a mounted game folder.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#include "base/file_errors.h"
#include "commands.h"
#include "data/images/image_rgba.h"
#include "data/images/palette.h"
#include "data/images/pcx_file.h"
#include "data/images/shp_file.h"
#include "data/streams/virtual_file.h"
#include "game-mount/game_mount.h"
#include "png_writer.h"

namespace kestrum::tools {
namespace {

using namespace kestrum::data;
using namespace kestrum::data::images;

// `value` starts at -1 and keeps it when stoi throws, so text without a number, an empty string
// and a number too large for int all fail the test below.
int parseFrame(const std::string& text) {
  std::size_t used = 0;
  int value = -1;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {}
  // Comparing `used` with the length catches trailing characters: "3x" parses as 3 but uses one of
  // two characters.
  if (used != text.size() || value < 0) throw UsageError("--frame takes a frame number, not \"" + text + "\"");
  return value;
}

// Prints every index up to kMaxColors, then the hash as the last line, so a reader can tell the
// two apart by position.
int runPal(const std::vector<std::string>& words) {
  static constexpr std::string_view valueOptions[] = {"--profile"};
  Arguments args(words, valueOptions, {});
  args.expectCount(1, 1);
  GameFileSource source(args.option("--profile"));
  const auto palette = Palette::fromFile(source.open(args.positional()[0]));
  for (std::size_t i = 0; i < Palette::kMaxColors; ++i) {
    const Rgb c = palette.getColor(i);
    std::printf("%zu %d %d %d\n", i, c.r, c.g, c.b);
  }
  std::printf("hash 0x%08x\n", palette.hash());
  return 0;
}

int runShp(const std::vector<std::string>& words) {
  static constexpr std::string_view valueOptions[] = {"--profile", "--palette", "--png", "--frame"};
  Arguments args(words, valueOptions, {});
  args.expectCount(1, 1);
  const auto png = args.option("--png");
  const auto paletteName = args.option("--palette");
  const auto frameText = args.option("--frame");
  // Both combinations are checked before any file is opened, so a wrong command line is reported
  // as such even if the sprite is missing too.
  if (png && !paletteName) throw UsageError("--png needs --palette");
  if (!png && (paletteName || frameText)) throw UsageError("--palette and --frame go with --png");
  // The sprite and, later, the palette are opened through this one source, so --profile applies to
  // both.
  GameFileSource source(args.option("--profile"));
  const ShpFile sprite(source.open(args.positional()[0]));
  // Without --png the command needs no palette: it prints the sprite's width, height and frame
  // count, then one line of numbers for each frame.
  if (!png) {
    std::printf("%d %d %zu\n", sprite.width(), sprite.height(), sprite.images().size());
    for (std::size_t i = 0; i < sprite.images().size(); ++i) {
      const auto& f = sprite.images()[i];
      std::printf("%zu %d %d %d %d %d\n", i, f.x, f.y, f.width, f.height, f.compression);
    }
    return 0;
  }
  const auto palette = Palette::fromFile(source.open(*paletteName));
  // The number is parsed here, after sprite and palette have been loaded, so a malformed --frame
  // is reported only once both could be read. parseFrame checks just that it is a non-negative
  // number; it does not know how many frames there are, and the number goes to getImage as it is.
  const RgbaImage image = frameText
                              ? frameToRgba(sprite.getImage(static_cast<std::size_t>(parseFrame(*frameText))), palette)
                              : spriteSheetToRgba(sprite, palette);
  writeRgbaPng(*png, image.width, image.height, image.pixels);
  return 0;
}

int runPcx(const std::vector<std::string>& words) {
  static constexpr std::string_view valueOptions[] = {"--profile", "--png"};
  Arguments args(words, valueOptions, {});
  args.expectCount(1, 1);
  GameFileSource source(args.option("--profile"));
  const PcxFile picture(source.open(args.positional()[0]));
  // The picture is decoded before this choice, so even the plain size listing fails on a file that
  // cannot be decoded. No palette option is needed, as the decoded pixels go straight to the RGBA
  // writer.
  if (const auto png = args.option("--png")) {
    writeRgbaPng(*png, picture.width, picture.height, picture.data);
  } else {
    std::printf("%d %d\n", picture.width, picture.height);
  }
  return 0;
}

const CommandRegistration palCommand{{"pal", "pal FILE|FOLDER:NAME [--profile ID]",
                                      "print a palette: 256 lines INDEX R G B (8-bit values), then its hash", runPal}};
// The brackets in the usage line mirror the checks in runShp: --frame counts only together with
// --palette and --png.
const CommandRegistration shpCommand{
    {"shp", "shp FILE|FOLDER:NAME [--profile ID] [--palette PAL --png OUT [--frame N]]",
     "print a sprite's size and frames (FRAME X Y WIDTH HEIGHT COMPRESSION); with --png, draw one frame or all "
     "frames side by side as an RGBA PNG (index 0 transparent)",
     runShp}};
const CommandRegistration pcxCommand{{"pcx", "pcx FILE|FOLDER:NAME [--profile ID] [--png OUT]",
                                      "decode a PCX picture: print its size, or write it as an RGBA PNG", runPcx}};

}  // namespace
}  // namespace kestrum::tools
