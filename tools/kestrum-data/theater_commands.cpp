// theater and tmp: a mounted game's theater catalogue, and one tile template.
//
//   theater FOLDER THEATER [--profile P]     the settings row, one line per tile set
//                                            (SETNUMBER FIRSTTILE TILESINSET "SETNAME" FILENAME),
//                                            then "maxTileNum N"
//   tmp FILE|FOLDER:NAME [--profile P]       the template's size and one line per cell
//   tmp ... --palette PAL --png OUT          the template drawn as RGBA PNG
#include <cstdio>
#include <filesystem>

#include "base/file_errors.h"
#include "commands.h"
#include "data/content/mounted_content.h"
#include "data/images/palette.h"
#include "data/theaters/theater.h"
#include "data/theaters/tmp_file.h"
#include "data/theaters/tmp_rgba.h"
#include "game-mount/game_mount.h"
#include "png_writer.h"

namespace kestrum::tools {
namespace {

using namespace kestrum::data;
using namespace kestrum::data::theaters;

// Printed in the unknown-theater error and nowhere consulted for the lookup, which
// theaterTypeFromName does. The help text of theaterCommand spells the same six names out again,
// so the two lists have to change together.
constexpr std::string_view kTheaterNames = "temperate, snow, urban, newurban, desert, lunar";

// The comma goes in front of a name once something has been written, so "a.mix" and "b.mix" give
// "a.mix,b.mix", a single name stands alone and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ",") + name;
  return out;
}

// Resolves the theater name and the profile before the folder is mounted, so a misspelt theater
// ends the command without any mounting work and before any output.
int runTheater(const std::vector<std::string>& words) {
  static constexpr std::string_view valueOptions[] = {"--profile", "--engine-res"};
  Arguments args(words, valueOptions, {});
  args.expectCount(2, 2);
  const auto type = theaterTypeFromName(args.positional()[1]);
  if (!type)
    throw UsageError("Unknown theater \"" + args.positional()[1] + "\" (one of " + std::string(kTheaterNames) + ")");
  const ContentProfile& profile = profileFromOption(args.option("--profile"));
  MountedContent content;
  mountGameFolder(content, args.positional()[0], profile, args.option("--engine-res"));
  content.loadRules();
  const auto theater = content.loadTheater(*type);
  const auto& s = theater->settings();
  // The type name is copied into a std::string because %s needs a null-terminated pointer. The
  // temporaries built in this argument list live until printf returns, so their c_str() pointers
  // stay valid for the call.
  std::printf("%s %s %s %s %c %s %s %s %s\n", std::string(theaterTypeName(s.type)).c_str(), s.theaterIni.c_str(),
              joined(s.mixes).c_str(), s.extension.c_str(), s.newTheaterChar, s.isoPaletteName.c_str(),
              s.unitPaletteName.c_str(), s.overlayPaletteName.c_str(), s.libPaletteName.c_str());
  const TileSets& sets = theater->tileSets();
  // The loop index is itself the printed SETNUMBER, and getTileNumFromSet turns it into the first
  // tile's number. A set must therefore be printed in its place in sets(), without filtering or
  // sorting.
  for (std::size_t n = 0; n < sets.sets().size(); ++n) {
    const auto& set = sets.sets()[n];
    std::printf("%zu %d %d \"%s\" %s\n", n, sets.getTileNumFromSet(static_cast<std::int32_t>(n)), set.tilesInSet,
                set.setName.c_str(), set.fileName.c_str());
  }
  std::printf("maxTileNum %d\n", sets.readMaxTileNum());
  return 0;
}

// Has two modes chosen by --png: without it the template's size and cells go to stdout as text,
// with it the drawing goes to a file and nothing is printed here.
int runTmp(const std::vector<std::string>& words) {
  static constexpr std::string_view valueOptions[] = {"--profile", "--palette", "--png"};
  Arguments args(words, valueOptions, {});
  args.expectCount(1, 1);
  const auto png = args.option("--png");
  const auto paletteName = args.option("--palette");
  // The two options are accepted together or not at all. Checking this before the source is built
  // reports a wrong combination without opening any game file, and the drawing branch can then
  // dereference paletteName.
  if (png && !paletteName) throw UsageError("--png needs --palette");
  if (!png && paletteName) throw UsageError("--palette goes with --png");
  // Theater archives are mounted by a match, not at start-up: a tile
  // inspector wants every theater's tiles.
  GameFileSource source(args.option("--profile"), [](MountedContent& content, VirtualFileSystem& vfs) {
    // The rows are those of the active engine. A mix that is already mounted or that the file
    // system lacks is passed over, so a name shared by two rows is not added twice and a folder
    // without one theater's archives can still be inspected.
    for (const auto& row : theaters::theaterSettings(content.getActiveEngine()))
      for (const auto& mix : row.mixes)
        if (!vfs.hasArchive(mix) && vfs.fileExists(mix)) vfs.addMixFile(mix);
  });
  const TmpFile tmp(source.open(args.positional()[0]));
  if (!png) {
    std::printf("%d %d %d %d\n", tmp.width(), tmp.height(), tmp.blockWidth(), tmp.blockHeight());
    // The index counts the slots without a record too, so a cell keeps its number whatever is
    // missing before it: with slot 1 absent, the lines start with 0, "1 empty" and 2.
    for (std::size_t i = 0; i < tmp.images().size(); ++i) {
      const auto& c = tmp.images()[i];
      if (!c.hasRecord) {
        std::printf("%zu empty\n", i);
        continue;
      }
      std::printf("%zu %d %d height %d terrain %d ramp %d flags %u extra %d %d %d %d\n", i, c.x, c.y, c.height,
                  c.terrainType, c.rampType, c.flags, c.extraX, c.extraY, c.extraWidth, c.extraHeight);
    }
    return 0;
  }
  // The palette is opened through the same source as the template, after the theater archives were
  // added.
  const auto palette = images::Palette::fromFile(source.open(*paletteName));
  const auto image = templateToRgba(tmp, palette);
  // A zero width is how a template without drawable cells shows itself. Throwing here comes before
  // writeRgbaPng, so no output file is written for it.
  if (image.width == 0) throw std::runtime_error("Template \"" + tmp.filename() + "\" has no cell to draw");
  writeRgbaPng(*png, image.width, image.height, image.pixels);
  return 0;
}

const CommandRegistration theaterCommand{
    {"theater", "theater FOLDER THEATER [--profile P]",
     "a theater of a mounted game folder: its settings row, one line per tile set (SETNUMBER FIRSTTILE TILESINSET "
     "\"SETNAME\" FILENAME), then maxTileNum N; THEATER is temperate, snow, urban, newurban, desert or lunar",
     runTheater}};
// The usage line puts --palette and --png in one bracket because runTmp refuses either of them
// alone.
const CommandRegistration tmpCommand{
    {"tmp", "tmp FILE|FOLDER:NAME [--profile P] [--palette PAL --png OUT]",
     "print a tile template's size (WIDTH HEIGHT BLOCKWIDTH BLOCKHEIGHT) and its cells; with --png, draw the "
     "template as the game lays it out (diamonds with their extra data, index 0 transparent)",
     runTmp}};

}  // namespace
}  // namespace kestrum::tools
