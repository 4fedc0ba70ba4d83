/*
 * Serialises a tile template into a byte vector and draws the plain diamond cells that such a
 * template can hold. writeTmp puts down the header, reserves a zeroed offset table, then walks the
 * cells, appending each present one and going back to fill its table slot. The output grows at the
 * end except for those slots, so the vector's current size doubles as the next file offset.
 * makeDiamondCell builds its pixels row by row and leaves position, extra image and Z data at
 * their defaults for the caller to set.
 */
#include "gamegen/writers/tmp_writer.h"

#include "data/theaters/tmp_file.h"

namespace kestrum::gamegen {
namespace {

// The cast to unsigned makes the shifts well defined for negative values. Bytes go out lowest
// first: 0x01020304 becomes 04 03 02 01.
void put32(std::vector<std::uint8_t>& out, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Overwrites four bytes in place and never grows the vector, so `at` + 4 must already lie within
// it.
void set32(std::vector<std::uint8_t>& out, std::size_t at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

void append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

std::vector<std::uint8_t> writeTmp(const TmpWriterTemplate& tmp) {
  std::vector<std::uint8_t> out;
  put32(out, tmp.width);
  put32(out, tmp.height);
  put32(out, tmp.blockWidth);
  put32(out, tmp.blockHeight);
  const std::size_t table = out.size();
  // The zeros stand as the offsets of left-out cells. With two cells the table covers bytes 16 to
  // 23 and the first record starts at 24.
  out.resize(out.size() + 4 * tmp.cells.size(), 0);
  for (std::size_t i = 0; i < tmp.cells.size(); ++i) {
    const auto& cell = tmp.cells[i];
    if (!cell.present) continue;
    // Taken before anything of this cell is appended, so it points at the start of its record,
    // counted from the start of the file.
    set32(out, table + 4 * i, static_cast<std::int32_t>(out.size()));
    std::int32_t flags = 0;
    if (!cell.extraData.empty()) flags |= 1;
    if (!cell.zData.empty()) flags |= 2;
    if (cell.damaged) flags |= 4;
    // Counts the four data vectors but not the 52 bytes of the record itself.
    const auto dataSize = static_cast<std::int32_t>(cell.tileData.size() + cell.zData.size() + cell.extraData.size() +
                                                    cell.extraZData.size());
    put32(out, cell.x);
    put32(out, cell.y);
    put32(out, 0);
    put32(out, 0);
    put32(out, cell.dataBlockSize.value_or(dataSize));
    put32(out, cell.extraX);
    put32(out, cell.extraY);
    put32(out, cell.extraWidth);
    put32(out, cell.extraHeight);
    put32(out, flags);
    out.push_back(cell.height);
    out.push_back(cell.terrainType);
    out.push_back(cell.rampType);
    out.insert(out.end(), cell.radarLeft, cell.radarLeft + 3);
    out.insert(out.end(), cell.radarRight, cell.radarRight + 3);
    // Three zero bytes bring the record to 52: ten 32-bit fields, three single bytes, two colours
    // of three bytes and this filler.
    out.insert(out.end(), 3, 0);
    append(out, cell.tileData);
    append(out, cell.zData);
    append(out, cell.extraData);
    append(out, cell.extraZData);
  }
  return out;
}

TmpWriterCell makeDiamondCell(int blockWidth, int blockHeight, std::uint8_t fill, std::uint8_t rim) {
  TmpWriterCell cell;
  const auto rows = data::theaters::diamondRows(blockWidth, blockHeight);
  const std::size_t size = static_cast<std::size_t>(blockWidth) * static_cast<std::size_t>(blockHeight) / 2;
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (int x = 0; x < rows[y].width; ++x) {
      const bool edge = x == 0 || x == rows[y].width - 1 || y == 0 || y + 1 == rows.size();
      cell.tileData.push_back(edge ? rim : fill);
    }
  }
  // Forces the length to half the block area, 900 bytes for 60 x 30, whatever the rows added up
  // to.
  cell.tileData.resize(size, fill);
  // The products wrap at 256: a fill of 10 gives 114, 142, 18, and the right side gets half of
  // that, 57, 71, 9.
  const std::uint8_t r = static_cast<std::uint8_t>(fill * 37), g = static_cast<std::uint8_t>(fill * 91),
                     b = static_cast<std::uint8_t>(fill * 53);
  cell.radarLeft[0] = r, cell.radarLeft[1] = g, cell.radarLeft[2] = b;
  cell.radarRight[0] = static_cast<std::uint8_t>(r / 2), cell.radarRight[1] = static_cast<std::uint8_t>(g / 2),
  cell.radarRight[2] = static_cast<std::uint8_t>(b / 2);
  return cell;
}

}  // namespace kestrum::gamegen
