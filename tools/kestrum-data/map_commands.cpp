// map, maps: map files as the engine parses them.
//
//   map info FILE              one JSON object: size, theater, tiles, waypoints, counts, digest, title
//   map tiles FILE             one line per cell in storage order: DX DY RX RY Z TILENUM SUBTILE
//   map overlays FILE          one line per overlay in reading order: RX RY ID VALUE
//   map check FOLDER NAME      "ok", or the first problem's string key and its argument
//   map preview FILE --png OUT the map's preview picture as a PNG file
//   maps FOLDER                one line per listed map: FILE UINAME MAXSLOTS OFFICIAL MODES (tab-separated)
// FILE is a path, or FOLDER:NAME for a map inside a mounted game folder.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "commands.h"
#include "data/content/mounted_content.h"
#include "data/ini/game_modes.h"
#include "data/maps/map_digest.h"
#include "data/maps/map_dump.h"
#include "data/maps/map_file_loader.h"
#include "data/maps/map_list.h"
#include "data/maps/map_support.h"
#include "data/maps/mounted_theater_info.h"
#include "game-mount/game_mount.h"
#include "png_writer.h"

namespace kestrum::tools {
namespace {

using namespace kestrum::data;

constexpr std::string_view kValueOptions[] = {"--profile", "--engine-res"};
// The preview command needs its own list because --png also takes a value.
constexpr std::string_view kPreviewOptions[] = {"--profile", "--engine-res", "--png"};

struct MapBytes {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// Accepts both forms of FILE. The split is at the last colon, so "C:/games/ra2:mp01.map" means
// mp01.map in C:/games/ra2, and it is tried only when the whole text is not a regular file: an
// existing file with a colon in its name is read directly. The error_code overload makes a failed
// lookup count as "not a file" instead of throwing.
MapBytes readMapBytes(const Arguments& args, const std::string& location) {
  std::error_code ec;
  const auto colon = location.rfind(':');
  if (colon != std::string::npos && !std::filesystem::is_regular_file(location, ec)) {
    const ContentProfile& profile = profileFromOption(args.option("--profile"));
    MountedContent content;
    mountGameFolder(content, location.substr(0, colon), profile, args.option("--engine-res"));
    auto loaded = MapFileLoader(content.vfs(), content.getActiveEngine()).load(location.substr(colon + 1));
    // The mounted content ends with this block, so the bytes are moved out into the result.
    return {loaded.name, std::move(loaded.bytes)};
  }
  // Binary mode keeps line ends untouched; the digest in runMapInfo is computed over these exact
  // bytes.
  std::ifstream in(location, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read \"" + location + "\"");
  return {location, std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {})};
}

// The view borrows the bytes, so the MapBytes must outlive it.
std::string_view textOf(const MapBytes& m) { return {reinterpret_cast<const char*>(m.bytes.data()), m.bytes.size()}; }

// Shared body of "map tiles" and "map overlays", which differ only in the dump function. Its text
// is written as returned, with no line end added.
int runMapDump(const std::vector<std::string>& words, std::string (*dump)(const MapFile&)) {
  Arguments args(words, kValueOptions, {});
  args.expectCount(1, 1);
  const MapBytes file = readMapBytes(args, args.positional()[0]);
  std::cout << dump(MapFile::fromString(textOf(file)));
  return 0;
}

int runMapInfo(const std::vector<std::string>& words) {
  Arguments args(words, kValueOptions, {});
  args.expectCount(1, 1);
  const MapBytes file = readMapBytes(args, args.positional()[0]);
  const MapFile map = MapFile::fromString(textOf(file));
  // The digest is taken from the raw file bytes, not from the parsed map. Title and slot count
  // start as "" and 0, and are what gets printed if the manifest cannot be read.
  MapInfoExtras extras{MapDigest::compute(file.bytes), "", 0};
  // Just MapListError is absorbed here; other exceptions reach runMain() and end the command. Both
  // extras are set after the manifest has been read, so a failed read changes neither.
  try {
    const MapManifest manifest = readMapManifest(file.name, textOf(file), GameModes{});
    extras.title = manifest.uiName;
    extras.maxSlots = manifest.maxSlots;
  } catch (const MapListError&) {
    // A map without [Basic] still has its info; it only lacks a title.
  }
  std::cout << mapInfoJson(map, extras) << '\n';
  return 0;
}

// A map that fails the check still gives exit status 0: the verdict is the printed text, so
// scripts have to compare it with "ok". A nonzero status means the check could not be made.
int runMapCheck(const std::vector<std::string>& words) {
  Arguments args(words, kValueOptions, {});
  args.expectCount(2, 2);
  const ContentProfile& profile = profileFromOption(args.option("--profile"));
  MountedContent content;
  mountGameFolder(content, args.positional()[0], profile, args.option("--engine-res"));
  // The extra archives are added before the rules and the map are loaded, so that both loads see
  // the files in them.
  content.vfs().loadDeferredExtraMixFiles(content.getActiveEngine(), profile);
  content.loadRules();
  const auto loaded = MapFileLoader(content.vfs(), content.getActiveEngine()).load(args.positional()[1]);
  const auto problem =
      MapSupport::check(loaded.map, *content.getRules(), content.getActiveEngine(), MountedTheaterInfo(content));
  if (!problem) {
    std::cout << "ok\n";
  } else {
    // The space belongs to the argument, so a problem without one prints its key alone.
    std::cout << problem->key << (problem->argument ? " " + *problem->argument : "") << '\n';
  }
  return 0;
}

int runMapPreview(const std::vector<std::string>& words) {
  Arguments args(words, kPreviewOptions, {});
  args.expectCount(1, 1);
  const auto png = args.option("--png");
  // Tested before the map is read, so a forgotten --png is reported as a usage error without
  // mounting a folder first.
  if (!png) throw UsageError("map preview needs --png OUT");
  const MapBytes file = readMapBytes(args, args.positional()[0]);
  const auto preview = MapFile::fromString(textOf(file)).decodePreviewImage();
  if (!preview) throw std::runtime_error("Map \"" + file.name + "\" has no preview");
  std::vector<std::uint8_t> rgba;
  // Three bytes per pixel become four: a 2x2 preview goes from 12 bytes to 16.
  rgba.reserve(preview->rgb.size() / 3 * 4);
  // The bound i + 2 takes whole pixels only; 7 bytes would give two pixels and leave the last byte
  // out. writeRgbaPng() then compares the total with width and height.
  for (std::size_t i = 0; i + 2 < preview->rgb.size(); i += 3) {
    rgba.insert(rgba.end(), preview->rgb.begin() + std::ptrdiff_t(i), preview->rgb.begin() + std::ptrdiff_t(i + 3));
    // The preview has no alpha channel, so each pixel is made fully opaque.
    rgba.push_back(255);
  }
  writeRgbaPng(*png, preview->width, preview->height, rgba);
  return 0;
}

// Prints the maps in the order the list holds them. The game modes are read first because
// populateMapList() takes them as input.
int runMaps(const std::vector<std::string>& words) {
  Arguments args(words, kValueOptions, {});
  args.expectCount(1, 1);
  const ContentProfile& profile = profileFromOption(args.option("--profile"));
  MountedContent content;
  mountGameFolder(content, args.positional()[0], profile, args.option("--engine-res"));
  const auto modes = content.getMpModes();
  const MapList list = populateMapList(content.vfs(), profile, content.getActiveEngine(), *modes);
  for (const auto& m : list.getAll()) {
    std::string ids;
    // Mode ids are joined with commas, as in "1,4". A map with no modes leaves the last column
    // empty, but its tab is still written, so each line has five columns.
    for (int id : m.gameModes) ids += (ids.empty() ? "" : ",") + std::to_string(id);
    std::cout << m.fileName << '\t' << m.uiName << '\t' << m.maxSlots << '\t' << (m.official ? "yes" : "no") << '\t'
              << ids << '\n';
  }
  return 0;
}

// Nothing refers to these objects by name; constructing them at startup registers the commands. A
// registration that leaves out the last field has no details text in its help.
const CommandRegistration mapInfo{{"map info", "map info FILE",
                                   "a map's size, theater, waypoints, counts and digest as JSON", runMapInfo,
                                   "  FILE  a map file, or FOLDER:NAME for a map of a mounted game folder\n"}};
// The lambda captures nothing and only fixes which dump function runMapDump() gets, since a
// command's handler takes just the words.
const CommandRegistration mapTiles{{"map tiles", "map tiles FILE",
                                    "one line per cell in storage order: DX DY RX RY Z TILENUM SUBTILE",
                                    [](const std::vector<std::string>& w) { return runMapDump(w, mapTilesText); }}};
const CommandRegistration mapOverlays{
    {"map overlays", "map overlays FILE", "one line per overlay: RX RY ID VALUE",
     [](const std::vector<std::string>& w) { return runMapDump(w, mapOverlaysText); }}};
const CommandRegistration mapCheck{{"map check", "map check FOLDER NAME [--profile P]",
                                    "whether a map can be played: \"ok\" or the first problem's key and argument",
                                    runMapCheck, kFolderOptionsHelp}};
const CommandRegistration mapPreview{
    {"map preview", "map preview FILE --png OUT", "the map's preview picture written as a PNG file", runMapPreview}};
const CommandRegistration mapsList{{"maps", "maps FOLDER [--profile P]",
                                    "the multiplayer map list: FILE, UINAME, MAXSLOTS, OFFICIAL, MODES (tab-separated)",
                                    runMaps, kFolderOptionsHelp}};

}  // namespace
}  // namespace kestrum::tools
