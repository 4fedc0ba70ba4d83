/*
 * Tests the archive reader from its parts upward: the block cipher, the recovery of the key, the
 * modular power beneath it, and then whole archives. Most archives come from the generator's
 * writer and are read back through MixFile, so the two must agree on the format. Published vectors
 * and bytes laid out by hand fix the format independently, since a mistake shared by writer and
 * reader would pass a round trip. The damaged inputs show three outcomes: an unreadable header
 * fails on construction, a cut index keeps its complete entries, and an entry with missing bytes
 * fails when it is opened.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/file_errors.h"
#include "base/log.h"
#include "data/mix/big_uint.h"
#include "data/mix/blowfish.h"
#include "data/mix/mix_file.h"
#include "data/mix/mix_key.h"
#include "data/streams/hash_filename.h"
#include "gamegen/writers/mix_writer.h"

using namespace kestrum;
using namespace kestrum::data;
using kestrum::gamegen::MixWriterEntry;
using kestrum::gamegen::MixWriterLayout;
using kestrum::gamegen::MixWriterOptions;
using kestrum::gamegen::writeMix;

namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

MixFile mixOver(std::vector<std::uint8_t> bytes) {
  return MixFile(VirtualFile::fromBytes(std::move(bytes), "test.mix"));
}

// Three entries with bodies of 9, 10 and 768 bytes, which the tests below count on. The long
// palette lies at the end of the body, so cutting the archive short damages it and leaves the two
// texts whole.
std::vector<std::uint8_t> sampleArchive(MixWriterLayout layout, bool checksum = false) {
  MixWriterOptions options;
  options.layout = layout;
  options.checksum = checksum;
  return writeMix({{"rules.ini", std::nullopt, bytesOf("[General]")},
                   {"art.ini", std::nullopt, bytesOf("[Movies]\r\n")},
                   {"unittem.pal", std::nullopt, std::vector<std::uint8_t>(768, 7)}},
                  options);
}

// Appends the word low byte first, as the archive's header and index store it.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

}  // namespace

// Published test vectors of Blowfish (ECB, big-endian halves).
TEST(Blowfish, MatchesPublishedVectors) {
  struct Case {
    std::vector<std::uint8_t> key;
    std::uint32_t plainLeft, plainRight, cipherLeft, cipherRight;
  };
  const Case cases[] = {
      {std::vector<std::uint8_t>(8, 0x00), 0x00000000, 0x00000000, 0x4EF99745, 0x6198DD78},
      {std::vector<std::uint8_t>(8, 0xFF), 0xFFFFFFFF, 0xFFFFFFFF, 0x51866FD5, 0xB85ECB8A},
      {{0x30, 0, 0, 0, 0, 0, 0, 0}, 0x10000000, 0x00000001, 0x7D856F9A, 0x613063F2},
      {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, 0x11111111, 0x11111111, 0x61F9C380, 0x2281B096},
  };
  for (const auto& c : cases) {
    Blowfish blowfish(c.key);
    std::uint32_t l = c.plainLeft, r = c.plainRight;
    // Works in place: both halves now hold the cipher text, which is what the deciphering below
    // starts from.
    blowfish.encipherBlock(l, r);
    EXPECT_EQ(l, c.cipherLeft);
    EXPECT_EQ(r, c.cipherRight);
    blowfish.decipherBlock(l, r);
    EXPECT_EQ(l, c.plainLeft);
    EXPECT_EQ(r, c.plainRight);
  }
  // The byte form reads each half big-endian.
  std::vector<std::uint8_t> block(8, 0);
  // The first vector again as bytes: the left half 0x4EF99745 has to come out as 4E F9 97 45.
  Blowfish(std::vector<std::uint8_t>(8, 0)).encipher(block);
  EXPECT_EQ(block, (std::vector<std::uint8_t>{0x4E, 0xF9, 0x97, 0x45, 0x61, 0x98, 0xDD, 0x78}));
}

TEST(MixKey, PublicKeyIsTheFortyByteModulus) {
  const auto& modulus = mixPublicModulus();
  // 319 bits need 40 bytes, since 39 bytes hold just 312.
  EXPECT_EQ(modulus.bitLength(), 319u);
  EXPECT_EQ(rsaPieceSize(modulus), 40u);  // two pieces of 40 bytes in the 80-byte key block
}

TEST(MixKey, KeyBlockMadeWithThePrivateExponentGivesTheKeyBack) {
  std::vector<std::uint8_t> key(56);
  // The factor is odd, so the 56 bytes all differ modulo 256 (11, 48, 85 and so on). A swapped or
  // shifted byte in the recovered key therefore shows.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = std::uint8_t(i * 37 + 11);
  auto block = kestrum::gamegen::makeMixKeyBlock(key);
  ASSERT_EQ(block.size(), 80u);
  EXPECT_EQ(recoverMixBlowfishKey(block), key);
}

TEST(BigUint, PowModSmallValues) {
  // Builds the number from four little-endian bytes. Small values have zero bytes on top, so the
  // comparisons also need numbers to be equal whatever their leading zeros.
  auto n = [](std::uint32_t v) {
    return BigUint::fromLittleEndian(
        std::vector<std::uint8_t>{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
  };
  EXPECT_EQ(BigUint::powMod(n(4), n(13), n(497)), n(445));
  EXPECT_EQ(BigUint::powMod(n(2), n(0), n(7)), n(1));
  // The base is larger than the modulus: 0xFFFFFFFF leaves 4 modulo 0xFFFFFFFB, and 4 squared is
  // 16.
  EXPECT_EQ(BigUint::powMod(n(0xFFFFFFFF), n(2), n(0xFFFFFFFB)), n(16));
  EXPECT_EQ(BigUint::powMod(n(3), n(5), n(100)), n(43));  // an even modulus takes the plain path
}

TEST(MixFile, ReadsEveryLayoutTheWriterMakes) {
  struct Case {
    MixWriterLayout layout;
    bool checksum;
    kestrum::data::MixLayout expected;
    std::uint32_t flags;
  };
  // The old layout has no flags word, so its flags read as 0. The checksum adds its flag but must
  // not change the layout or the entries.
  const Case cases[] = {
      {MixWriterLayout::Old, false, kestrum::data::MixLayout::Old, 0},
      {MixWriterLayout::Plain, false, kestrum::data::MixLayout::Plain, 0},
      {MixWriterLayout::Plain, true, kestrum::data::MixLayout::Plain, MixHeaderFlags::Checksum},
      {MixWriterLayout::Encrypted, false, kestrum::data::MixLayout::Encrypted, MixHeaderFlags::Encrypted},
      {MixWriterLayout::Encrypted, true, kestrum::data::MixLayout::Encrypted,
       MixHeaderFlags::Encrypted | MixHeaderFlags::Checksum},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(mixLayoutName(c.expected)) + (c.checksum ? " with digest" : ""));
    MixFile mix = mixOver(sampleArchive(c.layout, c.checksum));
    EXPECT_EQ(mix.layout(), c.expected);
    EXPECT_EQ(mix.flags(), c.flags);
    EXPECT_EQ(mix.entries().size(), 3u);
    // The index stores hashes of names, so a lookup must fold case before hashing to find the
    // file.
    EXPECT_TRUE(mix.containsFile("RULES.INI"));
    EXPECT_EQ(mix.openFile("Rules.ini").readAsString(), "[General]");
    EXPECT_EQ(mix.openFile("art.ini").readAsString(), "[Movies]\r\n");
    EXPECT_EQ(mix.openFile("unittem.pal").getSize(), 768u);
    EXPECT_FALSE(mix.containsFile("missing.ini"));
  }
}

TEST(MixFile, LayoutIsDetectedByTheFirstWord) {
  // First word 0x00010000: the newer plain layout, count at offset 4.
  std::vector<std::uint8_t> newer;
  put32(newer, 0x00010000);
  newer.insert(newer.end(), {1, 0});  // count
  put32(newer, 3);                    // body size
  put32(newer, hashFilename("a.txt"));
  // An index entry is hash, offset and size. The offset counts from the start of the body, not of
  // the file.
  put32(newer, 0);
  put32(newer, 3);
  newer.insert(newer.end(), {'a', 'b', 'c'});
  MixFile plain = mixOver(newer);
  EXPECT_EQ(plain.layout(), kestrum::data::MixLayout::Plain);
  // 4 bytes of flags, 2 of count, 4 of body size and one entry of 12 make 22.
  EXPECT_EQ(plain.dataStart(), 22u);
  EXPECT_EQ(plain.openFile("a.txt").readAsString(), "abc");

  // First word 0x00000005: the older layout, count 5 at offset 0 (the body
  // size's low half makes up the rest of the word).
  std::vector<std::uint8_t> older = {5, 0};
  put32(older, 0);
  for (std::uint32_t i = 0; i < 5; ++i) {
    put32(older, 0x1000 + i);
    put32(older, i);
    put32(older, 1);
  }
  older.insert(older.end(), {'v', 'w', 'x', 'y', 'z'});
  MixFile old = mixOver(older);
  EXPECT_EQ(old.layout(), kestrum::data::MixLayout::Old);
  EXPECT_EQ(old.declaredCount(), 5u);
  // No flags word here: 2 bytes of count, 4 of body size and five entries of 12 make 66.
  EXPECT_EQ(old.dataStart(), 66u);
  // Hash 0x1003 belongs to the entry with offset 3 and size 1, the 'y' in "vwxyz". The lookup goes
  // by the hash; the name passed along is not in the index.
  EXPECT_EQ(old.openFileByHash(0x1003, "y.bin").readAsString(), "y");
}

TEST(MixFile, EncipheredHeaderWithThreeEntriesHasItsBodyAt132) {
  // n = 6 + 3 * 12 = 42 bytes, deciphered as 48 from offset 84.
  MixFile mix = mixOver(sampleArchive(MixWriterLayout::Encrypted));
  // The 4 bytes of flags and the 80-byte key block put the header at 84. Blowfish works on blocks
  // of 8 bytes, so 42 is rounded up to 48, and 84 + 48 = 132.
  EXPECT_EQ(mix.dataStart(), 132u);
  auto rules = mix.openFile("rules.ini");
  EXPECT_EQ(rules.stream.byteOffset(), 132u + 0u);
}

TEST(MixFile, EntriesAreWindowsIntoTheArchiveBytes) {
  auto file = VirtualFile::fromBytes(sampleArchive(MixWriterLayout::Plain), "test.mix");
  // The bounds are taken from the file handed to the archive. An entry whose bytes lie between
  // them was not copied on opening, which keeps large archives cheap to read.
  const std::uint8_t* begin = file.getBytes().data();
  const std::uint8_t* end = begin + file.getSize();
  MixFile mix(file);
  auto pal = mix.openFile("unittem.pal");
  EXPECT_GE(pal.getBytes().data(), begin);
  EXPECT_LE(pal.getBytes().data() + pal.getSize(), end);
  EXPECT_EQ(pal.filename, "unittem.pal");
}

TEST(MixFile, TruncatedIndexKeepsTheCompleteEntries) {
  auto bytes = sampleArchive(MixWriterLayout::Plain);
  bytes.resize(10 + 12 + 5);  // flags, count, size, one whole entry, part of the second
  // Created before the archive, because the index is parsed, and the warning logged, during
  // construction.
  LogCapture log;
  MixFile mix = mixOver(bytes);
  EXPECT_EQ(mix.entries().size(), 1u);
  EXPECT_TRUE(log.contains("[MixFile] Truncated index at entry 2; stopping parse."));
}

TEST(MixFile, EntryPastTheEndFailsWhenOpenedNotWhenIndexed) {
  auto bytes = sampleArchive(MixWriterLayout::Plain);
  // The palette keeps 668 of its 768 bytes. The index is untouched, so three entries are still
  // listed.
  bytes.resize(bytes.size() - 100);  // cuts into the last entry's bytes
  MixFile mix = mixOver(bytes);
  EXPECT_EQ(mix.entries().size(), 3u);
  EXPECT_NO_THROW(mix.openFile("rules.ini"));
  EXPECT_THROW(mix.openFile("unittem.pal"), InvalidArchiveError);
}

TEST(MixFile, LaterEntryWinsForADuplicateHash) {
  MixWriterOptions options;
  // Both entries have the same hash, so their order in the index decides which one is found; the
  // writer has to leave them as given.
  options.keepIndexOrder = true;
  MixFile mix = mixOver(
      writeMix({{"x.txt", std::nullopt, bytesOf("first")}, {"x.txt", std::nullopt, bytesOf("second")}}, options));
  // The earlier entry stays in the list; it just cannot be reached by name.
  EXPECT_EQ(mix.entries().size(), 2u);
  EXPECT_EQ(mix.openFile("x.txt").readAsString(), "second");
}

TEST(MixFile, MissingNamesAndHashesFailWithTheirMessages) {
  MixFile mix = mixOver(sampleArchive(MixWriterLayout::Plain));
  try {
    mix.openFile("nothere.shp");
    FAIL();
  } catch (const FileNotFoundError& e) {
    EXPECT_STREQ(e.what(), "File \"nothere.shp\" not found");
  }
  try {
    mix.openFileByHash(0x0B8D57C4, "radary.pal");
    FAIL();
  } catch (const FileNotFoundError& e) {
    // The hash is printed in lower case without its leading zero, and the name passed along does
    // not appear.
    EXPECT_STREQ(e.what(), "Hash 0xb8d57c4 not found");
  }
}

TEST(MixFile, HeadersThatCannotBeReadAreRefused) {
  const std::vector<std::vector<std::uint8_t>> broken = {
      {},
      {1, 0},
      {0, 0, 0, 0, 1},                                  // plain flags, count cut off
      {0, 0, 2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},  // enciphered, key block cut off
  };
  // Refused by the constructor, so there is no half-read archive to open files from.
  for (const auto& bytes : broken) EXPECT_THROW(mixOver(bytes), InvalidArchiveError);
}
