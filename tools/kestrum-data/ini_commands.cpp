// ini effective, ini explain, ini file and modhash.
//
// The folder commands mount the game folder as the program does, then load
// the archives a match loads (the deferred profile layers), so that what
// they show is what a match reads. The engine's own files are the copy built
// into the program unless --engine-res DIR names a folder of them.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "base/file_errors.h"
#include "commands.h"
#include "data/content/mounted_content.h"
#include "data/ini/ini_file.h"
#include "data/ini/ini_source_loader.h"
#include "game-mount/game_mount.h"

namespace kestrum::tools {
namespace {

using namespace kestrum;
using namespace kestrum::data;

// Shared by the commands that mount a folder, so they accept the same options; "ini file" mounts
// nothing and takes none.
constexpr std::string_view kFolderOptions[] = {"--profile", "--engine-res"};

// Writes by length, so the text goes out exactly as serialised with no newline added. The flush
// pushes it out before the command returns.
void writeText(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// INI text never holds a NUL byte; an archive or an image does. Looking at the
// start is enough to tell them apart.
bool looksBinary(std::span<const std::uint8_t> bytes) {
  // The min is needed because first() must not be asked for more bytes than the span holds. An
  // empty file has no NUL byte and so counts as text.
  const auto head = bytes.first(std::min<std::size_t>(bytes.size(), 64 * 1024));
  return std::find(head.begin(), head.end(), std::uint8_t(0)) != head.end();
}

// Called before parsing, so that an archive or image given by mistake ends in a clear message
// instead of a page of garbled keys.
void refuseBinary(std::string_view name, std::span<const std::uint8_t> bytes) {
  if (looksBinary(bytes))
    throw std::runtime_error("\"" + std::string(name) + "\" is not an INI file: it holds binary data");
}

// Mounts FOLDER (the first positional word) into `content` for a match of --profile.
void mountForMatch(MountedContent& content, const Arguments& args) {
  // The caller must already have checked that a positional word exists, since it is indexed
  // without a test. The deferred archives are loaded after the mount because they are added to the
  // file system which the mount sets up.
  const ContentProfile& profile = profileFromOption(args.option("--profile"));
  mountGameFolder(content, args.positional()[0], profile, args.option("--engine-res"));
  content.vfs().loadDeferredExtraMixFiles(content.getActiveEngine(), profile);
}

// Turns the loader's null result into an exception that names the profile, since the same folder
// can hold a file under one profile and lack it under another. Callers may use the returned
// pointer without a check.
std::shared_ptr<const EffectiveIni> effectiveOrFail(MountedContent& content, const std::string& name) {
  auto effective = content.getIniLoader().loadEffectiveIni(name);
  if (!effective)
    throw FileNotFoundError("\"" + name + "\" is not in the mounted game folder (profile " +
                            content.getActiveProfile().id + ")");
  return effective;
}

// A value can come from a file that no archive serves, so the winner is tested before it is used.
std::string servedBy(const ResolveResult& resolution) {
  if (!resolution.winner) return "not mounted";
  return resolution.winner->filename + " (" + std::string(resourceLayerName(resolution.winner->layer)) + ")";
}

// Joins names in the order given: "a.ini" and "b.ini" become "a.ini -> b.ini". An empty chain
// gives an empty string.
std::string chainText(const std::vector<std::string>& chain) {
  std::string out;
  for (const auto& name : chain) out += (out.empty() ? "" : " -> ") + name;
  return out;
}

// A value is either a single string, returned as it is, or a list, shown in brackets. The output
// starts as "[", so a size above 1 means an item is already there and a comma is due: "a" and "b"
// give "[a, b]".
std::string valueText(const IniValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  std::string out = "[";
  for (const auto& item : std::get<IniList>(value)) out += (out.size() > 1 ? ", " : "") + item;
  return out + "]";
}

void printSource(std::string_view label, const IniValueSource& source) {
  std::cout << label << valueText(source.value) << "\n    file " << source.file << ", served by "
            << servedBy(source.resolution) << "\n    include chain " << chainText(source.chain) << '\n';
}

// --- ini effective ---------------------------------------------------------------

int runIniEffective(const std::vector<std::string>& words) {
  Arguments args(words, kFolderOptions, {});
  args.expectCount(2, 2);
  MountedContent content;
  mountForMatch(content, args);
  const std::string& name = args.positional()[1];
  // The root file is checked for binary data before the loader parses it. If it cannot be opened,
  // nothing is reported here and effectiveOrFail gives the error.
  if (auto root = content.vfs().tryOpenFile(name)) refuseBinary(name, root->getBytes());
  const auto effective = effectiveOrFail(content, name);
  // Problems met while merging are warnings on standard error; they neither stop the command nor
  // change its exit status, and the INI on standard output stays clean.
  for (const auto& d : effective->graph().diagnostics) std::cerr << "warning: " << d.code << ": " << d.message << '\n';
  writeText(effective->ini()->toString());
  return 0;
}

// --- ini explain ----------------------------------------------------------------

int runIniExplain(const std::vector<std::string>& words) {
  // The four words are FOLDER, NAME, SECTION and KEY, in that order; mountForMatch takes the first
  // and the rest are read by index below.
  Arguments args(words, kFolderOptions, {});
  args.expectCount(4, 4);
  MountedContent content;
  mountForMatch(content, args);
  const auto& section = args.positional()[2];
  const auto& key = args.positional()[3];
  const IniExplanation explanation = effectiveOrFail(content, args.positional()[1])->explain(section, key);
  // A key that no file sets is an error, not an empty answer. The check also guards the
  // dereference of the winner below.
  if (!explanation.winner)
    throw std::runtime_error("No file of " + args.positional()[1] + " gives [" + section + "] " + key);
  std::cout << '[' << section << "] " << key << '\n';
  printSource("  value ", *explanation.winner);
  for (const auto& shadowed : explanation.shadowed) printSource("  shadows ", shadowed);  // in reading order
  return 0;
}

// --- ini file ---------------------------------------------------------------------

int runIniFile(const std::vector<std::string>& words) {
  // Works on one path on disk without mounting anything, so no profile or engine files come into
  // play and only this file is parsed.
  Arguments args(words, {}, {});
  args.expectCount(1, 1);
  const std::string& path = args.positional()[0];
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw FileNotFoundError("No file at \"" + path + "\"");
  const auto file = VirtualFile::fromRealFile(path);
  // Same check as for a mounted file, made on the raw bytes before they are parsed.
  refuseBinary(path, file.getBytes());
  writeText(IniFile::fromVirtualFile(file).toString());
  return 0;
}

// --- modhash ------------------------------------------------------------------------

int runModHash(const std::vector<std::string>& words) {
  Arguments args(words, kFolderOptions, {});
  args.expectCount(1, 1);
  MountedContent content;
  mountForMatch(content, args);
  // Rules are loaded after the match archives are in place and before the hash is read; keep this
  // order so that the printed value covers the same content from run to run.
  content.loadRules();
  char text[16];
  // Padded to eight digits with no "0x" in front, unlike the hashes of the mix commands: 0x1a2b
  // prints as 00001a2b.
  std::snprintf(text, sizeof text, "%08x", content.getModHash());
  std::cout << text << '\n';
  return 0;
}

const CommandRegistration iniEffectiveCommand{
    {"ini effective", "ini effective FOLDER NAME [--profile P] [--engine-res DIR]",
     "print the effective INI (includes merged) of a mounted game folder as the engine serialises it", runIniEffective,
     kFolderOptionsHelp}};
const CommandRegistration iniExplainCommand{
    {"ini explain", "ini explain FOLDER NAME SECTION KEY [--profile P] [--engine-res DIR]",
     "show which file (and include chain) gives a key its value, and the values it shadows", runIniExplain,
     kFolderOptionsHelp}};
const CommandRegistration iniFileCommand{
    {"ini file", "ini file PATH", "parse one loose INI file and print it as the engine serialises it", runIniFile}};
// Passes the shared folder help as its details, as "ini effective" and "ini explain" do, because
// it takes the same kFolderOptions.
const CommandRegistration modHashCommand{{"modhash", "modhash FOLDER [--profile P] [--engine-res DIR]",
                                          "the content hash of a mounted game folder (8 hex digits)", runModHash,
                                          kFolderOptionsHelp}};

}  // namespace
}  // namespace kestrum::tools
