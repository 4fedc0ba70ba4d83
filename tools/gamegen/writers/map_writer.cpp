/*
 * Draws a synthetic map from a MapSpec and writes it as the text of a map file. MapPlan fills a
 * grid of slots, terrain first and overlays second, and is only read after that. The tile records,
 * overlay grids, preview pixels and object sections are all taken from the same plan, so they
 * agree with each other. Objects are placed at fractions of the map size, which lets one set of
 * positions serve maps of different sizes. The binary parts are cut into compressed blocks and
 * stored as base64 lines.
 */
#include "gamegen/writers/map_writer.h"

#include <cmath>

#include "data/maps/lzo_codec.h"
#include "data/streams/binary_string.h"
#include "gamegen/writers/lcw_writer.h"
#include "gamegen/writers/theater_assets.h"

namespace kestrum::gamegen {
namespace {

// The synthetic temperate theater's tile numbers (theater_assets.h).
constexpr int kClear = kTemClearTile, kRoughGround = kTemRoughGroundTile, kRamp = kTemRampTile;
constexpr int kCliff = kTemCliffTile, kWater = kTemWaterTile, kShore = kTemShoreTile;
// High bridge pieces: BridgeTopLeft1, BridgeBottomRight1 and BridgeMiddle1.
constexpr int kBridgeHeadWest = kTemHighBridgeTile, kBridgeHeadEast = kTemHighBridgeTile + 1;
constexpr int kHighBridgeMiddle = kTemHighBridgeTile + 4;
// Overlay ids of the generated rules.
constexpr int kOre1 = 0, kOre2 = 1, kWall = 2, kCrate = 3, kLowBridge = 4, kHighBridge = 5;
constexpr int kPlateauHeight = 4;

// One map cell: its ground tile, the part of that tile, its height and its overlay. An overlay of
// 255 means that there is none, and later steps test for that value before they add one.
struct Slot {
  int tile = kClear, subTile = 0, z = 0;
  int overlay = 255, overlayValue = 0;
};

// Water is drawn with two alternating tiles; shore tiles do not count as water, which keeps bridge
// overlays off them.
bool isWater(const Slot& s) { return s.tile == kWater || s.tile == kWater + 1; }

// A cell in map coordinates. number() packs both into one decimal number, so rx 30, ry 25 becomes
// 25030; this stays unambiguous while rx is below 1000.
struct Cell {
  int rx = 0, ry = 0;
  int number() const { return rx + 1000 * ry; }
};

// Adds a line end after the body, so a body that already ends in CR LF is followed by an empty
// line.
std::string section(std::string_view name, std::string_view body) {
  return "[" + std::string(name) + "]\r\n" + std::string(body) + "\r\n";
}

// Low byte first. Bits above the sixteenth are dropped, so callers must keep values within 0 to
// 65535.
void put16(std::vector<std::uint8_t>& out, int value) {
  out.push_back(std::uint8_t(value & 0xFF));
  out.push_back(std::uint8_t((value >> 8) & 0xFF));
}

// The terrain of a map, slot by slot in storage order (diamond rows).
class MapPlan {
 public:
  // A map of width 40 has 79 columns, because the odd columns lie between the even ones. Overlays
  // are drawn after the terrain since they look at the tiles already placed. The plan keeps a
  // reference to the spec, which therefore has to outlive it.
  explicit MapPlan(const MapSpec& layout)
      : layout_(layout), columns_(2 * layout.width - 1), rows_(layout.height), slots_(std::size_t(columns_ * rows_)) {
    drawTerrain();
    drawOverlays();
  }

  // Odd columns sit half a row lower, so dy counts half rows. The sum c + dy is even for every
  // slot, which makes the division exact. With width 40, slot (0, 0) is cell (1, 40), slot (1, 0)
  // is (2, 40), slot (2, 0) is (2, 39) and slot (0, 1) is (2, 41).
  Cell cellOf(int c, int r) const {
    const int dy = 2 * r + (c % 2);
    const int rx = (c + dy) / 2 + 1;
    return {rx, dy - rx + layout_.width + 1};
  }
  // The slot at fractions of the map's columns and rows.
  std::pair<int, int> at(double fu, double fv) const {
    // The clamp turns a fraction of 1.0 into the last column or row. With 79 columns 0.5 gives
    // column 39. Fractions must not be negative.
    return {std::min(columns_ - 1, int(fu * columns_)), std::min(rows_ - 1, int(fv * rows_))};
  }
  Cell cellAt(double fu, double fv) const {
    auto [c, r] = at(fu, fv);
    return cellOf(c, r);
  }
  // Does no bounds check; callers have to stay within columns() and rows().
  const Slot& slot(int c, int r) const { return slots_[std::size_t(r * columns_ + c)]; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }

  // The first two starts lie diagonally opposite, so a two-player map gets the far pair. A
  // campaign map gets two whatever its player count, other maps at most eight. The player count
  // must not be negative, as it is converted to an unsigned size.
  std::vector<std::pair<double, double>> startFractions() const {
    std::vector<std::pair<double, double>> all = {{0.3, 0.2}, {0.7, 0.8}, {0.7, 0.2},  {0.3, 0.8},
                                                  {0.5, 0.1}, {0.5, 0.9}, {0.85, 0.5}, {0.25, 0.5}};
    all.resize(std::size_t(std::min(layout_.campaign ? 2 : layout_.players, 8)));
    return all;
  }

 private:
  Slot& mut(int c, int r) { return slots_[std::size_t(r * columns_ + c)]; }

  void drawTerrain() {
    for (int r = 0; r < rows_; ++r) {
      for (int c = 0; c < columns_; ++c) {
        // Measured at the centre of the slot, so both fractions lie strictly between 0 and 1.
        const double fu = (c + 0.5) / columns_, fv = (r + 0.5) / rows_;
        Slot& s = mut(c, r);
        // Scales the distance from the map's centre so that the lake's edge is at 1.0. The lake
        // thus reaches 14% of the map's width and height to each side, and the shore ring goes on
        // to 1.3.
        const double du = (fu - 0.5) / 0.14, dv = (fv - 0.5) / 0.14;
        const double lake = std::sqrt(du * du + dv * dv);
        // Cells of 2 x 2 templates take the sub-tile of their place in it.
        const int quarter = (c % 2) + 2 * (r % 2);
        if (lake < 1.0) {
          s.tile = kWater + (c + r) % 2;
        } else if (lake < 1.3) {
          // The shore piece faces the lake: one of four by quadrant.
          s.tile = kShore + (fu < 0.5 ? 0 : 1) + (fv < 0.5 ? 0 : 2);
          s.subTile = quarter;
        } else if (fu < 0.18) {
          // The western edge is a plateau of clear tiles; only the height sets it apart from the
          // low ground.
          s.z = kPlateauHeight;
        } else if (fu < 0.21) {
          // The strip that closes off the plateau is cliff, except for the middle fifth of the
          // rows, where a ramp at half height joins the two levels.
          const bool ramp = fv > 0.4 && fv < 0.6;
          s.tile = ramp ? kRamp + r % 4 : kCliff + r % 4;
          s.subTile = ramp ? 0 : quarter;
          s.z = ramp ? kPlateauHeight / 2 : kPlateauHeight;
        } else if ((c * 7 + r * 13) % 29 == 0) {
          s.tile = kRoughGround + (c + r) % 4;
        }
      }
    }
    // A high bridge across the lake along the middle row, its heads on the shore.
    const int r = rows_ / 2;
    // First and last water column of the middle row; both stay -1 when the row has no water.
    int west = -1, east = -1;
    for (int c = 0; c < columns_; ++c) {
      if (!isWater(slot(c, r))) continue;
      if (west < 0) west = c;
      east = c;
    }
    // Both heads need a slot next to the water. Without water west is -1, and no bridge is built.
    if (west > 0 && east + 1 < columns_) {
      // The span over the water is overlay on water tiles; the heads and the
      // first middle piece stand on the shore at bridge height.
      // The pieces are 1 x 1 templates: sub-tile 0, whatever the shore had.
      mut(west - 1, r) = Slot{.tile = kBridgeHeadWest, .z = kPlateauHeight};
      mut(east + 1, r) = Slot{.tile = kBridgeHeadEast, .z = kPlateauHeight};
      if (west > 1) mut(west - 2, r) = Slot{.tile = kHighBridgeMiddle, .z = kPlateauHeight};
    }
  }

  void drawOverlays() {
    // The two bridges cross at the centre of the lake. The low one skips the middle row, so the
    // high one keeps that slot.
    const int mid = rows_ / 2, centre = columns_ / 2;
    for (int c = 0; c < columns_; ++c)
      if (isWater(slot(c, mid))) mut(c, mid).overlay = kHighBridge;
    for (int r = 0; r < rows_; ++r)
      if (isWater(slot(centre, r)) && r != mid) mut(centre, r).overlay = kLowBridge;
    // Ore beside every start location.
    for (const auto& [fu, fv] : startFractions()) {
      // The ore patch is three columns wide and three rows deep and begins two rows below the
      // start, which leaves the start itself free. It is cut off at the map's edges: with 30 rows,
      // a start at 0.9 is in row 27 and keeps only row 29 of its patch.
      auto [c0, r0] = at(fu, fv);
      for (int r = r0 + 2; r < std::min(rows_, r0 + 5); ++r)
        for (int c = c0 - 1; c <= c0 + 1 && c < columns_; ++c)
          if (c >= 0 && slot(c, r).tile == kClear) {
            // Neighbouring slots alternate between the two ore types, and the value beside them
            // ranges from 0 to 11.
            mut(c, r).overlay = (c + r) % 2 ? kOre1 : kOre2;
            mut(c, r).overlayValue = (c * 7 + r * 3) % 12;
          }
    }
    // A short wall and a crate.
    const int wallRow = rows_ / 4;
    // Six slots around the centre column. Only clear tiles take the wall, and it replaces ore that
    // was put there before.
    for (int c = centre - 3; c <= centre + 2; ++c)
      if (c >= 0 && c < columns_ && slot(c, wallRow).tile == kClear) mut(c, wallRow).overlay = kWall;
    auto [cc, cr] = at(0.5, 0.3);
    if (slot(cc, cr).overlay == 255) mut(cc, cr).overlay = kCrate;
    // Has to come last: it fills only slots without an overlay, so bridges, walls, the crate and
    // the start ore survive. Land here is everything but water, so shore, cliffs and ramps get ore
    // too.
    if (layout_.fullOverlays) {
      for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
          Slot& s = mut(c, r);
          if (s.overlay != 255 || isWater(s)) continue;
          s.overlay = (c + r) % 2 ? kOre1 : kOre2;
          s.overlayValue = (c * 5 + r) % 12;
        }
    }
  }

  const MapSpec& layout_;
  int columns_, rows_;
  std::vector<Slot> slots_;
};

// Writes one record of 11 bytes a slot: four 16-bit values and three single bytes. A map of 40 x
// 30 has 79 x 30 = 2370 slots and so 26070 bytes.
std::vector<std::uint8_t> tileRecords(const MapPlan& plan) {
  std::vector<std::uint8_t> out;
  out.reserve(std::size_t(plan.columns() * plan.rows()) * 11);
  for (int r = 0; r < plan.rows(); ++r) {
    for (int c = 0; c < plan.columns(); ++c) {
      const Cell cell = plan.cellOf(c, r);
      const Slot& s = plan.slot(c, r);
      put16(out, cell.rx);
      put16(out, cell.ry);
      put16(out, s.tile);
      put16(out, 0);
      out.push_back(std::uint8_t(s.subTile));
      out.push_back(std::uint8_t(s.z));
      out.push_back(0);
    }
  }
  return out;
}

// The two 512 x 512 overlay grids (ids, data bytes), indexed rx + 512 ry.
std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> overlayGrids(const MapPlan& plan) {
  // Grid places that no map cell covers keep 255, no overlay, and a data byte of 0.
  std::vector<std::uint8_t> ids(512 * 512, 255), values(512 * 512, 0);
  for (int r = 0; r < plan.rows(); ++r) {
    for (int c = 0; c < plan.columns(); ++c) {
      const Cell cell = plan.cellOf(c, r);
      // Cells outside the grid are left out, since a larger rx would land in the next row and a
      // larger ry beyond the end. No lower check is needed, because cellOf starts at 1 for both
      // coordinates.
      if (cell.rx >= 512 || cell.ry >= 512) continue;
      const Slot& s = plan.slot(c, r);
      ids[std::size_t(cell.rx + 512 * cell.ry)] = std::uint8_t(s.overlay);
      values[std::size_t(cell.rx + 512 * cell.ry)] = std::uint8_t(s.overlayValue);
    }
  }
  return {std::move(ids), std::move(values)};
}

std::vector<std::uint8_t> previewPixels(const MapPlan& plan, int width, int height) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(std::size_t(width * height * 3));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Picks one slot for each pixel by integer scaling. For 80 pixels over 79 columns the last
      // pixel, 79, reads column 78, so the index stays inside the plan.
      const Slot& s = plan.slot(x * plan.columns() / width, y * plan.rows() / height);
      std::uint8_t colour[3] = {60, 140, 50};
      if (isWater(s)) colour[0] = 30, colour[1] = 60, colour[2] = 160;
      else if (s.tile >= kShore && s.tile < kShore + 4) colour[0] = 190, colour[1] = 170, colour[2] = 110;
      else if (s.z > 0) colour[0] = 110, colour[1] = 100, colour[2] = 80;
      // Checked last, so ore hides the colour of the ground below it.
      if (s.overlay == kOre1 || s.overlay == kOre2) colour[0] = 200, colour[1] = 160, colour[2] = 40;
      rgb.insert(rgb.end(), colour, colour + 3);
    }
  }
  return rgb;
}

std::string cellText(Cell c) { return std::to_string(c.rx) + "," + std::to_string(c.ry); }

// Writes the start locations and a fixed set of objects. Fields that hold 01000001 refer to the
// tag declared in triggersText, so the id has to change in both places.
std::string waypointsAndObjects(const MapSpec& layout, const MapPlan& plan) {
  std::string s;
  std::string waypoints;
  const auto starts = plan.startFractions();
  for (std::size_t i = 0; i < starts.size(); ++i)
    waypoints +=
        std::to_string(i) + "=" + std::to_string(plan.cellAt(starts[i].first, starts[i].second).number()) + "\r\n";
  // Trigger waypoints, beyond the start locations.
  waypoints += "10=" + std::to_string(plan.cellAt(0.5, 0.35).number()) + "\r\n";
  // Numbers 10 and 11 cannot clash with the starts, which use 0 to 7 at most.
  waypoints += "11=" + std::to_string(plan.cellAt(0.4, 0.65).number()) + "\r\n";
  s += section("Waypoints", waypoints);

  // The campaign names must match the houses that campaignSections declares. Other maps have no
  // such sections and use Neutral.
  const std::string owner = layout.campaign ? "Corvin" : "Neutral";
  const std::string friendly = layout.campaign ? "Avalon" : "Neutral";
  s += section("Structures", "0=" + owner + ",KPOWR,256," + cellText(plan.cellAt(0.62, 0.35)) +
                                 ",64,None,1,0,1,Guard,-1,0,None,None,0\r\n"
                                 "1=" +
                                 owner + ",KPILLB,200," + cellText(plan.cellAt(0.62, 0.65)) +
                                 ",0,01000001,1,0,0,Guard,-1,0,None,None,0\r\n");
  s += section("Units", "0=" + friendly + ",KTANK,256," + cellText(plan.cellAt(0.4, 0.4)) +
                            ",64,Guard,None,0,-1,0,Guard,-1,0\r\n"
                            "1=" +
                            owner + ",KHARV,200," + cellText(plan.cellAt(0.6, 0.6)) +
                            ",128,Guard,01000001,0,-1,0,Harvest,-1,1\r\n");
  // Both soldiers stand on the same cell and differ in the field after it, 2 and 3.
  s += section("Infantry", "0=" + friendly + ",KRIFLE,256," + cellText(plan.cellAt(0.42, 0.42)) +
                               ",2,Guard,64,None,0,-1,0,Guard,-1,0\r\n"
                               "1=" +
                               friendly + ",KSAPPER,256," + cellText(plan.cellAt(0.42, 0.42)) +
                               ",3,Guard,64,None,0,-1,0,Guard,-1,0\r\n");
  s += section("Aircraft", "0=" + friendly + ",KHAWK,256," + cellText(plan.cellAt(0.45, 0.55)) +
                               ",0,Guard,None,100,0,Guard,-1,0\r\n");
  std::string trees;
  // The cell number is the key of a tree's line, so two trees must not fall on the same cell.
  const std::pair<double, double> treeAt[] = {{0.38, 0.3}, {0.62, 0.28}, {0.45, 0.72}, {0.55, 0.75}, {0.25, 0.3}};
  for (std::size_t i = 0; i < std::size(treeAt); ++i)
    trees += std::to_string(plan.cellAt(treeAt[i].first, treeAt[i].second).number()) + "=" +
             (i % 2 ? "KTREE02" : "KTREE01") + "\r\n";
  s += section("Terrain", trees);
  s += section("Smudge", "0=KCRAT01," + cellText(plan.cellAt(0.36, 0.6)) + ",0\r\n1=KBURN01," +
                             cellText(plan.cellAt(0.64, 0.4)) + ",0\r\n");
  return s;
}

// The sections are tied together by ids. Tag 01000001 names trigger 01000000, which in turn names
// 01000002, and Events and Actions use the trigger ids as keys. Tag 01000003 has no trigger, and
// the cell tag points back at 01000001.
std::string triggersText(const MapPlan& plan) {
  std::string s;
  s += section("Tags", "01000001=2,Reveal tag,01000000\r\n01000003=0,Loose tag,<none>\r\n");
  s += section("Triggers",
               "01000000=Neutral,01000002,Reveal start,0,1,1,1,0\r\n"
               "01000002=Neutral,<none>,Reveal follow-up,0,1,1,1,0\r\n");
  s += section("Events", "01000000=1,13,0,30\r\n01000002=2,27,0,0,36,2,1,5\r\n");
  s += section("Actions",
               "01000000=2,11,4,TXT_HELLO,0,0,0,0,A,17,0,0,0,0,0,0,K\r\n"
               "01000002=1,28,0,0,0,0,0,0,0\r\n");
  s += section("VariableNames", "0=Ready,0\r\n1=Shared,1\r\n");
  s += section("CellTags", std::to_string(plan.cellAt(0.5, 0.4).number()) + "=01000001\r\n");
  return s;
}

// Each name listed under Houses has a section of its own with the same name; writeMapText names
// Avalon as the player.
std::string campaignSections() {
  std::string s;
  s += section("Houses", "0=Avalon\r\n1=Corvin\r\n");
  s += section("Avalon",
               "Country=Avalon\r\nPlayerControl=yes\r\nCredits=5000\r\nTechLevel=10\r\nIQ=0\r\nEdge=North\r\n"
               "Color=Gold\r\nAllies=Avalon,none\r\nPercentBuilt=100\r\nNodeCount=0\r\n");
  s += section("Corvin",
               "Country=Corvin\r\nPlayerControl=no\r\nCredits=8000\r\nTechLevel=10\r\nIQ=5\r\nEdge=South\r\n"
               "Color=DarkRed\r\nAllies=Corvin\r\nPercentBuilt=100\r\nNodeCount=0\r\n");
  return s;
}

}  // namespace

// Every piece is compressed on its own and preceded by its packed and unpacked sizes. With the
// default chunk, 20000 bytes become pieces of 8192, 8192 and 3616. The chunk must be above zero
// for the loop to advance, and both sizes must fit in 16 bits. Empty input gives no blocks.
std::vector<std::uint8_t> lzoBlocks(const std::vector<std::uint8_t>& bytes, std::size_t chunk) {
  std::vector<std::uint8_t> out;
  for (std::size_t pos = 0; pos < bytes.size(); pos += chunk) {
    const auto piece = std::span(bytes).subspan(pos, std::min(chunk, bytes.size() - pos));
    const auto packed = data::encodeLzoBlock(piece);
    put16(out, int(packed.size()));
    put16(out, int(piece.size()));
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

// Framed like lzoBlocks, but the chunk may be at most 32767, as encodeLcw throws on more. Each
// piece gets a new encoder, so the positions in its copy commands count from the start of that
// piece.
std::vector<std::uint8_t> lcwBlocks(const std::vector<std::uint8_t>& bytes, std::size_t chunk) {
  std::vector<std::uint8_t> out;
  for (std::size_t pos = 0; pos < bytes.size(); pos += chunk) {
    const auto piece = std::span(bytes).subspan(pos, std::min(chunk, bytes.size() - pos));
    const auto packed = encodeLcw(piece);
    put16(out, int(packed.size()));
    put16(out, int(piece.size()));
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

// The blocks are encoded as one base64 text before it is cut. As 70 is not a multiple of four, a
// line cannot be decoded alone; a reader has to join the values in key order first.
std::string packedSectionText(std::string_view name, const std::vector<std::uint8_t>& blocks) {
  const std::string text = data::bytesToBase64(blocks);
  std::string body;
  int key = 1;
  for (std::size_t pos = 0; pos < text.size(); pos += 70)
    body += std::to_string(key++) + "=" + text.substr(pos, 70) + "\r\n";
  return section(name, body);
}

std::string writeMapText(const MapSpec& layout) {
  const MapPlan plan(layout);
  std::string s;
  std::string basic = "Name=" + layout.title +
                      "\r\nAuthor=Kestrum generator\r\nNewINIFormat=" + std::to_string(layout.iniFormat) + "\r\n";
  if (layout.campaign) {
    basic +=
        "Player=Avalon\r\nHomeCell=0\r\nAltHomeCell=1\r\nNextScenario=kcamp02.map\r\n"
        "Theme=kscore\r\nSkipScore=no\r\nOneTimeOnly=no\r\nEndOfGame=no\r\n";
  } else {
    basic += "Official=yes\r\nGameMode=" + layout.gameModes + "\r\nMultiplayerOnly=1\r\n";
  }
  s += section("Basic", basic);
  // The local area leaves out two columns on each side and four rows at the top and bottom: a 40 x
  // 30 map gets 36 x 22. The map must be larger than 4 x 8 for it to hold anything.
  s += section("Map", "Size=0,0," + std::to_string(layout.width) + "," + std::to_string(layout.height) +
                          "\r\nLocalSize=2,4," + std::to_string(layout.width - 4) + "," +
                          std::to_string(layout.height - 8) + "\r\nTheater=" + layout.theater + "\r\n");
  s += section("SpecialFlags", "InitialVeteran=no\r\nFixedAlliance=no\r\n");
  s += section("Lighting",
               "Level=0.032\r\nAmbient=0.9\r\nRed=1.05\r\nGreen=1\r\nBlue=0.95\r\nGround=0.01\r\n"
               "IonLevel=0.1\r\nIonAmbient=0.6\r\nIonRed=0.8\r\nIonGreen=0.8\r\nIonBlue=1.2\r\nIonGround=0\r\n");
  if (layout.campaign) s += campaignSections();
  s += waypointsAndObjects(layout, plan);
  s += triggersText(plan);

  // The size written to Preview has to be the one the pixels are made with. A 40 x 30 map gets 80
  // x 30 pixels, or 7200 bytes, which fit in one block; larger maps are capped at 160 x 100.
  const int previewWidth = std::min(2 * layout.width, 160), previewHeight = std::min(layout.height, 100);
  s += section("Preview", "Size=0,0," + std::to_string(previewWidth) + "," + std::to_string(previewHeight) + "\r\n");
  s += packedSectionText("PreviewPack", lzoBlocks(previewPixels(plan, previewWidth, previewHeight)));
  s += packedSectionText("IsoMapPack5", lzoBlocks(tileRecords(plan)));
  const auto [ids, values] = overlayGrids(plan);
  // Both grids are 262144 bytes whatever the map's size, which makes 32 blocks each.
  s += packedSectionText("OverlayPack", lcwBlocks(ids));
  s += packedSectionText("OverlayDataPack", lcwBlocks(values));
  return s;
}

// File names, titles, player counts and game modes of the two multiplayer maps are repeated in
// generatedMissionsPkt, so the two functions must be changed together.
std::vector<GeneratedMap> generatedMaps() {
  return {
      {"kduel.map", MapSpec{.title = "Kestrum Duel", .width = 40, .height = 30, .players = 2}},
      {"kcross.mpr",
       MapSpec{.title = "Kestrum Crossing", .width = 56, .height = 44, .players = 4, .gameModes = "standard,teams"}},
      {"kcamp01.map", MapSpec{.title = "Kestrum Outpost", .width = 36, .height = 28, .players = 0, .campaign = true}},
  };
}

// The names listed under MultiMaps are the names of the sections that follow. The campaign map is
// not listed.
std::string generatedMissionsPkt() {
  return "[MultiMaps]\r\n1=KDuel\r\n2=KCross\r\n\r\n"
         "[KDuel]\r\nFile=kduel.map\r\nDescription=Kestrum Duel\r\nMaxPlayers=2\r\nGameModes=standard\r\n\r\n"
         "[KCross]\r\nFile=kcross.mpr\r\nDescription=Kestrum Crossing\r\nMaxPlayers=4\r\n"
         "GameModes=standard,teams\r\n\r\n";
}

}  // namespace kestrum::gamegen
