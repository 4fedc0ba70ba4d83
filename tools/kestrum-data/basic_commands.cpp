// hash, mix list, mix extract and resolve.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "commands.h"
#include "data/mix/mix_file.h"
#include "data/streams/hash_filename.h"
#include "base/file_errors.h"
#include "base/game_path.h"
#include "data/vfs/virtual_file_system.h"
#include "game_mount.h"
#include "known_names.h"

namespace kestrum::tools {
namespace {

using namespace kestrum;
using namespace kestrum::data;

std::string hex8(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

MixFile openMixFromDisk(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw FileNotFoundError("No file at \"" + path + "\"");
  std::optional<MixFile> mix;
  try {
    mix.emplace(VirtualFile::fromRealFile(path));
  } catch (const InvalidArchiveError& e) {
    throw InvalidArchiveError("\"" + path + "\" is not a MIX archive: " + e.what());
  }
  // A cut-off archive still lists what it has; one whose very first entry is
  // cut off is no archive at all (a text file read as the older layout).
  if (mix->declaredCount() > 0 && mix->entries().empty())
    throw InvalidArchiveError("\"" + path + "\" is not a MIX archive: its index is cut off before the first entry");
  return std::move(*mix);
}

// --- hash ----------------------------------------------------------------------

int runHash(const std::vector<std::string>& words) {
  Arguments args(words, {}, {});
  if (args.positional().empty()) throw UsageError("missing NAME");
  for (const auto& name : args.positional()) std::cout << hex8(hashFilename(name)) << ' ' << name << '\n';
  return 0;
}

// --- mix list ------------------------------------------------------------------

int runMixList(const std::vector<std::string>& words) {
  static constexpr std::string_view valueOptions[] = {"--names"};
  Arguments args(words, valueOptions, {});
  args.expectCount(1, 1);
  MixFile mix = openMixFromDisk(args.positional()[0]);

  std::map<std::uint32_t, std::string> names;
  for (const auto& name : knownFileNames()) names.emplace(hashFilename(name), name);
  if (auto namesFile = args.option("--names")) {
    std::ifstream in(*namesFile);
    if (!in) throw FileNotFoundError("No names file at \"" + *namesFile + "\"");
    for (std::string line; std::getline(in, line);) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
      if (!line.empty()) names.insert_or_assign(hashFilename(line), line);
    }
  }

  std::cerr << mixLayoutName(mix.layout()) << " layout, flags " << hex8(mix.flags()) << ", "
            << mix.entries().size() << " entries, body at " << mix.dataStart() << '\n';
  for (const auto& entry : mix.entries()) {
    std::cout << hex8(entry.hash) << ' ' << entry.offset << ' ' << entry.length;
    if (auto it = names.find(entry.hash); it != names.end()) std::cout << ' ' << it->second;
    std::cout << '\n';
  }
  return 0;
}

// --- mix extract -----------------------------------------------------------------

std::optional<std::uint32_t> parseHash(const std::string& text) {
  if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = 2; i < text.size(); ++i) {
    char c = text[i];
    int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + std::uint32_t(digit);
  }
  return value;
}

int runMixExtract(const std::vector<std::string>& words) {
  static constexpr std::string_view valueOptions[] = {"-o", "--output"};
  Arguments args(words, valueOptions, {});
  args.expectCount(2, 2);
  auto out = args.option("-o");
  if (!out) out = args.option("--output");
  if (!out) throw UsageError("missing -o OUT");
  MixFile mix = openMixFromDisk(args.positional()[0]);
  const std::string& name = args.positional()[1];
  VirtualFile file = [&] {
    if (auto hash = parseHash(name)) return mix.openFileByHash(*hash, name);
    return mix.openFile(name);
  }();
  std::ofstream stream(*out, std::ios::binary);
  auto bytes = file.getBytes();
  stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  stream.close();
  if (!stream) throw IOError("Cannot write \"" + *out + "\"");
  return 0;
}

// --- resolve -----------------------------------------------------------------------

std::string describe(const ArchiveDescriptor& d) {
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
  auto profileId = args.option("--profile");
  const auto& profile = profileFromOption(profileId ? &*profileId : nullptr);
  data::MountedContent content;
  auto& vfs = mountGameFolder(content, args.positional()[0], profile, args.option("--engine-res").value_or(""));
  if (args.flag("--match")) {
    // What a match sees: the deferred profile layers and the map archives too.
    vfs.loadDeferredExtraMixFiles(profile.engine, profile);
    vfs.loadDeferredMapArchives(profile.engine);
  }
  const std::string& name = args.positional()[1];
  auto result = vfs.resolve(name);
  auto loose = vfs.resolveFileWithRfs(name);
  if (!result.found && !loose.loose)
    throw FileNotFoundError("\"" + name + "\" is not in the mounted game folder (profile " + profile.id + ")");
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
    {"hash", "hash NAME...", "print the MIX hash of each name (0x + 8 hex digits, then the name)", runHash}};
const CommandRegistration mixListCommand{{"mix list", "mix list FILE [--names FILE]",
                                          "list a MIX archive's index: hash, offset, length and the name when known",
                                          runMixList}};
const CommandRegistration mixExtractCommand{
    {"mix extract", "mix extract FILE NAME -o OUT", "write one entry (by name or 0x hash) of a MIX archive", runMixExtract}};
const CommandRegistration resolveCommand{
    {"resolve", "resolve FOLDER NAME [--profile ra2|yr|mental-omega] [--engine-res DIR] [--match]",
     "mount a game folder as the program does at start-up (with --match: as before a match) and show which "
     "archive serves NAME and what it shadows",
     runResolve}};

}  // namespace
}  // namespace kestrum::tools
