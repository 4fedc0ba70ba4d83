// Palettes, SHP sprites and PCX pictures, read from what the generator's
// writers made (and, for damage the writers cannot make, from patched bytes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "data/content/engine.h"
#include "data/images/image_collections.h"
#include "data/images/image_rgba.h"
#include "data/images/palette.h"
#include "data/images/pcx_file.h"
#include "data/images/shp_file.h"
#include "data/vfs/real_file_system.h"
#include "gamegen/writers/game_folder.h"
#include "gamegen/writers/image_writers.h"

using namespace kestrum;
using namespace kestrum::data;
using namespace kestrum::data::images;
using namespace kestrum::gamegen;

namespace {

VirtualFile fileOf(std::vector<std::uint8_t> bytes, std::string name) {
  return VirtualFile::fromBytes(std::move(bytes), std::move(name));
}

// The default name matters: the damaged-frame test expects warnings that begin "ShpFile test.shp,
// frame 0", so a new default here has to be matched there.
ShpFile readShp(std::vector<std::uint8_t> bytes, std::string name = "test.shp") {
  return ShpFile(fileOf(std::move(bytes), std::move(name)));
}

// Builds repeatable pixel data in which every third pixel is 0, as i * 7 + seed meets a multiple
// of 3 once in three steps. With seed 1 the pixels begin 1, 6, 0, 16: i = 2 gives 15, a multiple
// of 3. The zeros give the zero-run coding something to pack, and different seeds keep frames from
// being mistaken for one another.
std::vector<std::uint8_t> indices(int count, std::uint8_t seed) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    out[static_cast<std::size_t>(i)] = (i * 7 + seed) % 3 == 0 ? 0 : (i * 5 + seed) & 0xFF;
  return out;
}

// The empty last field leaves the data offset to the writer, which then places the pixels itself.
// Tests that want a bad offset overwrite `dataOffset` afterwards.
ShpWriterFrame frameOf(int x, int y, int w, int h, int compression, std::uint8_t seed) {
  return ShpWriterFrame{x, y, w, h, compression, indices(w * h, seed), std::nullopt};
}

// One frame's header and `data` as the frame's bytes, for damage no writer makes.
std::vector<std::uint8_t> shpWithData(int width, int height, int compression, const std::vector<std::uint8_t>& data) {
  // The offset 32 is the 8-byte file header plus one 24-byte frame header, so it names the first
  // byte after what the writer emits. The frame is given no pixels, which is why the bytes
  // appended below land exactly there.
  ShpWriterSprite sprite{width, height, {ShpWriterFrame{0, 0, width, height, compression, {}, 32}}};
  auto bytes = writeShp(sprite);
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// Keeps the warnings in the order they were logged and drops records of other levels, so a test
// that expects an empty list is not upset by them.
std::vector<std::string> warnings(const LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& r : log.records())
    if (r.level == LogLevel::Warning) out.push_back(r.message);
  return out;
}

// FNV-1a in 32 bits: each byte is XORed in before the multiplication, and the unsigned product
// wraps. It is a second computation to hold `Palette::hash` against. With no bytes it returns the
// starting value, which is what the empty palette must hash to.
std::uint32_t fnvBytes(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t h = 2166136261u;
  for (auto b : bytes) h = (h ^ b) * 16777619u;
  return h;
}

}  // namespace

// --- palettes ----------------------------------------------------------------

TEST(Palette, ReadsSixBitChannelsTimesFour) {
  std::vector<Rgb8> colors(256);
  colors[1] = {63, 0, 1};
  colors[2] = {0xFF, 32, 62};  // a byte above 63 keeps its low six bits
  const auto pal = Palette::fromFile(fileOf(writePal(colors), "x.pal"));
  ASSERT_EQ(pal.size(), 256u);
  // Each channel is its low six bits times four: 63 gives 252 and 1 gives 4. In the next colour
  // 0xFF is first cut to 63, so it gives 252 as well.
  EXPECT_EQ(pal.getColor(1), (Rgb{252, 0, 4}));
  EXPECT_EQ(pal.getColor(2), (Rgb{252, 128, 248}));
  // Red sits in the high byte: 252, 0, 4 becomes 0xFC, 0x00, 0x04.
  EXPECT_EQ(pal.getColorAsHex(1), 0xFC0004u);
  // An index past the last colour reads as black and does not throw.
  EXPECT_EQ(pal.getColor(300), (Rgb{0, 0, 0}));

  // A short or over-long buffer gives the whole colours it holds, at most 256.
  EXPECT_EQ(Palette::fromBytes(std::vector<std::uint8_t>(10, 1)).size(), 3u);
  // 900 bytes would make 300 colours, so the cap of 256 decides. The 10 bytes above make three
  // colours with one byte left over.
  EXPECT_EQ(Palette::fromBytes(std::vector<std::uint8_t>(900, 1)).size(), 256u);
}

TEST(Palette, HashFollowsTheColours) {
  // Colours passed to the constructor are taken as full eight-bit values. The times-four scaling
  // belongs to reading file bytes, so 250 stays 250 and enters the hash as such.
  Palette pal({{1, 2, 3}, {250, 251, 252}});
  EXPECT_EQ(pal.hash(), fnvBytes({1, 2, 3, 250, 251, 252}));
  EXPECT_EQ(Palette().hash(), 2166136261u);

  // Changing the clone must leave the source alone: with shared colours the two hashes would still
  // agree after `setColors`. Putting the old colours back restores the old hash, so the hash
  // depends on the content and not on how often it was set.
  Palette copy = pal.clone();
  EXPECT_EQ(copy.hash(), pal.hash());
  copy.setColors({{1, 2, 3}, {250, 251, 253}});
  EXPECT_NE(copy.hash(), pal.hash());
  copy.setColors(pal.colors());
  EXPECT_EQ(copy.hash(), pal.hash());
}

TEST(Palette, RemapWritesTheHouseColourRamp) {
  // 10, 20, 30 are file values, so every entry starts as 40, 80, 120. That is the colour the two
  // entries beside the band must still have after the remap.
  auto pal = Palette::fromBytes(writePal(std::vector<Rgb8>(256, Rgb8{10, 20, 30})));
  const auto before = pal.hash();
  LogCapture log;
  pal.remap({255, 128, 0});
  EXPECT_EQ(warnings(log), std::vector<std::string>{});
  // The band is entries 16 to 31. The expected values fit channel * (4 * intensity) / 255 with the
  // fraction dropped, where intensity falls evenly from 63 at entry 16 to 8 at entry 31. Entry 23
  // has 37, so its green is 128 * 148 / 255 = 74.3, kept as 74.
  EXPECT_EQ(pal.getColor(16), (Rgb{252, 126, 0}));
  EXPECT_EQ(pal.getColor(23), (Rgb{148, 74, 0}));  // intensity 37
  EXPECT_EQ(pal.getColor(31), (Rgb{32, 16, 0}));
  EXPECT_EQ(pal.getColor(15), (Rgb{40, 80, 120}));  // outside the band: untouched
  EXPECT_EQ(pal.getColor(32), (Rgb{40, 80, 120}));
  EXPECT_NE(pal.hash(), before);

  // A second remap starts from the given colour and not from what the first one left, so the ramp
  // again runs from 252 down to 32 and does not darken with each call.
  pal.remap({255, 0, 0});
  EXPECT_EQ(pal.getColor(16).r, 252);
  EXPECT_EQ(pal.getColor(31).r, 32);

  // Twenty colours reach only the first four entries of the band, 16 to 19. Those are still
  // written, a warning is logged, and the palette does not grow.
  Palette small(std::vector<Rgb>(20, Rgb{1, 1, 1}));
  small.remap({255, 0, 0});
  EXPECT_TRUE(log.contains("Palette too small to remap fully."));
  ASSERT_EQ(small.size(), 20u);
  EXPECT_EQ(small.getColor(19), (Rgb{208, 0, 0}));  // intensity 52
}

// --- SHP ---------------------------------------------------------------------

TEST(ShpFile, EveryCompressionTypeRoundTrips) {
  // The same three frames go through each type: one that fills the canvas, one inside it, and a
  // single pixel in the last corner (49, 39).
  for (int compression : {0, 1, 2, 3}) {
    SCOPED_TRACE("compression " + std::to_string(compression));
    ShpWriterSprite sprite{50,
                           40,
                           {frameOf(0, 0, 50, 40, compression, 1), frameOf(7, 3, 13, 9, compression, 2),
                            frameOf(49, 39, 1, 1, compression, 3)}};
    // Rows of zeros only and rows longer than a run of 255 exercise format 3.
    std::fill_n(sprite.frames[0].pixels.begin(), 50 * 2, 0);
    // 300 pixels from the start of row 10 blank rows 10 to 15, at 50 pixels a row. Both fills have
    // to come before `writeShp`, because the decoded frames are later compared with these same
    // pixel arrays.
    std::fill_n(sprite.frames[0].pixels.begin() + 50 * 10, 300, 0);
    LogCapture log;
    const auto shp = readShp(writeShp(sprite));
    EXPECT_EQ(warnings(log), std::vector<std::string>{});
    EXPECT_EQ(shp.width(), 50);
    EXPECT_EQ(shp.height(), 40);
    // An assertion that ends the test, since the loop below indexes three frames.
    ASSERT_EQ(shp.images().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& f = shp.getImage(i);
      EXPECT_EQ(f.imageData, sprite.frames[i].pixels) << "frame " << i;
      EXPECT_EQ((std::vector<int>{f.x, f.y, f.width, f.height, f.compression}),
                (std::vector<int>{sprite.frames[i].x, sprite.frames[i].y, sprite.frames[i].width,
                                  sprite.frames[i].height, compression}));
    }
  }
}

TEST(ShpFile, EmptyFramesAndDataOutOfOrder) {
  // Frame 2 is empty (offset 0, 0 x 0), so frame 1's data runs to the end of
  // the file; frame 3's data comes first.
  ShpWriterSprite sprite{
      20, 20, {frameOf(0, 0, 10, 10, 3, 1), frameOf(1, 1, 8, 6, 1, 2), ShpWriterFrame{}, frameOf(4, 4, 16, 16, 2, 3)}};
  LogCapture log;
  // The order names frames 3, 0 and 1 only, as frame 2 has no data to place. Offsets therefore do
  // not rise with the frame number, and a reader that took the data to lie in index order would
  // return the wrong pixels.
  const auto shp = readShp(writeShp(sprite, {.dataOrder = {3, 0, 1}}));
  EXPECT_EQ(warnings(log), std::vector<std::string>{});
  ASSERT_EQ(shp.images().size(), 4u);
  EXPECT_EQ(shp.getImage(0).imageData, sprite.frames[0].pixels);
  EXPECT_EQ(shp.getImage(1).imageData, sprite.frames[1].pixels);
  // An empty frame keeps its slot, so the frames after it keep their numbers, and it is no reason
  // for a warning.
  EXPECT_FALSE(shp.getImage(2).hasPixels());
  EXPECT_EQ(shp.getImage(3).imageData, sprite.frames[3].pixels);
}

TEST(ShpFile, OlderHeaderTakesItsSizeFromTheFrames) {
  ShpWriterSprite sprite{0, 0, {frameOf(2, 3, 10, 4, 0, 1), frameOf(0, 0, 5, 12, 3, 2)}};
  LogCapture log;
  const auto shp = readShp(writeShp(sprite, {.olderLayout = true}), "ts.shp");
  EXPECT_TRUE(
      log.contains("ShpFile ts.shp: Non-standard SHP header (reserved field was 2). Attempting to read as "
                   "potentially TS-like format."));
  // With 0 x 0 in the header the size is the furthest edge of the frames: across, the larger of 2
  // + 10 and 0 + 5; down, the larger of 3 + 4 and 0 + 12. Width and height come from different
  // frames, so taking either frame alone would fail.
  EXPECT_EQ(shp.width(), 12);
  EXPECT_EQ(shp.height(), 12);
  ASSERT_EQ(shp.images().size(), 2u);
  EXPECT_EQ(shp.getImage(1).imageData, sprite.frames[1].pixels);
}

TEST(ShpFile, RowCodedFramesDecodeRowByRow) {
  // Gives a buffer of zeros with a few pixels set, so that a 200-pixel expectation can be written
  // as its one non-zero pixel.
  auto withPixels = [](std::size_t size, std::vector<std::pair<std::size_t, std::uint8_t>> set) {
    std::vector<std::uint8_t> out(size, 0);
    for (auto [at, value] : set) out[at] = value;
    return out;
  };
  struct Case {
    const char* what;
    int width, height, compression;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> expected;
  };
  // A row starts with a two-byte length, low byte first, that counts itself: 5, 0 covers those two
  // bytes and 0, 200, 7. In format 3 each row starts at its own place in the output, so the 9
  // lands at index 100. In format 2 rows are packed one after the other: two pixels per row in a
  // frame four wide give 1, 2, 3, 4 and then zeros, not a gap after the 2.
  const Case cases[] = {
      // Row 0 asks for 200 transparent pixels in a 100-pixel row, then a pixel
      // that no longer fits; row 1 starts with its own pixel.
      {"format 3 run past the width", 100, 2, 3, {5, 0, 0, 200, 7, /* row 1 */ 3, 0, 9}, withPixels(200, {{100, 9}})},
      // Line lengths are read once per row: data past the last row is not
      // the frame's, even when the rows left room in the output.
      {"format 2 stops after the last row",
       4,
       2,
       2,
       {4, 0, 1, 2, /* row 1 */ 4, 0, 3, 4, /* not a row */ 4, 0, 5, 6},
       {1, 2, 3, 4, 0, 0, 0, 0}},
      {"format 2 negative length", 4, 2, 2, {4, 0, 1, 2, /* -1 */ 0xFF, 0xFF, 3, 4}, {1, 2, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    const auto shp = readShp(shpWithData(c.width, c.height, c.compression, c.data));
    // These irregular rows are put up with silently; only the pixels show what was done with them.
    EXPECT_EQ(warnings(log), std::vector<std::string>{});
    EXPECT_EQ(shp.getImage(0).imageData, c.expected);
  }
}

TEST(ShpFile, InvalidFrameCountsGiveNoFrames) {
  const auto oneFrame = ShpWriterSprite{8, 8, {frameOf(0, 0, 8, 8, 0, 1)}};
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  auto cut = writeShp(ShpWriterSprite{8, 8, {frameOf(0, 0, 8, 8, 0, 1), frameOf(0, 0, 8, 8, 0, 1)}});
  // That leaves 42 bytes, while two frame headers need 8 + 48 = 56. The count of 2 is plausible in
  // itself and is refused because the file cannot hold that many headers.
  cut.resize(8 + 24 + 10);  // the second frame header is cut off
  const Case cases[] = {
      {writeShp(oneFrame, {.declaredCount = 5000}), "Invalid number of images: 5000. Stopping parse."},
      {writeShp(oneFrame, {.declaredCount = 0}), "Invalid number of images: 0. Stopping parse."},
      {writeShp(oneFrame, {.declaredCount = -3}), "Invalid number of images: -3. Stopping parse."},
      {cut, "Invalid number of images: 2. Stopping parse."},
      {{}, "Invalid number of images: 0. Stopping parse."},
  };
  for (const auto& c : cases) {
    LogCapture log;
    const auto shp = readShp(c.bytes, "bad.shp");
    EXPECT_TRUE(log.contains("ShpFile bad.shp: " + c.message)) << c.message;
    EXPECT_TRUE(shp.images().empty()) << c.message;
  }
  // `numImages` keeps the count the file declared even when no frame was read. Loops over frames
  // must therefore go by `images().size()`; here the two are 5000 and 0.
  const auto none = readShp(writeShp(oneFrame, {.declaredCount = 5000}), "bad.shp");
  EXPECT_EQ(none.numImages(), 5000);
  // Caught by hand because the text of the exception is checked as well as its type.
  try {
    none.getImage(0);
    FAIL() << "getImage past the frames must throw";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Image index out of bounds (file=bad.shp, index=0, numImages=5000, images.length=0)");
  }
}

TEST(ShpFile, DamagedFramesDecodeAsFarAsTheirDataAllows) {
  const auto frame = frameOf(0, 0, 10, 10, 0, 4);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string warning;
    bool pixels;  // decoded to w x h (zeros where data is missing)
  };
  auto rawCut = writeShp(ShpWriterSprite{10, 10, {frame}});
  // The file is 8 + 24 + 100 = 132 bytes, so 102 remain and only 70 of the 100 pixel bytes are
  // there. These are the numbers the warning must quote.
  rawCut.resize(rawCut.size() - 30);
  auto format3Cut = writeShp(ShpWriterSprite{10, 10, {frameOf(0, 0, 10, 10, 3, 4), frameOf(0, 0, 10, 10, 3, 5)}});
  // Point frame 1 past the end: frame 0's data then claims more than the file holds.
  std::int32_t past = static_cast<std::int32_t>(format3Cut.size() + 50);
  // 8 + 24 skips the file header and the first frame header; the offset field is 20 bytes into the
  // second one. Frame 0's own data begins after both headers, at 8 + 48 = 56, the position named
  // in the warning.
  std::memcpy(format3Cut.data() + 8 + 24 + 20, &past, 4);
  auto pastEnd = frame;
  // The length of the last frame's data is the file size less its offset: 132 - 100000 = -99868,
  // as the warning says.
  pastEnd.dataOffset = 100000;
  auto negativeOffset = frame;
  negativeOffset.dataOffset = -4;
  // The last field separates two outcomes. When the data runs out or its type is unknown, the
  // frame still gets a full buffer; when its offset or size is unusable, it gets no pixels at all.
  const Case cases[] = {
      {"raw past the end", rawCut,
       "ShpFile: Not enough data in stream to read uncompressed image. Pos: 32, Need: 100, Total: 102", true},
      {"format 3 block past the end", format3Cut,
       "ShpFile: Not enough data for Format3 block. Pos: 56, Expected:", true},
      {"unknown type", shpWithData(4, 4, 7, std::vector<std::uint8_t>(16, 1)), "ShpFile: Unknown compression type 7",
       true},
      {"offset past the end", writeShp(ShpWriterSprite{10, 10, {pastEnd}}),
       "ShpFile test.shp, frame 0: Zero or negative image data length (-99868) for non-empty frame dimensions "
       "(10x10). Skipping frame data read.",
       false},
      {"offset before the start", writeShp(ShpWriterSprite{10, 10, {negativeOffset}}),
       "ShpFile test.shp, frame 0: Zero or negative image data length (0)", false},
      {"negative size", shpWithData(-5, 4, 0, std::vector<std::uint8_t>(20, 1)),
       "ShpFile test.shp, frame 0: Negative frame dimensions (-5x4). The frame has no pixels.", false},
      // 32767 x 32767 from a few bytes: refused before anything is allocated.
      {"huge frame", shpWithData(32767, 32767, 3, {2, 0, 2, 0}),
       "ShpFile test.shp, frame 0: Frame of 32767x32767 pixels exceeds the decode limit.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    const auto shp = readShp(c.bytes);
    // Several expected texts are only the start of the message, so this looks for a part of it and
    // not for equality.
    EXPECT_TRUE(log.contains(c.warning)) << (log.records().empty() ? "no warning" : log.messages().front());
    // A damaged frame stays in the list, so the indices of the others do not shift.
    ASSERT_FALSE(shp.images().empty());
    const auto& f = shp.getImage(0);
    EXPECT_EQ(f.hasPixels(), c.pixels);
    if (c.pixels) {
      EXPECT_EQ(f.imageData.size(), static_cast<std::size_t>(f.width * f.height));
      // Nothing of a broken frame is kept: the raw frame that has 70 of its 100 bytes comes out as
      // zeros throughout.
      EXPECT_TRUE(std::all_of(f.imageData.begin(), f.imageData.end(), [](auto v) { return v == 0; }));
    }
  }
}

TEST(ShpFile, AddImageAndClip) {
  auto shp = readShp(writeShp(ShpWriterSprite{6, 6, {frameOf(1, 1, 4, 3, 0, 1)}}));
  ShpFrame extra;
  extra.x = 5;
  extra.y = 2;
  extra.width = 4;
  extra.height = 7;
  extra.imageData = indices(28, 9);
  shp.addImage(extra);
  // Adding a frame stretches the canvas to the frame's far edges: 5 + 4 = 9 across and 2 + 7 = 9
  // down, from 6 x 6 before.
  EXPECT_EQ(shp.width(), 9);
  EXPECT_EQ(shp.height(), 9);
  EXPECT_EQ(shp.images().size(), 2u);
  // Frames whose pixels do not match their size still read as width x height.
  ShpFrame shortData{indices(5, 2), 3, 3, 0, 0, 0};
  shp.addImage(shortData);
  // Five pixels for a 3 x 3 frame are filled up with zeros to nine. Pixel (2, 2) is index 8, one
  // of the added ones.
  EXPECT_EQ(shp.getImage(2).imageData.size(), 9u);
  EXPECT_EQ(shp.getImage(2).pixel(2, 2), 0);
  // A frame with a negative size is accepted into the list but loses its pixels, and the canvas
  // stays as it was.
  ShpFrame negative{indices(6, 2), -2, 3, 0, 0, 0};
  shp.addImage(negative);
  EXPECT_FALSE(shp.getImage(3).hasPixels());
  EXPECT_EQ(shp.width(), 9);

  // `clip` returns a new file and leaves this one unchanged, which is why the loop can compare the
  // two. Each frame is brought to 3 x 5 from its top left corner: frame 0 has only three rows, so
  // rows 3 and 4 are zeros.
  const auto clipped = shp.clip(3, 5);
  EXPECT_EQ(clipped.width(), 3);
  const auto& f = clipped.getImage(0);
  ASSERT_EQ(f.imageData.size(), 15u);
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 3; ++col)
      EXPECT_EQ(f.pixel(col, row), row < 3 ? shp.getImage(0).pixel(col, row) : 0) << col << "," << row;
  // The source row is four wide, so column 2 of row 4 is index 4 * 4 + 2 = 18 before clipping,
  // though it is 4 * 3 + 2 = 14 after.
  EXPECT_EQ(clipped.getImage(1).pixel(2, 4), extra.imageData[4 * 4 + 2]);
}

TEST(SpriteSheet, PutsEachFrameAtItsOffsetInItsCell) {
  std::vector<Rgb8> colors(256, Rgb8{1, 2, 3});
  const auto pal = Palette::fromBytes(writePal(colors));
  ShpWriterSprite sprite{10, 8, {frameOf(2, 3, 4, 4, 3, 1), ShpWriterFrame{}, frameOf(8, 6, 5, 5, 0, 2)}};
  // One solid colour replaces the mixed pattern, so the opaque pixels counted at the end depend
  // only on where the frames lie.
  sprite.frames[0].pixels.assign(16, 9);
  sprite.frames[2].pixels.assign(25, 9);
  const auto sheet = spriteSheetToRgba(readShp(writeShp(sprite)), pal);
  // Three cells side by side, each the size of the sprite's canvas: 3 * 10 by 8. The empty frame
  // takes up a cell too.
  ASSERT_EQ(sheet.width, 30);
  ASSERT_EQ(sheet.height, 8);
  auto alphaAt = [&](int x, int y) { return sheet.pixels[static_cast<std::size_t>(y * sheet.width + x) * 4 + 3]; };
  // The first frame covers x 2 to 5 and y 3 to 6. Its two opposite corners are tested, then a
  // point just outside on either side.
  EXPECT_EQ(alphaAt(2, 3), 255);
  EXPECT_EQ(alphaAt(5, 6), 255);
  EXPECT_EQ(alphaAt(6, 6), 0);
  EXPECT_EQ(alphaAt(1, 3), 0);
  EXPECT_EQ(alphaAt(15, 4), 0);  // the empty frame's cell
  // The third frame is cut at its cell's right and bottom edges.
  EXPECT_EQ(alphaAt(28, 6), 255);
  EXPECT_EQ(alphaAt(29, 7), 255);
  EXPECT_EQ(
      std::vector<std::uint8_t>(sheet.pixels.begin() + (6 * 30 + 28) * 4, sheet.pixels.begin() + (6 * 30 + 28) * 4 + 4),
      (std::vector<std::uint8_t>{4, 8, 12, 255}));
  int opaque = 0;
  for (int i = 0; i < 30 * 8; ++i) opaque += sheet.pixels[static_cast<std::size_t>(i) * 4 + 3] == 255;
  // All 16 pixels of the first frame, none of the second, and 2 x 2 of the third: from (8, 6) a 10
  // x 8 cell has only two columns and two rows left.
  EXPECT_EQ(opaque, 16 + 2 * 2);
}

// --- PCX ---------------------------------------------------------------------

TEST(PcxFile, EveryLayoutRoundTripsWithTheMagentaRule) {
  for (auto layout : {PcxLayout::Indexed8, PcxLayout::Rgb24, PcxLayout::Planar16}) {
    SCOPED_TRACE(static_cast<int>(layout));
    const auto image = makePatternPcx(13, 7, layout, 3);  // an odd width pads each line
    const PcxFile pcx(fileOf(writePcx(image), "x.pcx"));
    ASSERT_EQ(pcx.width, 13);
    ASSERT_EQ(pcx.height, 7);
    ASSERT_EQ(pcx.data.size(), 13u * 7 * 4);
    for (int i = 0; i < 13 * 7; ++i) {
      // Rgb24 pixels are three bytes each, while the other two layouts hold one palette index per
      // pixel. The expected colour therefore comes from the writer's input and not from a second
      // decoding.
      Rgb8 c = layout == PcxLayout::Rgb24 ? Rgb8{image.pixels[i * 3], image.pixels[i * 3 + 1], image.pixels[i * 3 + 2]}
                                          : image.palette[image.pixels[i]];
      // Only exact magenta counts, and it becomes four zero bytes, so its colour is cleared along
      // with its alpha.
      const bool magenta = c.r == 255 && c.g == 0 && c.b == 255;
      const std::vector<std::uint8_t> expected =
          magenta ? std::vector<std::uint8_t>{0, 0, 0, 0} : std::vector<std::uint8_t>{c.r, c.g, c.b, 255};
      ASSERT_EQ(std::vector<std::uint8_t>(pcx.data.begin() + i * 4, pcx.data.begin() + i * 4 + 4), expected) << i;
    }
    EXPECT_EQ(pcx.data[3], 0);            // (0, 0): magenta, transparent
    EXPECT_EQ(pcx.data[2 * 4 + 0], 254);  // (2, 0): 254, 0, 255 stays opaque
    EXPECT_EQ(pcx.data[2 * 4 + 3], 255);
  }
}

TEST(PcxFile, RefusesWhatItCannotDecode) {
  const auto good = writePcx(makePatternPcx(8, 8, PcxLayout::Indexed8, 1));
  // Takes the bytes by value and returns the altered copy, so each case starts again from an
  // undamaged `good`.
  auto patched = [&](std::vector<std::uint8_t> bytes, std::size_t at, std::vector<std::uint8_t> with) {
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
  };
  auto noMarker = good;
  // The palette is the last 256 * 3 = 768 bytes, and its marker is the one byte before them, 769
  // from the end.
  noMarker[noMarker.size() - 769] = 0;
  auto cutData = writePcx(makePatternPcx(8, 8, PcxLayout::Rgb24, 1));
  cutData.resize(140);
  // Each patch hits one header field: 0 is the identifier, 3 the bits per pixel, 4 to 11 the
  // window as four 16-bit corners, 65 the number of planes and 66 the bytes per line. The messages
  // also fix the order of the checks: a header cut at 60 bytes has no palette either, yet it is
  // reported as a decoding failure.
  const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
      {patched(good, 0, {11}), "Not a PCX File"},
      {{}, "Not a PCX File"},
      {noMarker, "Could not find 256 color palette."},
      {patched(good, 3, {4}), "Unsupported bpp: 4"},
      {patched(good, 4, {5, 0, 0, 0, 4, 0}), "Failed to decode PCX data."},        // xmin 5 > xmax 4
      {patched(good, 8, {0xFF, 0xFF, 0xFF, 0xFF}), "Failed to decode PCX data."},  // 65536 x 65536
      {patched(good, 66, {2, 0}), "Failed to decode PCX data."},                   // lines shorter than the width
      {patched(good, 65, {2}), "Failed to decode PCX data."},                      // 8 bits in two planes
      {cutData, "Failed to decode PCX data."},
      {std::vector<std::uint8_t>(good.begin(), good.begin() + 60), "Failed to decode PCX data."},
  };
  for (const auto& [bytes, message] : cases) {
    try {
      // The braces are needed. With round brackets this line would declare a function named `pcx`
      // and nothing would be decoded.
      PcxFile pcx{std::span<const std::uint8_t>(bytes)};
      // Records the failure and goes on, so one case that is wrongly accepted does not hide the
      // rest.
      ADD_FAILURE() << "no error, expected " << message;
    } catch (const PcxError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

// --- the generated game through the Engine ----------------------------------

TEST(ImageCollections, ServeTheGeneratedGamesPictures) {
  const auto folder = generateGameFolder();
  auto rfs = std::make_shared<RealFileSystem>(RfsSettings{}.excludedRootFolders());
  auto dir = std::make_shared<MemoryDirectory>("gameres");
  for (const auto& file : folder.files) dir->addFile(file.path, file.bytes);
  rfs->addDirectory(dir);
  LogCapture log;
  // The engine's state is static and outlives a test, so it is torn down before it is set up. The
  // file system has to be in place before the game can be mounted on it.
  Engine::destroy();
  Engine::initVfs(contentProfile("yr"), rfs);
  Engine::mountImportedGame();
  // Drops what mounting logged, so that the check for no warnings further down speaks only of
  // reading the pictures.
  log.clear();

  auto splash = imageCollection().get("glsl.shp");
  ASSERT_NE(splash, nullptr);
  // A second request must return the same object and not decode the file again.
  EXPECT_EQ(imageCollection().get("glsl.shp"), splash);  // built once
  EXPECT_EQ(splash->width(), 96);
  ASSERT_EQ(splash->images().size(), 3u);
  EXPECT_TRUE(splash->getImage(0).hasPixels());
  EXPECT_FALSE(splash->getImage(1).hasPixels());
  EXPECT_TRUE(splash->getImage(2).hasPixels());
  auto gls = paletteCollection().get("gls.pal");
  ASSERT_NE(gls, nullptr);
  EXPECT_EQ(gls->size(), 256u);
  EXPECT_EQ(gls->getColor(16), (Rgb{252, 0, 0}));

  for (const char* name :
       {"gapowr.shp", "gapile.shp", "e1.shp", "gems01.shp", "gasand.shp", "pudlgbgn.shp", "mnbttn.shp"})
    EXPECT_FALSE(imageCollection().get(name)->images().empty()) << name;
  for (const char* name : {"unittem.pal", "anim.pal", "dialog.pal", "mainbttn.pal"})
    EXPECT_EQ(paletteCollection().get(name)->size(), 256u) << name;
  for (const char* name : {"wouref.pcx", "wodref.pcx", "wouact.pcx", "wodact.pcx", "dnarrowr.pcx", "dnarrowp.pcx",
                           "uparrowr.pcx", "uparrowp.pcx", "sbgript.pcx", "sbgripm.pcx", "sbgripb.pcx", "trakgrip.pcx"})
    EXPECT_EQ(PcxFile(Engine::vfs().openFile(name)).height, 24) << name;
  // For these only the decoding is checked, as the constructor throws on a picture it cannot read.
  for (const char* name : {"cue_i.pcx", "cce_i.pcx", "cce_il.pcx", "cce_ir.pcx"})
    EXPECT_NO_THROW(PcxFile(Engine::vfs().openFile(name))) << name;
  EXPECT_EQ(warnings(log), std::vector<std::string>{});

  // An unknown name gives null and no exception, so callers have to test the result.
  EXPECT_EQ(imageCollection().get("nothing.shp"), nullptr);
  // Destroying the engine must empty both collections, or pictures of one game would still be
  // served after another is mounted.
  Engine::destroy();
  EXPECT_EQ(imageCollection().size(), 0u);
  EXPECT_EQ(paletteCollection().size(), 0u);
}
