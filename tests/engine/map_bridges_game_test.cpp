// Bridges through the Game: the generated duel map with a low wooden bridge
// added (its overlay types brought by the map's own rules sections), set up by
// Game::init: pieces, the spec, placeholders, a destroyed piece, and a deck
// that falls with its domino pieces and its riders.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/log.h"
#include "data/content/match_preparation.h"
#include "data/content/mounted_content.h"
#include "data/maps/map_file.h"
#include "data/match/match_content.h"
#include "data/rules/rules.h"
#include "generated_game_support.h"
#include "sim/game/bridge_destruction.h"
#include "sim/game/game.h"
#include "sim/game/game_factory.h"
#include "sim/map/bridges.h"
#include "sim/map/game_map.h"
#include "sim/map/tile_occupation.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {
namespace {

// Overlay types 6..238 for the map to bring; every one drawn with an image
// the generated art has, so that none is skipped.
std::string overlayRulesText() {
  std::string types = "[OverlayTypes]\n", sections;
  for (int id = 6; id <= 238; ++id) {
    const std::string name = "KOV" + std::to_string(id);
    types += std::to_string(id) + "=" + name + "\n";
    sections += "[" + name + "]\nImage=KTANK\nStrength=1000\nLand=Road\n";
  }
  return types + sections;
}

std::unique_ptr<Game> duelWithBridge() {
  static auto folder = gamegen::generateGameFolder();
  static data::MountedContent* mounted = [] {
    auto* c = new data::MountedContent();
    c->initVfs(data::contentProfile("ra2"), test::rfsOf(folder));
    c->mountImportedGame({test::engineResources()});
    return c;
  }();
  const auto match = data::prepareMatch(*mounted, "kduel.map");
  auto map = std::make_shared<data::MapFile>(*match.content->map);
  map->mergeWith(data::IniFile::fromText(overlayRulesText()));
  // A low wooden bridge along x on ry 35: heads 94 (start) and 92 (end).
  map->overlays.push_back({94, 0, 30, 35});
  for (int rx = 31; rx <= 33; ++rx) map->overlays.push_back({74, 0, rx, 35});
  map->overlays.push_back({92, 0, 34, 35});
  const auto content = data::withMap(*match.content, map);
  GameOptions options = lobbyDefaults(*content, *map, match.mapName);
  HumanPlayerOptions human;
  human.name = "Player";
  human.countryId = 0, human.colorId = 0, human.startPos = 0;
  options.humanPlayers = {human};
  auto game = createGame(content, options, "0", 1000);
  game->init(defaultLocalPlayer(*game));
  return game;
}

}  // namespace

TEST(BridgesInTheGame, MapLoadMakesPiecesSpecsAndPlaceholders) {
  LogCapture log;
  auto game = duelWithBridge();
  GameMap& map = game->map();
  Bridges& bridges = map.bridges();
  auto tile = [&](int rx, int ry) { return map.tiles().getByMapCoords(rx, ry); };
  for (int rx = 30; rx <= 34; ++rx) ASSERT_NE(bridges.getPieceAtTile(*tile(rx, 35)), nullptr) << rx;
  const BridgePiece& start = *bridges.getPieceAtTile(*tile(30, 35));
  ASSERT_NE(start.spec, nullptr);
  EXPECT_EQ(start.spec->start, tile(30, 35));
  EXPECT_EQ(start.spec->end, tile(34, 35));
  EXPECT_EQ(tile(32, 35)->onBridgeLandType, data::LandType::Road);

  // Placeholders under the middle pieces and beside them across the bridge.
  for (int rx = 31; rx <= 33; ++rx)
    for (int ry = 34; ry <= 36; ++ry) {
      bool placeholder = false;
      for (GameObject* o : map.getObjectsOnTile(*tile(rx, ry)))
        placeholder |= o->isOverlay() && static_cast<Overlay*>(o)->overlayId == 100;
      EXPECT_TRUE(placeholder) << rx << "," << ry;
    }

  // A destroyed piece leaves the bridge; its neighbours show the gap.
  Overlay& middle = *bridges.getPieceAtTile(*tile(32, 35))->object;
  game->destroyObject(middle);
  EXPECT_EQ(bridges.getPieceAtTile(*tile(32, 35)), nullptr);
  EXPECT_EQ(bridges.getPieceAtTile(*tile(31, 35))->object->overlayId, 74 + 8);
  EXPECT_EQ(bridges.getPieceAtTile(*tile(33, 35))->object->overlayId, 74 + 7);
  EXPECT_EQ(tile(32, 35)->onBridgeLandType, std::nullopt);
  EXPECT_TRUE(bridges.canBeRepaired(*start.spec));
}

TEST(BridgesInTheGame, AFallingDeckTakesItsDominoPiecesAndItsRiders) {
  auto game = duelWithBridge();
  GameMap& map = game->map();
  Bridges& bridges = map.bridges();
  auto tile = [&](int rx, int ry) { return map.tiles().getByMapCoords(rx, ry); };
  auto& tank = static_cast<Unit&>(game->createUnitForPlayer(
      static_cast<const data::TechnoRules&>(game->rules().getObject("KTANK", ObjectType::Vehicle)),
      *game->localPlayer));
  tank.onBridge = true;
  game->spawnObject(tank, *tile(32, 35));
  auto& para = static_cast<Infantry&>(game->createUnitForPlayer(
      static_cast<const data::TechnoRules&>(game->rules().getObject("KRIFLE", ObjectType::Infantry)),
      *game->localPlayer));
  para.onBridge = true;
  para.stance = StanceType::Paradrop;
  game->spawnObject(para, *tile(31, 35));
  ASSERT_EQ(tile(32, 35)->landType, data::LandType::Water) << "the bridge crosses the duel map's lake";

  // (33, 35) gone: (31, 35) has an open end, so (32, 35) falls with it.
  game->destroyObject(*bridges.getPieceAtTile(*tile(33, 35))->object);
  Overlay& piece = *bridges.getPieceAtTile(*tile(31, 35))->object;
  Overlay& domino = *bridges.getPieceAtTile(*tile(32, 35))->object;
  destroyBridgePiece(*game, piece);
  EXPECT_TRUE(piece.isDestroyed);
  EXPECT_TRUE(domino.isDestroyed);
  EXPECT_EQ(bridges.getPieceAtTile(*tile(32, 35)), nullptr);
  ASSERT_NE(bridges.getPieceAtTile(*tile(30, 35)), nullptr) << "the head stays";
  // The tank cannot stand in the lake below; a paratrooper comes down anyway.
  EXPECT_TRUE(tank.isDestroyed);
  EXPECT_FALSE(para.isDestroyed);
  EXPECT_FALSE(para.onBridge);
  EXPECT_EQ(para.zone, ZoneType::Water);
}

TEST(BridgesInTheGame, RepairAndDemolition) {
  auto game = duelWithBridge();
  GameMap& map = game->map();
  Bridges& bridges = map.bridges();
  auto tile = [&](int rx, int ry) { return map.tiles().getByMapCoords(rx, ry); };
  const BridgeSpec& spec = *bridges.getPieceAtTile(*tile(30, 35))->spec;
  game->destroyObject(*bridges.getPieceAtTile(*tile(32, 35))->object);
  game->destroyObject(*bridges.getPieceAtTile(*tile(34, 35))->object);
  // A unit below the gap goes up onto the new deck.
  auto& tank = static_cast<Unit&>(game->createUnitForPlayer(
      static_cast<const data::TechnoRules&>(game->rules().getObject("KTANK", ObjectType::Vehicle)),
      *game->localPlayer));
  game->spawnObject(tank, *tile(32, 35));
  int repairs = 0;
  game->events.subscribe(GameEventType::BridgeRepair, [&](const GameEvent&) { ++repairs; });
  ASSERT_TRUE(bridges.canBeRepaired(spec));

  repairBridge(*game, spec);
  EXPECT_EQ(repairs, 1);
  EXPECT_FALSE(bridges.canBeRepaired(spec)) << "nothing missing any more";
  const auto pieces = bridges.findBridgePieces(spec);
  ASSERT_EQ(pieces.size(), 5u);
  for (const BridgePiece* p : pieces) EXPECT_EQ(p->spec, &spec);
  EXPECT_EQ(bridges.getPieceAtTile(*tile(34, 35))->headType, BridgeHeadType::End);
  EXPECT_EQ(bridges.getPieceAtTile(*tile(33, 35))->object->overlayId, 74) << "intact between its neighbours";
  EXPECT_TRUE(tank.onBridge);
  EXPECT_FALSE(tank.isDestroyed);

  std::vector<Overlay*> objects;
  for (const BridgePiece* p : pieces) objects.push_back(p->object);
  demolishBridge(*game, spec);
  EXPECT_TRUE(bridges.findBridgePieces(spec).empty());
  for (const Overlay* o : objects) {
    EXPECT_TRUE(o->isDestroyed);
    EXPECT_EQ(o->deathType, DeathType::Demolish);
  }
}

}  // namespace kestrum::sim
