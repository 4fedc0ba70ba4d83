/*
 * Exercises the byte layer from raw buffers up to hashed filenames. The stream tests write or
 * supply bytes, move one shared cursor with seek, and read back in the order of writing; many also
 * compare literal bytes, so matching mistakes in a reader and its writer would still show. The
 * file-window tests build on the same buffers and check that no copy is made. The hash tests
 * compare against plain CRC-32 results, which the CRC test in turn ties to a known check value.
 * Log text is checked through LogCapture objects that must be constructed before the call that
 * logs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "base/hash/crc32.h"
#include "base/log.h"
#include "base/text/upper_case.h"
#include "data/streams/binary_string.h"
#include "data/streams/data_stream.h"
#include "data/streams/hash_filename.h"
#include "data/streams/virtual_file.h"
#include "engine/json_text.h"

using namespace kestrum;
using namespace kestrum::data;

namespace {

// Copies by the view's length rather than up to a zero, so callers with embedded zeros must pass a
// std::string built with an explicit size.
std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace

TEST(DataStream, SeekClampsAndRejectsNonFinite) {
  DataStream s(ByteBuffer(10));
  struct Case {
    double target;
    std::size_t expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Fractions truncate (3.9 gives 3) and finite targets clamp to 0..10. Infinity is not treated as
  // a very large number: 25 lands on 10, but inf lands on 0 like NaN.
  for (const Case& c :
       std::vector<Case>{{-5, 0}, {3, 3}, {3.9, 3}, {10, 10}, {25, 10}, {nan, 0}, {inf, 0}, {-inf, 0}}) {
    // Starts each case from 4, a position no case expects, so a seek that ignored its argument
    // could not pass.
    s.seek(4);
    s.seek(c.target);
    EXPECT_EQ(s.position(), c.expected) << c.target;
  }
  // Position 10 equals the length, which is a legal place for the cursor and counts as the end.
  s.seek(10);
  EXPECT_TRUE(s.isEof());
}

TEST(DataStream, ScalarsRoundTripInBothOrders) {
  DataStream s;
  s.writeInt8(-2);
  s.writeUint8(200);
  s.writeInt16(-12345, Endianness::Big);
  // No byte order is given here; the check of byte 4 below shows that the default is
  // little-endian.
  s.writeUint16(0xBEEF);
  s.writeInt32(-123456789);
  s.writeUint32(0xDEADBEEF, Endianness::Big);
  s.writeFloat32(1.5f);
  s.writeFloat64(-0.1, Endianness::Big);
  EXPECT_EQ(s.byteLength(), 1u + 1 + 2 + 2 + 4 + 4 + 4 + 8);
  // Offsets follow from the sizes written: 0 and 1 for the single bytes, 2 for the int16, 4 for
  // the uint16, 6 for the int32, 10 for the uint32, 14 for the float and 18 for the double, ending
  // at 26.
  const auto bytes = s.bytes();
  EXPECT_EQ(bytes[2], 0xCF);  // -12345 = 0xCFC7, big-endian
  EXPECT_EQ(bytes[4], 0xEF);  // 0xBEEF little-endian
  EXPECT_EQ(bytes[10], 0xDE);
  s.seek(0);
  EXPECT_EQ(s.readInt8(), -2);
  EXPECT_EQ(s.readUint8(), 200);
  EXPECT_EQ(s.readInt16(Endianness::Big), -12345);
  EXPECT_EQ(s.readUint16(), 0xBEEF);
  EXPECT_EQ(s.readInt32(), -123456789);
  EXPECT_EQ(s.readUint32(Endianness::Big), 0xDEADBEEFu);
  EXPECT_EQ(s.readFloat32(), 1.5f);
  // Exact comparison is right even for -0.1, because the same 64 bits come back without any
  // arithmetic.
  EXPECT_EQ(s.readFloat64(Endianness::Big), -0.1);
  EXPECT_TRUE(s.isEof());

  // bigEndian() changes the order used when a read names none; little-endian would give 0x3412
  // here.
  DataStream be(ByteBuffer{0x12, 0x34});
  EXPECT_EQ(be.bigEndian().readUint16(), 0x1234);
}

TEST(DataStream, ReadPastEndThrowsAndKeepsTheCursor) {
  DataStream s(ByteBuffer{1, 2, 3});
  s.seek(2);
  // Two bytes are wanted at position 2 of 3, and only one is left.
  EXPECT_THROW(s.readUint16(), DataStreamReadError);
  EXPECT_EQ(s.position(), 2u);
  EXPECT_THROW(s.readUint8Array(2), DataStreamReadError);
  EXPECT_THROW(s.readString(5), DataStreamReadError);
  // Getting 3 here also proves that the failed array and string reads above left the cursor at 2.
  EXPECT_EQ(s.readUint8(), 3);
  EXPECT_THROW(s.readUint8(), DataStreamReadError);
}

TEST(DataStream, GrowthByDoublingAndTheOverflowMessage) {
  DataStream s;
  s.writeUint8(1);
  // The size of the shared buffer is the capacity, while byteLength() is the number of bytes in
  // use.
  EXPECT_EQ(s.sharedBuffer()->size(), 1u);
  s.writeUint32(2);
  // Five bytes are needed and the capacity doubles until they fit: 1, 2, 4, 8. The next write
  // needs nine, so it goes to 16.
  EXPECT_EQ(s.sharedBuffer()->size(), 8u);
  EXPECT_EQ(s.byteLength(), 5u);
  s.writeUint8Array(std::vector<std::uint8_t>(4, 9));
  EXPECT_EQ(s.sharedBuffer()->size(), 16u);
  EXPECT_EQ(s.byteLength(), 9u);

  // Room in the capacity: the logical length grows in place.
  DataStream sized(32);
  // Comparing the buffer's address before and after the write shows that no new buffer was
  // allocated. The constructor's 32 is room only, so the length after one uint32 is 4.
  const auto* before = sized.sharedBuffer().get();
  sized.writeUint32(7);
  EXPECT_EQ(sized.sharedBuffer().get(), before);
  EXPECT_EQ(sized.byteLength(), 4u);

  // Trimming: buffer() gives an exact buffer at offset 0.
  EXPECT_EQ(s.buffer()->size(), 9u);
  EXPECT_EQ(s.byteOffset(), 0u);

  // The buffer was just trimmed to 9 bytes, so with growth off position 8 is the last writable one
  // and the second write below has to fail.
  s.setDynamicSize(false);
  s.seek(8);
  s.writeUint8(5);  // overwriting inside the length is fine
  try {
    s.writeUint8(6);
    FAIL() << "expected an overflow";
  } catch (const DataStreamOverflowError& e) {
    EXPECT_STREQ(e.what(), "DataStream buffer overflow: dynamicSize is false and operation exceeds buffer limit.");
  }
}

TEST(DataStream, ViewsShareBytesAndNeverGrowIntoTheirNeighbours) {
  // The header takes bytes 0 to 5, "first" 6 to 10 and "SECOND" 11 to 16, 17 bytes in all. The
  // offsets below depend on this layout.
  auto archive = std::make_shared<ByteBuffer>(bytesOf("HEADERfirstSECOND"));
  DataStream first(archive, 6, 5);
  EXPECT_EQ(first.readString(), "first");
  first.seek(0);
  first.writeUint8('F');
  EXPECT_EQ((*archive)[6], 'F');  // shared, not copied

  // Writing at the view's end would land on the "SE" of "SECOND" if the stream grew inside the
  // archive. After the move, changes to this stream no longer reach the archive.
  first.seek(5);
  first.writeString("!!");  // past the view: moves to bytes of its own
  EXPECT_EQ(std::string(archive->begin(), archive->end()), "HEADERFirstSECOND");
  first.seek(0);
  EXPECT_EQ(first.readString(), "First!!");

  DataStream whole(archive, 0);
  DataStream second = whole.view(11);
  EXPECT_EQ(second.byteOffset(), 11u);
  EXPECT_EQ(second.readString(), "SECOND");
  // 10 + 8 is 18, one past the 17 bytes; the offset 18 below is out of range by itself.
  EXPECT_THROW(whole.view(10, 8), std::out_of_range);
  EXPECT_THROW(DataStream(archive, 18), std::out_of_range);
}

TEST(DataStream, MapViewsShareAndConvertInPlace) {
  DataStream s(ByteBuffer{0x00, 0x01, 0x00, 0x02, 0xAA});
  // Mapping hands out a window on the stream's own bytes, so the big-endian pairs are swapped
  // where they lie: 00 01 becomes 01 00 on a little-endian host. Reading those bytes as big-endian
  // again would give 0x0100.
  auto view = s.mapUint16Array(2, Endianness::Big);
  EXPECT_EQ(view.size(), 2u);
  EXPECT_EQ(view[0], 1);
  EXPECT_EQ(view[1], 2);
  EXPECT_EQ(s.position(), 4u);
  EXPECT_EQ(s.bytes()[0], 0x01);  // converted to host order in place
  // Setting an element writes through to the stream in host order, low byte 0x04 first.
  view.set(0, 0x0304);
  EXPECT_EQ(s.bytes()[0], 0x04);
  // Without a count the view covers what is left after the cursor, here the single byte at 4.
  auto tail = s.mapUint8Array();
  EXPECT_EQ(tail.size(), 1u);
  EXPECT_EQ(tail[0], 0xAA);

  // Unaligned views work; copies do not touch the stream's bytes.
  DataStream t(ByteBuffer{0xFF, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40});
  // Offset 1 is not a multiple of 4, so the floats are unaligned. 00 00 80 3F is 1.0f and 00 00 00
  // 40 is 2.0f in little-endian order.
  t.seek(1);
  auto floats = t.readFloat32Array(2);
  EXPECT_EQ(floats, (std::vector<float>{1.0f, 2.0f}));
  t.seek(1);
  EXPECT_EQ(t.mapFloat32Array(2, Endianness::Little)[1], 2.0f);
  t.seek(1);
  EXPECT_EQ(t.readUint32Array(std::nullopt, Endianness::Big), (std::vector<std::uint32_t>{0x0000803F, 0x00000040}));
  // A swap in place would have turned bytes 1 to 4 into 3F 80 00 00 and left 0x00 at index 3.
  EXPECT_EQ(t.bytes()[3], 0x80);
}

TEST(DataStream, Strings) {
  {
    // The explicit 16 keeps the zero and the filler in the string. A fixed-size read stops the
    // text at the zero but still consumes the whole field.
    DataStream s(bytesOf(std::string("ABC\0xxxxxxxxxxxx", 16) + "tail"));
    EXPECT_EQ(s.readCString(16), "ABC");
    EXPECT_EQ(s.position(), 16u);
    EXPECT_EQ(s.readCString(), "tail");  // data ends before a zero
    EXPECT_EQ(s.position(), 20u);
  }
  {
    DataStream s(bytesOf(std::string("AB\0CD", 5)));
    EXPECT_EQ(s.readCString(), "AB");
    EXPECT_EQ(s.position(), 3u);  // the zero is consumed
  }
  struct Case {
    std::string text;
    std::optional<std::size_t> length;
    std::string bytes;
  };
  // The length cuts longer text and pads shorter text with zeros. "ASCII" stores the low byte of
  // each character, so U+00E9 becomes E9 and U+8A9E becomes 9E.
  for (const Case& c : std::vector<Case>{{"ABCDEFGH", 4, "ABCD"},
                                         {"AB", 4, std::string("AB\0\0", 4)},
                                         {"AB", std::nullopt, "AB"},
                                         {"\xC3\xA9\xE8\xAA\x9E", std::nullopt, "\xE9\x9E"}}) {
    DataStream s;
    s.writeString(c.text, "ASCII", c.length);
    EXPECT_EQ(std::string(s.bytes().begin(), s.bytes().end()), c.bytes) << c.text;
  }
  {
    // Latin-1 reads map every byte to the character of the same code.
    DataStream s(ByteBuffer{'A', 0xE9, 0xFF});
    EXPECT_EQ(s.readString(), "A\xC3\xA9\xC3\xBF");
    s.seek(0);
    // Neither E9 followed by FF nor FF itself is valid UTF-8, and each yields one replacement
    // character, U+FFFD.
    EXPECT_EQ(s.readString(std::nullopt, "utf-8"), "A\xEF\xBF\xBD\xEF\xBF\xBD");
  }
  {
    DataStream s;
    s.writeString("gr\xC3\xBC\xC3\x9F", "utf-8");
    EXPECT_EQ(s.byteLength(), 6u);
    s.writeCString("end");
    // The 4 counts 16-bit units, so this writes 8 bytes, and the two padding zeros come back as
    // part of the string when read.
    s.writeUCS2String("Hi", Endianness::Little, 4);
    s.writeUtf8WithLen("\xE2\x82\xAC!");
    s.seek(0);
    EXPECT_EQ(s.readString(6, "UTF-8"), "gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(s.readCString(), "end");
    EXPECT_EQ(s.readUCS2String(4), std::string("Hi\0\0", 4));
    EXPECT_EQ(s.readUtf8WithLen(), "\xE2\x82\xAC!");
    EXPECT_TRUE(s.isEof());
  }
  {
    // A length field that runs past the data fails without moving the cursor.
    DataStream s(ByteBuffer{5, 0, 'a'});
    EXPECT_THROW(s.readUtf8WithLen(), DataStreamReadError);
    // The cursor returns to the start of the length field, not just behind it, so the caller can
    // retry the whole read.
    EXPECT_EQ(s.position(), 0u);
    DataStream w;
    // 70000 does not fit a 16-bit length, whose largest value is 65535.
    EXPECT_THROW(w.writeUtf8WithLen(std::string(70000, 'x')), std::length_error);
    // The encoding name is checked even when there are no bytes to decode.
    EXPECT_THROW(w.readString(0, "koi8-r"), std::invalid_argument);
    // Writing knows one encoder besides "ASCII": every other encoding writes UTF-8.
    w.writeString("\xC3\xA9", "utf-16");
    // Comparing the full contents also shows that the rejected 70000-byte write left nothing
    // behind in this stream.
    EXPECT_EQ(std::string(w.bytes().begin(), w.bytes().end()), "\xC3\xA9");
  }
}

TEST(VirtualFile, WindowsShareTheArchiveBytes) {
  DataStream archive(bytesOf("..rules.ini body.."));
  VirtualFile entry = VirtualFile::factory(archive, "Rules.INI", 2, 14);
  EXPECT_EQ(entry.filename, "Rules.INI");
  EXPECT_EQ(entry.getSize(), 14u);
  // Equal addresses prove that the entry is a window at offset 2 and not a copy.
  EXPECT_EQ(entry.getBytes().data(), archive.bytes().data() + 2);
  // Moves the cursor away first, to show that readAsString() returns the whole file wherever the
  // cursor stands.
  entry.stream.seek(5);
  EXPECT_EQ(entry.readAsString(), "rules.ini body");
  // With no size the window runs to the end of the buffer: bytes 16 and 17 of 18.
  VirtualFile rest = VirtualFile::factory(archive.sharedBuffer(), "rest", 16);
  EXPECT_EQ(rest.readAsString(), "..");
  EXPECT_THROW(VirtualFile::factory(archive, "bad", 10, 20), std::out_of_range);
}

TEST(VirtualFile, FromRealFileReadsAndNamesFailures) {
  const auto dir = std::filesystem::temp_directory_path() / "kestrum_vf_test";
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "a.bin", std::ios::binary) << "abc"; }
  // The unnamed ofstream above is destroyed at the end of its statement, which flushes and closes
  // the file before it is read here.
  const VirtualFile f = VirtualFile::fromRealFile(dir / "a.bin");
  EXPECT_EQ(f.filename, "a.bin");
  EXPECT_EQ(f.getSize(), 3u);
  EXPECT_EQ(VirtualFile::fromRealFile(dir / "a.bin", "Other.Bin").filename, "Other.Bin");
  try {
    VirtualFile::fromRealFile(dir / "missing.bin");
    FAIL();
  } catch (const IOError& e) {
    // The message carries the bare filename, without the directory.
    EXPECT_STREQ(e.what(), "File \"missing.bin\" could not be read (NotFoundError)");
  }
  std::filesystem::remove_all(dir);
}

TEST(HashFilename, Table) {
  // Each padded text is hashed with the plain CRC, so the table checks both the
  // padding rule and the upper-casing.
  struct Case {
    std::string name;
    // Padding applies when the upper-cased length is not a multiple of 4: one byte holding the
    // remainder, then copies of the first character of the unfinished group. "ABCDE" has remainder
    // 1 and its last group starts with E, so it becomes ABCDE, 01, E, E.
    std::string hashedText;
  };
  // Some literals are split after a \x escape because a following A or E would be taken as another
  // hex digit. The "I" in the nine-letter case is no hex digit and needs no split.
  const std::vector<Case> cases = {
      {"a", std::string("A\x01"
                        "AA",
                        4)},
      {"ab", std::string("AB\x02"
                         "A",
                         4)},
      {"abc", std::string("ABC\x03", 4)},
      {"abcd", "ABCD"},
      {"abcde", std::string("ABCDE\x01"
                            "EE",
                            8)},
      {"abcdef", std::string("ABCDEF\x02"
                             "E",
                             8)},
      {"abcdefg", std::string("ABCDEFG\x03", 8)},
      {"abcdefgh", "ABCDEFGH"},
      {"abcdefghi", std::string("ABCDEFGHI\x01II", 12)},
      {"stra\xC3\x9F"
       "e",
       std::string("STRASSE\x03", 8)},          // "ß" becomes "SS"
      {"caf\xC3\xA9", "CAF\xC9"},               // é -> É, one byte 0xC9
      {"\xEF\xAC\x81le", std::string("FILE")},  // the "ﬁ" ligature
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hashFilename(c.name), Crc32::calculateCrc(c.hashedText)) << c.name;
  }
  EXPECT_EQ(hashFilename("rules.ini"), hashFilename("RULES.INI"));
  EXPECT_EQ(hashFilename("rules.ini"), hashFilename("Rules.Ini"));
  LogCapture capture;
  EXPECT_EQ(hashFilename("rules.ini", true), hashFilename("rules.ini"));
  EXPECT_TRUE(capture.contains("[hashFilename] hash 0x"));
  // A character above 255 keeps its low byte and is reported.
  EXPECT_EQ(hashFilename("\xE8\xAA\x9E"), Crc32::calculateCrc(std::string("\x9E\x01\x9E\x9E", 4)));
  // U+8A9E is reduced to 9E, a one-byte name that pads to 9E 01 9E 9E. The capture opened above is
  // still collecting, so the warning shows up here.
  EXPECT_TRUE(capture.contains("Invalid character in binaryStringToUint8Array at index 0"));
}

// Hashes and upper-casing recorded from JavaScript itself (gen_hash_filename_cases.mjs).
TEST(HashFilename, AgreesWithJavaScript) {
  std::ifstream in(std::string(KESTRUM_TEST_DATA_DIR) + "/golden/hash_filename_cases.txt");
  ASSERT_TRUE(in) << "missing hash_filename_cases.txt";
  LogCapture quiet;  // names above U+00FF log their lost high bytes
  std::string line;
  int names = 0;
  while (std::getline(in, line)) {
    // A line holds a tag character, a separator, eight hex digits from column 2, another
    // separator, and the name from column 11.
    const auto expected = static_cast<std::uint32_t>(std::stoul(line.substr(2, 8), nullptr, 16));
    if (line[0] == 'U') {
      // FNV-1a over the UTF-16 units of every code point's upper case.
      std::uint32_t h = 2166136261u;
      for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogate values are not characters on their own, so they are left out of the hash.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::u16string one;
        if (c >= 0x10000) {
          // Splits a code point into its surrogate pair. U+1F600 less 0x10000 is 0xF600; its upper
          // bits give 0x3D and its low ten 0x200, making D83D DE00.
          one = {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                 static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
        } else {
          one = {static_cast<char16_t>(c)};
        }
        // Hashes whole 16-bit units, not bytes, and relies on unsigned wrap-around. Upper-casing
        // may return several units, such as "SS" for U+00DF, and each one counts, in order.
        for (char16_t unit : toUpperCaseJs(one)) h = (h ^ unit) * 16777619u;
      }
      EXPECT_EQ(h, expected) << "upper-casing differs from JavaScript's";
    } else {
      // Names are stored JSON-escaped, which lets one with a line break still fit on its line.
      const std::string name = kestrum::test::unescapeJson(line.substr(11));
      EXPECT_EQ(hashFilename(name), expected) << name;
      ++names;
    }
  }
  // Guards against a cut-off data file, which would otherwise pass with few or no comparisons.
  EXPECT_GT(names, 500);
}

TEST(Crc32, CheckValueAndIncrementalForm) {
  EXPECT_EQ(Crc32::calculateCrc("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32::calculateCrc(""), 0u);
  EXPECT_EQ(Crc32().append("ab").append("c").get(), Crc32::calculateCrc("abc"));
  // Pieces of every length against the bytewise reference, around the 8-byte steps.
  std::vector<std::uint8_t> data(300);
  // 37 is odd, so the values run through all 256 bytes before repeating.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 11);
  // updateBytewise() works on the raw register, so the initial value and the final XOR are applied
  // by hand.
  const std::uint32_t reference = Crc32::updateBytewise(0xFFFFFFFFu, data) ^ 0xFFFFFFFFu;
  EXPECT_EQ(Crc32::calculateCrc(data), reference);
  // Cuts from 0 to 20 cover an empty first piece, the exact steps at 8 and 16, and the uneven
  // lengths around them.
  for (std::size_t cut = 0; cut <= 20; ++cut) {
    Crc32 crc;
    crc.append(std::span(data).first(cut)).append(std::span(data).subspan(cut));
    EXPECT_EQ(crc.get(), reference) << cut;
  }
  // Another initial value is also the final XOR.
  EXPECT_EQ(Crc32::calculateCrc("abc", 0), Crc32::updateBytewise(0, std::vector<std::uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(Crc32(0x1234).append("x").get(), Crc32::calculateCrc("x", 0x1234));
}

TEST(BinaryString, Base64AndIsBase64) {
  struct Case {
    // UTF-8 text in which each character up to U+00FF stands for one byte, so C3 BF means the
    // single byte FF.
    std::string binary;
    std::string base64;
  };
  for (const Case& c : std::vector<Case>{{"", ""},
                                         {"A", "QQ=="},
                                         {"AB", "QUI="},
                                         {"ABC", "QUJD"},
                                         {"\xC3\xBF\xC3\xBE", "//4="},  // bytes 0xFF 0xFE
                                         {"Man is", "TWFuIGlz"}}) {
    EXPECT_EQ(Base64::encode(c.binary), c.base64) << c.binary;
    EXPECT_EQ(Base64::decode(c.base64), c.binary) << c.base64;
  }
  EXPECT_EQ(Base64::decode("QU JD\n"), "ABC");        // white space is ignored
  EXPECT_EQ(Base64::decode("QUI"), "AB");             // padding is optional
  EXPECT_EQ(Base64::decode("Q*UJD"), "ABC");          // lenient fallback
  // U+20AC is too large to stand for a byte, so its three UTF-8 bytes E2 82 AC are encoded
  // instead.
  EXPECT_EQ(Base64::encode("\xE2\x82\xAC"), "4oKs");  // not a binary string: UTF-8
  EXPECT_EQ(bytesToBase64(std::vector<std::uint8_t>{0, 1, 2, 3}), "AAECAw==");
  EXPECT_EQ(base64ToBytes("AAECAw=="), (std::vector<std::uint8_t>{0, 1, 2, 3}));

  struct Check {
    std::string text;
    bool expected;
  };
  // The check is stricter than decode(): it refuses empty text, white space and wrong padding.
  // "QUJD " fails here although decode() skips spaces.
  for (const Check& c : std::vector<Check>{{"", false},
                                           {"QQ==", true},
                                           {"QQ=", false},
                                           {"QUI=", true},
                                           {"QUJD", true},
                                           {"QUJDQQ==", true},
                                           {"Q===", false},
                                           {"QQ==QUJD", false},
                                           {"QU=D", false},
                                           {"QUJ*", false},
                                           {"QUJD ", false}}) {
    EXPECT_EQ(isBase64(c.text), c.expected) << c.text;
  }
}

TEST(BinaryString, ConversionsAndPadding) {
  EXPECT_EQ(binaryStringToUint8Array("A\xC3\xBF"), (std::vector<std::uint8_t>{'A', 0xFF}));
  EXPECT_EQ(uint8ArrayToBinaryString(std::vector<std::uint8_t>{'A', 0xFF}), "A\xC3\xBF");
  {
    LogCapture capture;
    EXPECT_EQ(binaryStringToUint8Array("x\xE2\x82\xAC"), (std::vector<std::uint8_t>{'x', 0xAC}));
    // Must be an ASSERT, since the next check indexes the first message. Only the second character
    // is reported; 'x' fits in a byte.
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0],
              "Invalid character in binaryStringToUint8Array at index 1: \"\xE2\x82\xAC\" (code 8364)");
  }
  // U+20AC is 0x20 0xAC; "A" is 0x00 0x41.
  const std::string packed = utf16ToBinaryString(
      "\xE2\x82\xAC"
      "A");
  // The high byte comes first. The four characters take five bytes because AC is stored as C2 AC
  // in UTF-8.
  EXPECT_EQ(packed, std::string(" \xC2\xAC\0A", 5));
  EXPECT_EQ(binaryStringToUtf16(packed),
            "\xE2\x82\xAC"
            "A");
  {
    LogCapture capture;
    // The extra "x" makes five characters; the two full pairs still decode and the fifth is
    // dropped with a warning.
    EXPECT_EQ(binaryStringToUtf16(packed + "x"),
              "\xE2\x82\xAC"
              "A");
    EXPECT_TRUE(capture.contains("binaryStringToUtf16: Input binary string length is odd. Last byte will be ignored."));
  }
  // The length of the second argument sets the minimum width. Longer numbers are not cut, and an
  // empty one still prints "0".
  EXPECT_EQ(padWithZeros(7, "00"), "07");
  EXPECT_EQ(padWithZeros(7, "0000"), "0007");
  EXPECT_EQ(padWithZeros(12345, "00"), "12345");
  EXPECT_EQ(padWithZeros(0, ""), "0");
}
