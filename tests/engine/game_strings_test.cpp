/*
 * Merges generated string files from an in-memory archive into a string table and checks which
 * source wins for each label. The virtual file system holds the archive, the merge reads from it,
 * and the result is judged by the table, the report's counts and the captured log. The log capture
 * is created before the merge because its lines are written during the merge.
 */
#include <gtest/gtest.h>

#include <memory>

#include "base/log.h"
#include "data/mix/mem_archive.h"
#include "data/strings/game_strings.h"
#include "data/vfs/virtual_file_system.h"
#include "gamegen/writers/csf_writer.h"

using namespace kestrum;
using namespace kestrum::data;
using namespace kestrum::data::strings;
using kestrum::gamegen::csfDocument;
using kestrum::gamegen::writeCsf;

namespace {

// Encodes label and text pairs as CSF bytes and wraps them as a named file, so nothing is read
// from disk.
VirtualFile csfFile(const std::string& name, const std::vector<std::pair<std::string, std::string>>& labels) {
  return VirtualFile::fromBytes(ByteBuffer(writeCsf(csfDocument(0, labels))), name);
}

}  // namespace

TEST(GameStrings, RetailExpansionAndProfileLayersWinInOrder) {
  auto archive = std::make_shared<MemArchive>();
  archive->addFile(csfFile("ra2.csf", {{"GUI:LoadingEx", "Loading (ra2)"}, {"TXT_READY", "Ready!"}, {"Name:A", "a"}}));
  archive->addFile(csfFile("ra2md.csf", {{"GUI:LoadingEx", "Loading (yr)"}, {"Name:B", "b"}}));
  archive->addFile(csfFile("ra2mo.csf", {{"Name:B", "b (mo)"}}));
  // A file that cannot be parsed costs one log line and is left out of the counts, while the other
  // files are still merged.
  const std::string notCsf = "not a string file";
  archive->addFile(VirtualFile::fromBytes(ByteBuffer(notCsf.begin(), notCsf.end()), "generalmd.csf"));
  VirtualFileSystem vfs;
  vfs.addArchive(archive, "language.mix");

  Strings strings;
  // Set before the merge and in another letter case than the files use. The game's text must win
  // all the same, so layer, not time, decides.
  strings.setValue("gui:loadingex", "Loading (locale)", StringLayer::ApplicationFallback);
  LogCapture log;
  const auto report = mergeGameStrings(strings, vfs, EngineType::YurisRevenge, contentProfile("mental-omega"));
  EXPECT_EQ(report.filesMerged, 3u);
  // ra2.csf and ra2md.csf are the retail files; ra2mo.csf comes from the profile and counts only
  // in the total of 3.
  EXPECT_EQ(report.retailFilesMerged, 2u);

  EXPECT_EQ(strings.get("gui:loadingex"), "Loading (yr)");
  EXPECT_EQ(strings.get("name:b"), "b (mo)");
  EXPECT_EQ(strings.get("txt_ready"), "Ready!");  // the game's text, not the built-in one
  EXPECT_EQ(strings.get("TXT_HOLD"), "Hold");     // built in
  EXPECT_EQ(strings.get("GUI:Optionss"), "Options");
  EXPECT_EQ(strings.explain("name:a").winner->source.archive, "language.mix");
  // Three strings but two new keys: the loading text was already there from the fallback above.
  EXPECT_TRUE(log.contains("[GameStrings] Merged 3 retail-base strings from VFS CSF \"ra2.csf\" (2 new keys)."));
  EXPECT_TRUE(log.contains("[GameStrings] Merged 2 retail-expansion strings from VFS CSF \"ra2md.csf\" (1 new keys)."));
  EXPECT_TRUE(log.contains("[GameStrings] Failed to parse VFS CSF \"generalmd.csf\": Not a CSF file"));
  EXPECT_FALSE(log.contains("No readable retail CSF"));
}

TEST(GameStrings, WithoutGameFilesOnlyTheBuiltInTextsAreAdded) {
  VirtualFileSystem vfs;
  Strings strings;
  LogCapture log;
  const auto report = mergeGameStrings(strings, vfs, EngineType::RedAlert2, contentProfile("ra2"));
  EXPECT_EQ(report.filesMerged, 0u);
  EXPECT_TRUE(log.contains("[GameStrings] No readable retail CSF found in the VFS; using built-in label fallbacks."));
  EXPECT_EQ(strings.get("GUI:Options"), "Options");
  EXPECT_EQ(strings.get("TXT_PRIMARY"), "Primary");
  // No file was read, so these five keys are the built-in ones.
  EXPECT_EQ(strings.getKeys().size(), 5u);
}
