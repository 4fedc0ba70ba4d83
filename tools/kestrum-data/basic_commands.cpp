// hash, mix list, mix extract and resolve.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <vector>

#include "base/file_errors.h"
#include "base/game_path.h"
#include "commands.h"
#include "data/mix/mix_file.h"
#include "data/streams/hash_filename.h"
#include "data/vfs/virtual_file_system.h"
#include "game-mount/game_mount.h"
#include "known_names.h"

namespace kestrum::tools {
namespace {

using namespace kestrum;
using namespace kestrum::data;

// Ten characters and the terminator fit easily in the buffer.
std::string hex8(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

// The error_code form returns false instead of throwing, so a missing path, a directory and a
// failed lookup end in the same message.
void checkArchiveFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw FileNotFoundError("No file at \"" + path + "\"");
}

// Builds the archive inside the callback, hence the optional, which is filled there and emptied on
// return. An InvalidArchiveError from the constructor or from the check below is thrown again with
// the path in front; other exceptions pass through unchanged.
MixFile parseMix(const std::string& path, VirtualFile file) {
  std::optional<MixFile> mix;
  try {
    withRecordsHeld([&] {
      mix.emplace(std::move(file));
      // A cut-off archive still lists what it has; one whose very first entry
      // is cut off is no archive at all (a text file read as the older layout).
      if (mix->declaredCount() > 0 && mix->entries().empty())
        throw InvalidArchiveError("its index is cut off before the first entry");
    });
  } catch (const InvalidArchiveError& e) {
    throw InvalidArchiveError("\"" + path + "\" is not a MIX archive: " + e.what());
  }
  // Without the move, *mix would be an ordinary lvalue and the archive would be copied.
  return std::move(*mix);
}

// Unlike openMixIndexFromDisk, this hands over the file itself, because extraction needs the body
// as well as the index.
MixFile openMixFromDisk(const std::string& path) {
  checkArchiveFile(path);
  return parseMix(path, VirtualFile::fromRealFile(path));
}

// The longest header a MIX can have: flags, the 80-byte key block, then the
// enciphered count, size and 65,535 index entries rounded up to a whole
// Blowfish block.
constexpr std::uint64_t kMaxMixHeaderBytes = 4 + 80 + (6 + 65535 * 12 + 7) / 8 * 8;

// Only the bytes that can hold the index: listing a big archive must not read its body.
MixFile openMixIndexFromDisk(const std::string& path) {
  checkArchiveFile(path);
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) throw IOError("Cannot read \"" + path + "\": " + ec.message());
  // A small archive is read completely; a larger one gives up its first 786,516 bytes, the value
  // of kMaxMixHeaderBytes. The MixFile built from this can list entries, but must not be used to
  // open them, since their bytes may lie beyond the part read.
  std::vector<std::uint8_t> head(std::size_t(std::min<std::uint64_t>(size, kMaxMixHeaderBytes)));
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  // One test covers both a failed open and a short read, since reading fewer bytes than asked for
  // sets the stream's fail state.
  if (!in) throw IOError("Cannot read \"" + path + "\"");
  return parseMix(path, VirtualFile::fromBytes(std::move(head), path));
}

// The flush is part of the check: a full disk or a closed pipe may show up only when the buffered
// bytes are really written.
void writeBytes(std::FILE* out, std::span<const std::uint8_t> bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fflush(out) != 0)
    throw IOError("Cannot write to standard output");
}

// --- hash ----------------------------------------------------------------------

void printHash(std::string_view name) { std::cout << hex8(hashFilename(name)) << ' ' << name << '\n'; }

// Names and "-" can be mixed, and output follows the order of the words. From standard input,
// trailing blanks and carriage returns are cut so that a list with Windows line ends hashes the
// same; leading blanks stay and count as part of the name.
int runHash(const std::vector<std::string>& words) {
  Arguments args(words, {}, {});
  if (args.positional().empty()) throw UsageError("missing NAME");
  for (const auto& name : args.positional()) {
    if (name != "-") {
      printHash(name);
      continue;
    }
    for (std::string line; std::getline(std::cin, line);) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
      // A line that is empty after trimming is skipped rather than hashed.
      if (!line.empty()) printHash(line);
    }
  }
  return 0;
}

// --- mix list ------------------------------------------------------------------

int runMixList(const std::vector<std::string>& words) {
  static constexpr std::string_view valueOptions[] = {"--names"};
  Arguments args(words, valueOptions, {});
  args.expectCount(1, 1);
  const std::string& path = args.positional()[0];
  // Only the index is loaded here, which is why the real file size is asked for separately below;
  // the size of the loaded bytes would make sound entries look cut off.
  MixFile mix = openMixIndexFromDisk(path);
  std::error_code ec;
  const std::uint64_t fileSize = std::filesystem::file_size(path, ec);

  std::map<std::uint32_t, std::string> names;
  // emplace keeps the first name when two known names share a hash. The user's names below use
  // insert_or_assign instead, so they replace a built-in name, and a later line replaces an
  // earlier one.
  for (const auto& name : knownFileNames()) names.emplace(hashFilename(name), name);
  if (auto namesFile = args.option("--names")) {
    std::ifstream in(*namesFile);
    if (!in) throw FileNotFoundError("No names file at \"" + *namesFile + "\"");
    for (std::string line; std::getline(in, line);) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
      if (!line.empty()) names.insert_or_assign(hashFilename(line), line);
    }
  }

  // The summary goes to standard error so that standard output holds nothing but entry lines and
  // can be piped.
  std::cerr << mixLayoutName(mix.layout()) << " layout, flags " << hex8(mix.flags()) << ", " << mix.entries().size()
            << " entries, body at " << mix.dataStart() << '\n';
  std::size_t pastEnd = 0;
  for (const auto& entry : mix.entries()) {
    std::cout << hex8(entry.hash) << ' ' << entry.offset << ' ' << entry.length;
    if (auto it = names.find(entry.hash); it != names.end()) std::cout << ' ' << it->second;
    // Entry offsets count from the body, so the body's start is added first. With the body at
    // 1000, an entry at offset 200 of length 300 ends at 1500: a file of 1500 bytes holds it, one
    // of 1400 gets the mark.
    if (mix.dataStart() + entry.offset + entry.length > fileSize) {
      std::cout << " [passes the end of the file]";
      ++pastEnd;
    }
    std::cout << '\n';
  }
  if (mix.indexTruncated())
    std::cerr << "kestrum-data: the index of \"" << path << "\" is cut off after " << mix.entries().size() << " of "
              << mix.declaredCount() << " entries\n";
  if (pastEnd)
    std::cerr << "kestrum-data: " << pastEnd << (pastEnd == 1 ? " entry passes" : " entries pass") << " the end of \""
              << path << "\" (" << fileSize << " bytes)\n";
  std::cout.flush();
  // Damage does not stop the listing; it is reported through the exit status once the entries have
  // been printed.
  return pastEnd || mix.indexTruncated() ? kExitBadInput : 0;
}

// --- mix extract -----------------------------------------------------------------

std::optional<std::uint32_t> parseHash(const std::string& text) {
  // Accepts "0x" or "0X" with one to eight digits, so the value below cannot overflow 32 bits.
  // Anything else gives nullopt, which the caller reads as "this is a file name", not as an error.
  if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = 2; i < text.size(); ++i) {
    char c = text[i];
    int digit = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
    // One stray character rejects the whole text: "0xyz.shp" is looked up as a name.
    if (digit < 0) return std::nullopt;
    // "0x1f" goes 0, 1, then 1 * 16 + 15 = 31.
    value = value * 16 + std::uint32_t(digit);
  }
  return value;
}

int runMixExtract(const std::vector<std::string>& words) {
  static constexpr std::string_view valueOptions[] = {"-o", "--output"};
  Arguments args(words, valueOptions, {});
  args.expectCount(2, 2);
  // When both spellings are given, -o wins regardless of their order. The check for a missing
  // output comes before the archive is opened.
  auto out = args.option("-o");
  if (!out) out = args.option("--output");
  if (!out) throw UsageError("missing -o OUT");
  MixFile mix = openMixFromDisk(args.positional()[0]);
  const std::string& name = args.positional()[1];
  // The lambda is called on the spot so that `file` can be initialised from either lookup. Text
  // that parses as a hash is always treated as one, so an entry whose real name has that shape
  // must be asked for by its hash.
  VirtualFile file = [&] {
    if (auto hash = parseHash(name)) return mix.openFileByHash(*hash, name);
    return mix.openFile(name);
  }();
  auto bytes = file.getBytes();
  if (*out == "-") {
    writeBytes(stdout, bytes);
    return 0;
  }
  std::ofstream stream(*out, std::ios::binary);
  stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closed before the test because closing flushes the last bytes. A failed open, write or flush
  // all leave the stream in a failed state, so this single check reports each of them.
  stream.close();
  if (!stream) throw IOError("Cannot write \"" + *out + "\": " + std::strerror(errno));
  return 0;
}

// --- resolve -----------------------------------------------------------------------

std::string describe(const ArchiveDescriptor& d) {
  // Builds one line of text, with the provenance steps joined by " > " inside the closing bracket.
  // The "campaign only" note appears just for archives marked so.
  std::string text = d.filename + " (layer " + std::string(resourceLayerName(d.layer)) + ", priority " +
                     std::to_string(d.priority) + ", source " + d.source;
  if (d.campaignOnly) text += ", campaign only";
  text += ", from ";
  for (std::size_t i = 0; i < d.provenance.size(); ++i) text += (i ? " > " : "") + d.provenance[i];
  return text + ")";
}

int runResolve(const std::vector<std::string>& words) {
  static constexpr std::string_view valueOptions[] = {"--profile", "--engine-res"};
  static constexpr std::string_view flags[] = {"--match"};
  Arguments args(words, valueOptions, flags);
  args.expectCount(2, 2);
  const auto& profile = profileFromOption(args.option("--profile"));
  // `vfs` below is a reference obtained from `content`, so `content` has to stay alive until the
  // last lookup.
  data::MountedContent content;
  auto& vfs = mountGameFolder(content, args.positional()[0], profile, args.option("--engine-res"));
  if (args.flag("--match")) {
    // What a match sees: the deferred profile layers and the map archives too.
    vfs.loadDeferredExtraMixFiles(profile.engine, profile);
    // Both deferred loads must come before the resolve calls, or their archives could neither
    // serve nor shadow the name.
    vfs.loadDeferredMapArchives(profile.engine);
  }
  const std::string& name = args.positional()[1];
  auto result = vfs.resolve(name);
  auto loose = vfs.resolveFileWithRfs(name);
  // Archives and loose files are looked up separately, and a hit in either is enough; the command
  // fails when both miss.
  if (!result.found && !loose.loose)
    throw FileNotFoundError("\"" + name + "\" is not in the mounted game folder (profile " + profile.id + ")");
  // The winner may be dereferenced only in this branch. The other one is reached when just a loose
  // file matched, which is then printed below.
  if (result.found) {
    std::cout << result.name << ": served by " << describe(*result.winner) << '\n';
    for (const auto& shadowed : result.shadowed) std::cout << "  shadows " << describe(shadowed) << '\n';
  } else {
    std::cout << result.name << ": not in any mounted archive\n";
  }
  if (loose.loose) std::cout << "  loose file in the real file system: " << loose.loosePath << '\n';
  return 0;
}

const CommandRegistration hashCommand{
    {"hash", "hash NAME... | hash -",
     "print the MIX hash of each name (0x and 8 hex digits, then the name); \"-\" reads names from standard input, "
     "one a line",
     runHash}};
// The help text quotes the mark and the exit status that runMixList produces, so change them
// together.
const CommandRegistration mixListCommand{
    {"mix list", "mix list FILE [--names FILE]",
     "list a MIX archive's index, one entry a line: hash, offset, length and the name when known; reads only the "
     "index",
     runMixList,
     "  --names FILE  more names to put to hashes, one a line (file names as in the\n"
     "                archive, for example \"rules.ini\")\n"
     "Offsets count from the start of the archive body (the bytes after the index),\n"
     "as the archive stores them. The layout, the flags and where the body starts\n"
     "are printed on standard error. An entry whose range passes the end of the\n"
     "file is marked \"[passes the end of the file]\" and the exit status is 1.\n"}};
// The usage line shows -o alone, but runMixExtract also takes --output.
const CommandRegistration mixExtractCommand{
    {"mix extract", "mix extract FILE NAME -o OUT",
     "write one entry (by name or 0x hash) of a MIX archive to OUT; \"-o -\" writes it to standard output",
     runMixExtract}};
const CommandRegistration resolveCommand{
    {"resolve", "resolve FOLDER NAME [--profile P] [--engine-res DIR] [--match]",
     "mount a game folder as the program does at start-up (with --match: as before a match) and show which "
     "archive serves NAME and what it shadows",
     runResolve, kFolderOptionsHelp}};

}  // namespace
}  // namespace kestrum::tools
