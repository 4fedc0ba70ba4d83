// Imports of ZIP archives: names, overlays, the reader's failures, size checks
// while streaming, and archives that try to escape or fill the disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <map>

#include "host/mod_import.h"
#include "mod_import_fixture.h"

namespace {

using namespace kestrum::host;
using namespace kestrum::test;
using ::testing::IsEmpty;

// Tests write archive bytes to a real file, import it by path and read the outcome back from the
// mod store, so the whole route from ZIP reader to stored file is exercised.
class ModZipImport : public ModStoreTest {
 protected:
  // The same name gives the same path again, which the loops below rely on to replace one case's
  // archive with the next.
  std::string archive(const std::string& name, const std::string& bytes) {
    writeFile(picked(name), bytes);
    return picked(name).string();
  }
  Expected<nlohmann::ordered_json> importArchives(const std::vector<std::string>& paths) {
    return import_mod_source(paths, "archives");
  }
  // path -> size of the result, and each file's bytes as stored.
  std::map<std::string, std::string> storedFiles(const nlohmann::ordered_json& result) {
    // Files are looked up through the result's own list, not by walking the folder: a stored file
    // the list leaves out would go unnoticed here, and two entries with the same path would merge
    // into one.
    std::map<std::string, std::string> files;
    for (const auto& file : result["files"]) {
      const std::string path = file["path"];
      files[path] = readFile(modStore() / std::string(result["token"]) / path);
      // The listed size must match the bytes on disk. The check after it uses symlink_status,
      // which does not follow links, so a stored link fails even when its target is a regular
      // file.
      EXPECT_EQ(files[path].size(), file["size"].get<std::uint64_t>()) << path;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(modStore() / std::string(result["token"]) / path)));
    }
    return files;
  }
};

TEST_F(ModZipImport, NamesAreNormalisedAndFolderEntriesSkipped) {
  const std::string zip = buildZip({
      {.name = "Data/", .folder = true},
      {.name = "Data\\Rules.ini", .data = "[General]", .deflate = true},
      {.name = "./art//Unit.shp", .data = "shp"},
      {.name = "caf\x82.ini", .data = "cp437"},  // no UTF-8 flag: read as code page 437
  });
  auto result = importArchives({archive("My Mod.zip", zip)});
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value()["sourceName"], "My Mod.zip");
  // Byte 0x82 is e-acute in code page 437 and comes out as the UTF-8 pair C3 A9. The backslash
  // turns into a slash, while the leading "./" and the doubled slash disappear.
  const std::map<std::string, std::string> expected = {
      {"Data/Rules.ini", "[General]"}, {"art/Unit.shp", "shp"}, {"caf\xC3\xA9.ini", "cp437"}};
  EXPECT_EQ(storedFiles(result.value()), expected);
  // The list follows neither archive order nor byte order: "Data/Rules.ini" comes earlier in the
  // archive, and 'D' (0x44) sorts before 'a' (0x61), yet the art file is first.
  EXPECT_EQ(result.value()["files"][0]["path"], "art/Unit.shp");
}

TEST_F(ModZipImport, LaterEntriesAndArchivesOverlayEarlierOnes) {
  const std::string base =
      archive("base.zip", buildZip({{.name = "Rules.ini", .data = "old rules"}, {.name = "art.ini", .data = "art"}}));
  const std::string patch = archive("patch.zip", buildZip({{.name = "RULES.INI", .data = "new", .deflate = true}}));
  // Two entries of one archive with the same name: the reader's writer will
  // not make that, so the second name is patched in.
  std::string twice = buildZip({{.name = "sound.ini", .data = "first"}, {.name = "SOUND.INI", .data = "second!"}});
  // Both spellings are nine characters long, so the new name fits exactly where the old one stood.
  renameEntry(twice, "SOUND.INI", "sound.ini");

  auto result = importArchives({base, patch, archive("twice.zip", twice)});
  ASSERT_TRUE(result.ok()) << result.error();
  // With several archives the first one gives the import its name, whichever files survive the
  // overlay.
  EXPECT_EQ(result.value()["sourceName"], "base.zip");
  // Names are matched without regard to case, and the later entry supplies both the bytes and the
  // spelling: "Rules.ini" is gone and "RULES.INI" holds "new". Had both been kept, the map would
  // have four entries instead of three.
  const std::map<std::string, std::string> expected = {
      {"RULES.INI", "new"}, {"art.ini", "art"}, {"sound.ini", "second!"}};
  EXPECT_EQ(storedFiles(result.value()), expected);
}

TEST_F(ModZipImport, ASymbolicLinkEntryBecomesAPlainFile) {
  // In a ZIP a symbolic link's data is its target. That text must end up as ordinary file content;
  // a real link would point out of the store and be followed by later reads.
  const std::string zip = buildZip({{.name = "link.ini", .data = "../../../../etc/passwd", .unixSymlink = true}});
  auto result = importArchives({archive("link.zip", zip)});
  ASSERT_TRUE(result.ok()) << result.error();
  const std::map<std::string, std::string> expected = {{"link.ini", "../../../../etc/passwd"}};
  EXPECT_EQ(storedFiles(result.value()), expected);
}

TEST_F(ModZipImport, Zip64RecordsAreRead) {
  auto result = importArchives({archive("big.zip", buildZip64("maps/big.map", "zip64 body"))});
  ASSERT_TRUE(result.ok()) << result.error();
  const std::map<std::string, std::string> expected = {{"maps/big.map", "zip64 body"}};
  EXPECT_EQ(storedFiles(result.value()), expected);
}

TEST_F(ModZipImport, EachBrokenOrHostileArchiveFailsWithItsMessage) {
  const std::string body(5000, 'r');
  // Each patched archive has a sound entry ahead of the damaged one, so the empty-store check in
  // the loop also covers an import that fails after a good file. The patch runs on the finished
  // bytes, which leaves the real data at 5000 bytes whatever the headers then claim.
  auto patched = [&](const std::string& name, bool deflate, auto patch) {
    std::string zip = buildZip({{.name = "ok.ini", .data = "fine"}, {.name = name, .data = body, .deflate = deflate}});
    patch(zip);
    return zip;
  };
  auto plain = [&](const std::string& name) { return buildZip({{.name = name, .data = "x"}}); };
  std::string nul = plain("a_b.ini");
  // The explicit length of 7 is needed because a string built from the bare literal would stop at
  // the NUL. The placeholder "a_b.ini" has the same seven characters, so no length field has to
  // change.
  renameEntry(nul, "a_b.ini", std::string("a\0b.ini", 7));

  struct Case {
    const char* what;
    std::string zip;
    std::string message;
  };
  // The size cases bracket the 5000-byte body: 6000 runs out of data, 10 is overrun, and both are
  // tried stored and deflated. At 2147483648 the entry still passes the size limit and fails only
  // as truncated; one byte more is refused as too large. In the last case "a/b.ini" has already
  // made "a" a folder, so a file of that name cannot be placed.
  const std::vector<Case> cases = {
      {"parent segment", plain("mods/../../evil.ini"), "Unsafe imported path: mods/../../evil.ini"},
      {"absolute", plain("/etc/evil.ini"), "Unsafe imported path: /etc/evil.ini"},
      {"drive letter", plain("C:\\evil.ini"), "Unsafe imported path: C:\\evil.ini"},
      {"colon", plain("art/a:b.shp"), "Unsafe imported path: art/a:b.shp"},
      {"nul", nul, "Unsafe imported path: " + std::string("a\0b.ini", 7)},
      {"folders only", buildZip({{.name = "a/", .folder = true}, {.name = "a/b/", .folder = true}}),
       "The selected archives contain no usable game files."},
      {"no entries", emptyZip(), "The selected archives contain no usable game files."},
      {"zero bytes", "", "The selected mod archive is not a valid ZIP: Not a zip archive"},
      {"garbage", std::string(300, 'g'), "The selected mod archive is not a valid ZIP: Not a zip archive"},
      {"encrypted", patched("secret.ini", true, [](std::string& z) { setGeneralFlag(z, "secret.ini", 1); }),
       "Could not extract mod archive entry secret.ini: No password provided"},
      {"crc", patched("crc.ini", true, [](std::string& z) { setCrc(z, "crc.ini", 0x12345678); }),
       "Could not extract mod archive entry crc.ini: CRC error"},
      {"declared larger, stored",
       patched("long.ini", false, [](std::string& z) { setDeclaredSize(z, "long.ini", 6000); }),
       "Truncated mod archive entry: long.ini"},
      {"declared larger, deflated",
       patched("long.ini", true, [](std::string& z) { setDeclaredSize(z, "long.ini", 6000); }),
       "Truncated mod archive entry: long.ini"},
      {"declared smaller, stored",
       patched("short.ini", false, [](std::string& z) { setDeclaredSize(z, "short.ini", 10); }),
       "Mod archive entry is longer than declared: short.ini"},
      {"declared smaller, deflated",
       patched("short.ini", true, [](std::string& z) { setDeclaredSize(z, "short.ini", 10); }),
       "Mod archive entry is longer than declared: short.ini"},
      {"declared at the limit",
       patched("max.ini", true, [](std::string& z) { setDeclaredSize(z, "max.ini", 2147483648u); }),
       "Truncated mod archive entry: max.ini"},
      {"declared past the limit",
       patched("huge.ini", true, [](std::string& z) { setDeclaredSize(z, "huge.ini", 2147483649u); }),
       "Mod archive entry is too large: huge.ini"},
      {"file over folder", buildZip({{.name = "a/b.ini", .data = "x"}, {.name = "a", .data = "y"}}),
       "A mod archive file conflicts with a folder: a"},
  };
  for (const auto& c : cases) {
    auto result = importArchives({archive("case.zip", c.zip)});
    // ASSERT ends the test at the first archive that is wrongly accepted, since error() has no
    // meaning on a successful result; the dump shows what was imported.
    ASSERT_FALSE(result.ok()) << c.what << ": " << result.value().dump();
    EXPECT_EQ(result.error(), c.message) << c.what;
    // A failed import must leave nothing behind, not even a staging folder. This also gives the
    // next case an empty store to start from.
    EXPECT_THAT(storeEntries(), IsEmpty()) << c.what;
  }
}

// The central directory is checked against the limits before anything is
// written: in each archive below the first entry is broken, and it is the
// limit, over all archives, that is reported.
TEST_F(ModZipImport, ListingsPastTheLimitsAreRefusedBeforeAnythingIsWritten) {
  std::vector<ZipEntry> gigabytes;
  // Five entries are needed because a single one may declare 2 GiB: four reach exactly 8 GiB, and
  // the fifth brings the total to 10 GiB.
  for (int i = 0; i < 5; ++i) gigabytes.push_back({.name = "g" + std::to_string(i) + ".bin", .data = "x"});
  std::string declaredTwoGiB = buildZip(gigabytes);  // 5 x 2 GiB declared, one byte each stored
  for (const auto& entry : gigabytes) setDeclaredSize(declaredTwoGiB, entry.name, 2147483648u);

  std::vector<ZipEntry> many;
  for (std::size_t i = 0; i < kModFileCountLimit / 2 + 1; ++i) many.push_back({.name = std::to_string(i)});
  many.push_back({.name = "folder/", .folder = true});  // folders do not count
  // Built before the pops below, so this archive keeps the extra file and the folder entry. The
  // second archive is built later, from the shortened list.
  std::string half = buildZip(many);
  setDeclaredSize(half, "0", 10);  // truncated: would fail first if entries were written as listed
  // Drops the folder and then the last numbered file. With a limit of 100,000 that leaves 50,000
  // files here against 50,001 in the first archive. The names repeat those of the first archive,
  // so the count is of listed entries, not of distinct paths.
  many.pop_back();
  many.pop_back();  // together: 100,001 files

  struct Case {
    const char* what;
    std::vector<std::string> archives;
    std::string message;
  };
  const Case cases[] = {
      {"declared sizes above 8 GiB",
       {archive("big.zip", declaredTwoGiB)},
       "The selected archives exceed the safe extraction limit."},
      {"100,001 files over two archives",
       {archive("a.zip", half), archive("b.zip", buildZip(many))},
       "The selected archives contain too many files."},
  };
  for (const auto& c : cases) {
    auto result = importArchives(c.archives);
    ASSERT_FALSE(result.ok()) << c.what;
    EXPECT_EQ(result.error(), c.message) << c.what;
    EXPECT_THAT(storeEntries(), IsEmpty()) << c.what;
  }
}

TEST_F(ModZipImport, ArchivePathsAreChecked) {
  fs::create_directories(picked("folder.zip"));
  struct Case {
    std::vector<std::string> paths;
    std::string message;
  };
  // The good archive comes first in the second case, so a later path that cannot be opened must
  // still leave the store empty.
  const std::string good = archive("good.zip", buildZip({{.name = "a.ini", .data = "a"}}));
  const std::vector<Case> cases = {
      {{picked("folder.zip").string()}, "The selected mod archive is not a file: " + picked("folder.zip").string()},
      {{good, picked("gone.zip").string()},
       "Could not open mod archive " + picked("gone.zip").string() + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    auto result = importArchives(c.paths);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.message);
    EXPECT_THAT(storeEntries(), IsEmpty());
  }
}

// A raw deflate stream of one zero byte followed by `matches` copies of the
// longest back-reference (258 bytes at distance 1), in one fixed-code block:
// 13 bits for every 258 bytes it inflates to.
std::string zeroBomb(std::uint64_t matches) {
  // For zero matches the result is 63 00 00: three header bits, eight for the literal and seven
  // for the end code make 18 bits, padded to three bytes.
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  // Fewer than eight bits are left over after each call, so the 32-bit buffer has ample room for
  // the one or two bits added at a time.
  auto put = [&](std::uint32_t value, int width) {  // LSB first
    bits |= value << count;
    count += width;
    while (count >= 8) {
      out.push_back(static_cast<char>(bits & 0xFF));
      bits >>= 8;
      count -= 8;
    }
  };
  // Sends one bit per call, from the top down, because put() alone would reverse the code. Header
  // fields such as the block type go through put() directly.
  auto code = [&](std::uint32_t value, int width) {  // Huffman codes go MSB first
    for (int k = width - 1; k >= 0; --k) put((value >> k) & 1u, 1);
  };
  put(1, 1), put(1, 2);                                                   // final block, fixed codes
  code(0x30, 8);                                                          // literal 0
  for (std::uint64_t i = 0; i < matches; ++i) code(0xC5, 8), code(0, 5);  // length 258, distance 1
  code(0, 7);                                                             // end of block
  // The last byte is padded with zero bits; without this flush the tail of the end-of-block code
  // could be lost.
  if (count > 0) out.push_back(static_cast<char>(bits & 0xFF));
  return out;
}

// One deflated entry, written by hand so any declared size and CRC can be given.
std::string deflatedZip(const std::string& name, const std::string& compressed, std::uint32_t crc,
                        std::uint32_t declared) {
  // Writes the low byte first, as ZIP requires, and cuts off whatever does not fit the width:
  // 0x04034b50 in four bytes becomes 50 4B 03 04.
  auto le = [](std::string& out, std::uint64_t value, int width) {
    for (int k = 0; k < width; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
  };
  std::string zip;
  le(zip, 0x04034b50, 4), le(zip, 20, 2), le(zip, 0, 2), le(zip, 8, 2), le(zip, 0, 4), le(zip, crc, 4);
  le(zip, compressed.size(), 4), le(zip, declared, 4), le(zip, name.size(), 2), le(zip, 0, 2);
  zip += name + compressed;
  // The end record needs this offset and the directory's size. For "small.bin" the offset is 30 +
  // 9 + the compressed length, and the size is 46 + 9 = 55.
  const std::uint64_t central = zip.size();
  // Repeats the CRC and both sizes of the local header, so the two agree and the false declared
  // size is the same wherever a reader looks. The final zero is the offset of the local header,
  // which starts the file.
  le(zip, 0x02014b50, 4), le(zip, 20, 2), le(zip, 20, 2), le(zip, 0, 2), le(zip, 8, 2), le(zip, 0, 4);
  le(zip, crc, 4), le(zip, compressed.size(), 4), le(zip, declared, 4), le(zip, name.size(), 2);
  le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 4), le(zip, 0, 4);
  zip += name;
  const std::uint64_t centralSize = zip.size() - central;
  le(zip, 0x06054b50, 4), le(zip, 0, 2), le(zip, 0, 2), le(zip, 1, 2), le(zip, 1, 2);
  le(zip, centralSize, 4), le(zip, central, 4), le(zip, 0, 2);
  return zip;
}

// Entries that inflate far past what they declare. The child process may
// write at most 1 MiB per file: had the import written past an entry's
// declared size, it would fail with "File too large" instead.
TEST_F(ModZipImport, ABombIsStoppedWhileItStreamsWithoutFillingTheDisk) {
  const std::uint64_t smallMatches = 32768;  // inflates to 8 MiB + 1
  const std::string smallBody(1 + 258 * smallMatches, '\0');
  struct Bomb {
    std::string zip;
    std::string message;
  };
  // The small bomb carries its true CRC, leaving the declared size as its only fault. The huge one
  // inflates to more than kModFileLimit and has a CRC of 0, yet the length error must be the one
  // reported.
  const std::vector<Bomb> bombs = {
      {deflatedZip("small.bin", zeroBomb(smallMatches), crc32Of(smallBody), 1024),
       "Mod archive entry is longer than declared: small.bin"},
      {deflatedZip("huge.bin", zeroBomb(kModFileLimit / 258 + 1), 0, 1024),
       "Mod archive entry is longer than declared: huge.bin"},
  };
  for (const auto& bomb : bombs) {
    // Written by the parent, before the fork, because the child's file size limit would apply to
    // the archive as well.
    const std::string path = archive("bomb.zip", bomb.zip);
    const pid_t child = ::fork();
    if (child == 0) {
      // The default action of SIGXFSZ kills the process. Ignored, it lets an oversized write fail
      // with an error that the import can report.
      std::signal(SIGXFSZ, SIG_IGN);
      // Set in the child only: an unprivileged process cannot raise a lowered hard limit again,
      // which would affect later tests.
      const rlimit limit{1u << 20, 1u << 20};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      auto result = import_mod_source({path}, "archives");
      const bool asExpected = !result.ok() && result.error() == bomb.message;
      if (!asExpected) std::fprintf(stderr, "%s\n", result.ok() ? "imported" : result.error().c_str());
      // Leaves without returning to the test runner, so the child neither runs the fixture's
      // teardown nor goes on to the remaining tests. The exit code is the only verdict the parent
      // receives.
      std::_Exit(asExpected && storeEntries().empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << bomb.message;
  }
}

}  // namespace
