// Preparing a match from a mounted generated game: the map joins the content
// with its theater, its digest and its title; a map that is not there fails
// with the loader's message and leaves the content usable.
#include <gtest/gtest.h>

#include "base/file_errors.h"
#include "data/content/match_preparation.h"
#include "data/content/mounted_content.h"
#include "data/maps/map_digest.h"
#include "data/maps/map_file.h"
#include "data/maps/map_file_loader.h"
#include "data/theaters/theater.h"
#include "generated_game_support.h"

namespace kestrum::data {
namespace {

TEST(MatchPreparation, TheMapJoinsTheContentWithItsTheaterDigestAndTitle) {
  auto folder = gamegen::generateGameFolder();
  MountedContent content;
  content.initVfs(contentProfile("ra2"), test::rfsOf(folder));
  content.mountImportedGame({test::engineResources()});

  EXPECT_THROW(prepareMatch(content, "nowhere.map"), FileNotFoundError);
  const PreparedMatch duel = prepareMatch(content, "kduel.map");
  ASSERT_NE(duel.content->map, nullptr);
  ASSERT_NE(duel.content->theater, nullptr);
  EXPECT_EQ(duel.content->theater->type(), duel.content->map->theaterType);
  EXPECT_EQ(duel.mapName, "kduel.map");
  EXPECT_EQ(duel.mapTitle, "NOSTR:Kestrum Duel");
  EXPECT_EQ(duel.maxSlots, 2);
  const auto bytes = content.loadMap("kduel.map").bytes;
  EXPECT_EQ(duel.mapDigest, MapDigest::compute(bytes));
  EXPECT_EQ(duel.mapSizeBytes, bytes.size());
  // The rules are loaded once: a second match shares them and has its own map.
  const PreparedMatch cross = prepareMatch(content, "kcross.mpr");
  EXPECT_EQ(cross.content->rules, duel.content->rules);
  EXPECT_NE(cross.content->map, duel.content->map);
  EXPECT_EQ(cross.maxSlots, 4);
}

}  // namespace
}  // namespace kestrum::data
