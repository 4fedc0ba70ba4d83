/*
 * Fills the string table from CSF files in the virtual file system, one file at a time through
 * `mergeFile`. `mergeGameStrings` sets the order, which matters within a layer: the later text
 * wins there, so general.csf overrides ra2.csf. Only files that were opened and parsed count in
 * the report. The built-in texts come last because they depend on which keys exist by then.
 */
#include "data/strings/game_strings.h"

#include <string>
#include <string_view>
#include <utility>

#include "base/log.h"
#include "data/strings/csf_file.h"
#include "data/vfs/virtual_file_system.h"

namespace kestrum::data::strings {

namespace {

bool mergeFile(Strings& strings, const VirtualFileSystem& vfs, const std::string& name, StringLayer layer) {
  const auto file = vfs.tryOpenFile(name);
  if (!file) return false;
  const auto resolved = vfs.resolve(name);
  const StringSource source{name, resolved.winner ? resolved.winner->filename : std::string()};
  try {
    // The file is read in full before the first text is added, so one refused with CsfFormatError
    // leaves the table as it was.
    const auto csf = CsfFile::read(*file);
    const auto merged = strings.fromCsf(csf, layer, source);
    logInfo("[GameStrings] Merged " + std::to_string(merged.added) + " " + std::string(layerName(layer)) +
            " strings from VFS CSF \"" + name + "\" (" + std::to_string(merged.newKeys) + " new keys).");
    return true;
  } catch (const std::exception& error) {
    logWarning("[GameStrings] Failed to parse VFS CSF \"" + name + "\": " + error.what());
    return false;
  }
}

}  // namespace

GameStringsReport mergeGameStrings(Strings& strings, const VirtualFileSystem& vfs, EngineType engine,
                                   const ContentProfile& profile) {
  GameStringsReport report;
  const auto merge = [&](const std::string& name, StringLayer layer, bool retail) {
    if (!mergeFile(strings, vfs, name, layer)) return;
    ++report.filesMerged;
    if (retail) ++report.retailFilesMerged;
  };
  for (const char* name : {"ra2.csf", "general.csf"}) merge(name, StringLayer::RetailBase, true);
  if (engine == EngineType::YurisRevenge) {
    for (const char* name : {"ra2md.csf", "generalmd.csf", "stringtable00.csf", "stringtable01.csf"}) {
      merge(name, StringLayer::RetailExpansion, true);
    }
  }
  for (const auto& name : profile.stringFileCandidates) merge(name, StringLayer::Profile, false);

  // Profile files do not count here: the warning appears even if a profile supplied every text.
  if (report.retailFilesMerged == 0) {
    logWarning("[GameStrings] No readable retail CSF found in the VFS; using built-in label fallbacks.");
  }
  addBuiltinFallbacks(strings);
  return report;
}

void addBuiltinFallbacks(Strings& strings) {
  constexpr std::pair<std::string_view, std::string_view> kFallbacks[] = {
      {"GUI:Options", "Options"}, {"GUI:Optionss", "Options"}, {"TXT_READY", "Ready"},
      {"TXT_HOLD", "Hold"},       {"TXT_PRIMARY", "Primary"},
  };
  for (const auto& [key, text] : kFallbacks) {
    // Without this check the built-in text would beat a locale text already in the
    // application-fallback layer, because the later candidate wins within a layer. It also makes a
    // second call add nothing.
    if (!strings.has(key)) strings.setValue(key, text, StringLayer::ApplicationFallback);
  }
}

}  // namespace kestrum::data::strings
