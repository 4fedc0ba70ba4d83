/*
 * Builds a small sprite and a set of INI texts in memory and adds them to a game folder.
 * hashInputFiles returns one of two separate lists, base or expansion, with no name in both.
 * addHashInputs adds the base list in every case and the expansion list after it when that option
 * is set. Sprite bytes are written field by field in little-endian order, so the result does not
 * depend on the host.
 */
#include "gamegen/writers/hash_inputs.h"

#include <string>

#include "gamegen/writers/theater_assets.h"

namespace kestrum::gamegen {
namespace {

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(std::uint8_t(v & 0xFF));
  out.push_back(std::uint8_t(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(std::uint8_t((v >> shift) & 0xFF));
}

// A theater INI with the [General] section the tile catalogue requires and
// one tile set, for the theaters without tiles of their own (temperate and
// snow are the synthetic theaters of theater_assets.h).
std::string theaterIni(std::string_view setFile) {
  // setFile is pasted in as it stands, so callers pass a bare name without an extension, such as
  // "clearurb".
  return "[General]\r\nRampBase=1\r\nRampSmooth=2\r\n\r\n[TileSet0000]\r\nSetName=Clear\r\nFileName=" +
         std::string(setFile) + "\r\nTilesInSet=1\r\n";
}

struct ModeRules {
  const char* file;
  const char* settings;  // lines of [MultiplayerDialogSettings]
};

// The settings carry no section header, because hashInputFiles puts it in front. Each line, the
// last included, ends in CRLF.
constexpr ModeRules kModeRules[] = {
    {"mpbattle.ini", "MinMoney=2500\r\nMoney=10000\r\nMaxMoney=10000\r\nMoneyIncrement=500\r\nUnitCount=10\r\n"},
    {"mpmw.ini", "Money=5000\r\nCrates=yes\r\n"},
    {"mpduel.ini", "MaxUnitCount=2\r\nAlliesAllowed=no\r\n"},
    {"mpmeat.ini", "Money=0\r\nShortGame=yes\r\n"},
    {"mpnaval.ini", "Money=10000\r\nBridgeDestruction=no\r\n"},
    {"mpunholy.ini", "MustAlly=yes\r\nAllyChangeAllowed=no\r\n"},
    {"mpcoop.ini", "MustAlly=yes\r\nTechLevel=10\r\n"},
};

}  // namespace

std::vector<std::uint8_t> makeShroudShp() {
  constexpr std::uint16_t kSize = 4, kFrames = 2;
  std::vector<std::uint8_t> out;
  put16(out, 0);
  put16(out, kSize);
  put16(out, kSize);
  put16(out, kFrames);
  // Pixel data starts after the 8-byte file header and the 24-byte frame headers: 8 + 24 * 2 = 56.
  // Offsets count from the start of the file, so frame 0 lies at 56 and frame 1 at 56 + 16 = 72.
  const std::uint32_t pixelsAt = 8 + 24u * kFrames;
  for (std::uint16_t f = 0; f < kFrames; ++f) {
    put16(out, 0);  // x
    put16(out, 0);  // y
    put16(out, kSize);
    put16(out, kSize);
    put32(out, 0);  // uncompressed
    put32(out, 0);  // radar colour
    put32(out, 0);  // reserved
    put32(out, pixelsAt + std::uint32_t(f) * kSize * kSize);
  }
  // Frame 0 fully black, frame 1 a soft edge.
  for (int i = 0; i < kSize * kSize; ++i) out.push_back(1);
  // The ones form a triangle in the top left corner: the rows are 1111, 1110, 1100 and 1000.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) out.push_back(x + y < kSize ? 1 : 0);
  return out;
}

std::vector<HashInputFile> hashInputFiles(bool expansion) {
  auto text = [](std::string body) { return std::vector<std::uint8_t>(body.begin(), body.end()); };
  std::vector<HashInputFile> files;
  if (!expansion) {
    files.push_back({"shroud.shp", makeShroudShp()});
    files.push_back({"temperat.ini", text(temperateIni(false))});
    files.push_back({"snow.ini", text(snowIni(false))});
    files.push_back({"urban.ini", text(theaterIni("clearurb"))});
    for (const auto& mode : kModeRules)
      files.push_back({mode.file, text("[MultiplayerDialogSettings]\r\n" + std::string(mode.settings))});
    return files;
  }
  files.push_back({"temperatmd.ini", text(temperateIni(true))});
  files.push_back({"snowmd.ini", text(snowIni(true))});
  files.push_back({"urbanmd.ini", text(theaterIni("clearurb"))});
  files.push_back({"urbannmd.ini", text(theaterIni("clearubn"))});
  files.push_back({"desertmd.ini", text(theaterIni("cleardes"))});
  files.push_back({"lunarmd.ini", text(theaterIni("clearlun"))});
  files.push_back({"mpteammd.ini", text("[MultiplayerDialogSettings]\r\nAlliesAllowed=yes\r\nMustAlly=no\r\n")});
  return files;
}

void addHashInputs(GameFolder& folder, const GameFolderOptions& options) {
  // The temporary list lives until the loop ends, so the bytes can be moved out of it.
  for (auto& file : hashInputFiles(false)) folder.add(file.name, std::move(file.bytes));
  if (options.expansion)
    for (auto& file : hashInputFiles(true)) folder.add(file.name, std::move(file.bytes));
}

}  // namespace kestrum::gamegen
