/*
 * Tests two containers of named files: an archive held in memory, whose names ignore case, and an
 * audio bank that joins an index and a bag of samples into WAV files. The bank tests write both
 * parts with the generator, parse the index, combine it with the bag and open sounds by name.
 * Damage to the index header fails while it is parsed, whereas a sound with bad sizes fails when
 * it is opened. Several tests compare whole messages, so a change of wording in the reader has to
 * be made here too.
 */
#include <gtest/gtest.h>

#include "base/file_errors.h"
#include "base/log.h"
#include "data/audio_data/idx_bag_file.h"
#include "data/mix/mem_archive.h"
#include "gamegen/writers/idx_bag_writer.h"

using namespace kestrum;
using namespace kestrum::data;
using kestrum::gamegen::BagSound;
using kestrum::gamegen::writeIdxBag;

namespace {

// Reads a little-endian word without a bounds check, so callers test the size first. Each byte is
// widened before the shift, because a high byte shifted by 24 would overflow a signed int.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
         (std::uint32_t(b[at + 3]) << 24);
}

std::string tag(std::span<const std::uint8_t> b, std::size_t at) {
  return std::string(b.begin() + at, b.begin() + at + 4);
}

// The index and the bag belong together: the index's offsets and lengths point into the bag
// written by the same call.
AudioBagFile bankOf(const std::vector<BagSound>& sounds) {
  auto pair = writeIdxBag(sounds);
  return AudioBagFile::fromVirtualFile(VirtualFile::fromBytes(pair.bag, "audio.bag"), parseIdxFile(pair.idx));
}

}  // namespace

TEST(MemArchive, NamesDifferingOnlyInCaseCollide) {
  MemArchive archive;
  archive.addFile(VirtualFile::fromBytes(ByteBuffer{'a'}, "Rules.ini"));
  try {
    archive.addFile(VirtualFile::fromBytes(ByteBuffer{'b'}, "rules.INI"));
    FAIL() << "collision accepted";
  } catch (const std::runtime_error& e) {
    // The message gives the stored spelling first and the refused one second.
    EXPECT_STREQ(e.what(), "Case-insensitive filename collision in archive: Rules.ini and rules.INI");
  }
  // The same spelling replaces; lookups ignore case and normalise.
  archive.addFile(VirtualFile::fromBytes(ByteBuffer{'c'}, "Rules.ini"));
  // The second argument is the name to store under, in place of the file's own "x". Its backslash
  // becomes a slash, as the listing below shows.
  archive.addFile(VirtualFile::fromBytes(ByteBuffer{'d'}, "x"), "INI\\Art.ini");
  EXPECT_EQ(archive.openFile("RULES.ini").readAsString(), "c");
  EXPECT_EQ(archive.openFile("ini/art.INI").readAsString(), "d");
  // Names are listed in the spelling they were added with, and the replaced Rules.ini appears
  // once.
  EXPECT_EQ(archive.listFiles(), (std::vector<std::string>{"INI/Art.ini", "Rules.ini"}));
  EXPECT_THROW(archive.openFile("missing.ini"), FileNotFoundError);
  // Letters beyond A-Z fold too ("\xC3\x84" is Ä, "\xC3\xA4" is ä).
  archive.addFile(VirtualFile::fromBytes(ByteBuffer{'e'}, "\xC3\x84rt.ini"));
  EXPECT_EQ(archive.openFile("\xC3\xA4RT.INI").readAsString(), "e");
  EXPECT_THROW(archive.addFile(VirtualFile::fromBytes(ByteBuffer{'f'}, "\xC3\xA4rt.ini")), std::runtime_error);
}

TEST(AudioBagFile, SynthesisesWavHeadersAsTheIndexDescribes) {
  struct Case {
    std::uint32_t flags, sampleRate, length, chunk;
    std::size_t wavSize;
    std::uint32_t riffSize, dataSize, factSamples;
  };
  // The RIFF size is the file size less 8: 1044 - 8 = 1036. For ADPCM, 1000 bytes fill two blocks
  // of 512, and 300 bytes are raised to two as well, so both give 1024. A 512-byte block has a
  // 4-byte head with one sample and 508 bytes of two samples each, which is 1017; two blocks make
  // 2034.
  const Case cases[] = {
      // 16-bit PCM: a 44-byte header.
      {2, 22050, 1000, 512, 1044, 1036, 1000, 0},
      // IMA ADPCM: blocks of the chunk size, at least two, zero-padded.
      {8, 22050, 1000, 512, 60 + 1024, 52 + 1024, 1024, 2034},
      {8, 22050, 300, 512, 60 + 1024, 52 + 1024, 1024, 2034},
      {9, 44100, 2000, 1024, 60 + 2048, 52 + 2048, 2048, 2034},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + "/" + std::to_string(c.length));
    auto bank =
        bankOf({BagSound{"SOUND01", c.sampleRate, c.flags, c.chunk, std::vector<std::uint8_t>(c.length, 0x5A)}});
    // The bank adds the extension to the index's name and ignores case.
    auto wav = bank.openFile("sound01.WAV");
    auto b = wav.getBytes();
    ASSERT_EQ(b.size(), c.wavSize);
    EXPECT_EQ(tag(b, 0), "RIFF");
    EXPECT_EQ(le32(b, 4), c.riffSize);
    EXPECT_EQ(tag(b, 8), "WAVE");
    // The data chunk's 8-byte head ends the header, so its tag stands at 60 - 8 = 52 or 44 - 8 =
    // 36.
    const std::size_t dataTag = (c.flags & 8) ? 52 : 36;
    EXPECT_EQ(tag(b, dataTag), "data");
    EXPECT_EQ(le32(b, dataTag + 4), c.dataSize);
    EXPECT_EQ(b[dataTag + 8], 0x5A);
    if (c.flags & 8) {
      EXPECT_EQ(tag(b, 40), "fact");
      EXPECT_EQ(le32(b, 48), c.factSamples);
      // Flag bit 1 and a doubled sample rate each double the byte rate: the last case gives 11100
      // * 2 * 2 = 44400.
      EXPECT_EQ(le32(b, 28), 11100u * ((c.flags & 1) ? 2 : 1) * (c.sampleRate / 22050));  // byte rate
      // The samples are all 0x5A, so a zero at the end can only be padding.
      EXPECT_EQ(b.back(), c.length < c.dataSize ? 0 : 0x5A);
    }
  }
}

TEST(AudioBagFile, UnknownFlagsKeepTheBareSamples) {
  // Has to exist before the bank is built, since the warning is logged then and not when the sound
  // is opened.
  LogCapture log;
  auto bank = bankOf({BagSound{"odd", 22050, 4, 512, std::vector<std::uint8_t>(10, 1)},
                      BagSound{"fine", 22050, 2, 512, std::vector<std::uint8_t>(4, 2)}});
  EXPECT_TRUE(log.contains("AudioBagFile: Unknown flags 4 for WAV header generation for entry referencing offset 0."));
  EXPECT_EQ(bank.openFile("odd.wav").getSize(), 10u);
  EXPECT_EQ(bank.getFileList(), (std::vector<std::string>{"fine.wav", "odd.wav"}));
  try {
    bank.openFile("none.wav");
    FAIL();
  } catch (const FileNotFoundError& e) {
    EXPECT_STREQ(e.what(), "File \"none.wav\" not found in AudioBagFile");
  }
}

TEST(AudioBagFile, IndexErrorsAndSoundsPastTheBag) {
  auto pair = writeIdxBag({BagSound{"a", 22050, 2, 512, std::vector<std::uint8_t>(100, 0)}});
  auto badMagic = pair.idx;
  badMagic[0] = 'X';
  auto badVersion = pair.idx;
  // Byte 4 is the low byte of the version that follows the four magic letters, so 2 becomes 3.
  badVersion[4] = 3;
  try {
    parseIdxFile(badMagic);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Unable to load Idx file, did not find magic id \"GABA\", found \"XABA\" instead");
  }
  try {
    parseIdxFile(badVersion);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Unable to load Idx file, did not find magic number 2, found 3 instead");
  }
  // A damaged ADPCM block size must not turn into gigabytes of padding.
  auto hugeBlock = bankOf({BagSound{"b", 22050, 8, 0x7FFFFFFF, std::vector<std::uint8_t>(100, 0)},
                           BagSound{"c", 22050, 8, 0, std::vector<std::uint8_t>(100, 0)}});
  // Building the bank succeeded, so a bad block size, huge or zero, costs the one sound and not
  // the whole bank.
  EXPECT_THROW(hugeBlock.openFile("b.wav"), InvalidArchiveError);
  EXPECT_THROW(hugeBlock.openFile("c.wav"), InvalidArchiveError);

  auto shortBag = pair.bag;
  // The index still promises 100 bytes while the bag has 50: the sound stays listed, but opening
  // it fails.
  shortBag.resize(50);
  auto bank = AudioBagFile::fromVirtualFile(VirtualFile::fromBytes(shortBag, "audio.bag"), parseIdxFile(pair.idx));
  EXPECT_TRUE(bank.containsFile("a.wav"));
  EXPECT_THROW(bank.openFile("a.wav"), InvalidArchiveError);
}
