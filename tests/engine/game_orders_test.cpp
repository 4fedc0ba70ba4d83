// Orders in a running game on a generated map: the factory gives every techno
// its UnitOrderTrait first, and a deploy order turns the base unit into its
// building through the game's own life cycle, keeping owner, selection and
// health.
#include <gtest/gtest.h>

#include "data/content/match_preparation.h"
#include "data/content/mounted_content.h"
#include "generated_game_support.h"
#include "sim/game/game.h"
#include "sim/game/game_factory.h"
#include "sim/objects/health_trait.h"
#include "sim/objects/orders/game_order_world.h"
#include "sim/objects/orders/order_factory.h"
#include "sim/objects/orders/orders.h"
#include "sim/objects/selection/order_selection.h"
#include "sim/objects/selection/unit_selection.h"
#include "sim/objects/techno.h"
#include "sim/objects/unit_order_trait.h"

namespace kestrum::sim {
namespace {

// Gives a started game with one human on start position 0 and no AI. The mounted content is shared
// by all calls, the Game is new each time, so a test may change it freely.
std::unique_ptr<Game> startedGame() {
  static data::MountedContent* content = [] {
    auto* c = new data::MountedContent();
    // Static, so the generated folder stays for as long as the content mounted from it, which is
    // never deleted.
    static auto folder = gamegen::generateGameFolder();
    c->initVfs(data::contentProfile("ra2"), test::rfsOf(folder));
    c->mountImportedGame({test::engineResources()});
    return c;
  }();
  const auto match = data::prepareMatch(*content, "kcross.mpr");
  GameOptions options = lobbyDefaults(*match.content, *match.content->map, match.mapName);
  HumanPlayerOptions human;
  human.name = "Player";
  human.countryId = 0, human.colorId = 0, human.startPos = 0;
  options.humanPlayers = {human};
  options.aiPlayers = {};
  auto game = createGame(match.content, options, "0", 1000);
  game->init(defaultLocalPlayer(*game));
  game->start();
  return game;
}

// Gives null when the player owns nothing of that name. The cast is unchecked, so ask only for
// names of technos.
Techno* firstOwned(Game& game, const std::string& name) {
  for (GameObject* object : game.getPlayer(0).getOwnedObjects(false)) {
    if (object->name == name) return static_cast<Techno*>(object);
  }
  return nullptr;
}

TEST(GameOrders, EveryTechnoTicksItsOrdersFirst) {
  auto game = startedGame();
  int technos = 0;
  for (GameObject* object : game->world.getAllObjects()) {
    if (!object->isTechno()) continue;
    ++technos;
    ASSERT_FALSE(object->traits.getAll().empty());
    EXPECT_NE(dynamic_cast<UnitOrderTrait*>(object->traits.getAll().front()), nullptr) << object->name;
    // The tick list is kept apart from the full trait list, so its front is compared too: both
    // must be the same object, or other traits would tick before the orders.
    EXPECT_EQ(dynamic_cast<UnitOrderTrait*>(object->cachedTraits.tick->front()), object->traits.getAll().front());
  }
  // Without this the test would pass on a world that holds no techno at all.
  EXPECT_GT(technos, 0);
}

TEST(GameOrders, DeployingTheBaseUnitMorphsItIntoItsBuilding) {
  auto game = startedGame();
  Techno* mcv = firstOwned(*game, "KMCV");
  ASSERT_NE(mcv, nullptr);
  // The starting units stand around the base unit; clear the yard's cells.
  for (GameObject* object : game->world.getAllObjects()) {
    if (object->isUnit() && object != mcv) game->unspawnObject(*object);
  }
  game->unitSelection().addToSelection(*mcv);
  game->unitSelection().addUnitsToGroup(3, {mcv}, false);
  OrderSelection& selection = game->orderSelections().forPlayer(game->getPlayer(0));
  // The order selection is separate from the unit selection filled above. The deploy order is
  // created with this one, while the other is there to be carried over to the building.
  selection.set({mcv});
  std::vector<GameEventType> seen;
  auto unsubscribe = game->events.subscribe([&](const GameEvent& e) { seen.push_back(e.type()); });

  auto order = game->orderFactory().create(OrderType::Deploy, &selection);
  order->set(*mcv, std::nullopt);
  ASSERT_TRUE(order->isValid());
  ASSERT_TRUE(order->isAllowed());
  // The trait takes the order over, so `order` is empty from here on and its checks had to come
  // first.
  mcv->traits.get<UnitOrderTrait>().addOrder(std::move(order), false);
  for (int i = 0; i < 3; ++i) game->update();

  EXPECT_FALSE(mcv->isSpawned);
  Techno* yard = firstOwned(*game, "KFACT");
  ASSERT_NE(yard, nullptr);
  EXPECT_TRUE(yard->isSpawned);
  // The unit has left the world, but its object can still be read for the comparison.
  EXPECT_EQ(yard->purchaseValue, mcv->purchaseValue);
  EXPECT_TRUE(game->unitSelection().isSelected(*yard));
  EXPECT_EQ(game->unitSelection().getGroupOf(*yard), 3);
  EXPECT_NE(std::find(seen.begin(), seen.end(), GameEventType::ObjectMorph), seen.end());
  // Removes the handler while the vector it writes to still exists: `seen` is declared after the
  // game and so is destroyed before it.
  unsubscribe();
}

TEST(GameOrders, OrderStateComesBackThroughTheGamesIds) {
  auto game = startedGame();
  Techno* rifle = firstOwned(*game, "KRIFLE");
  ASSERT_NE(rifle, nullptr);
  auto& unit = rifle->traits.get<UnitOrderTrait>();
  for (OrderType type : {OrderType::Cheer, OrderType::Guard}) {
    auto order = game->orderFactory().create(type, nullptr);
    order->set(*rifle, std::nullopt);
    unit.addOrder(std::move(order), true);
  }
  game->update();
  const data::StateValue state = unit.captureState();
  const std::uint32_t hash = game->getHash();

  unit.dropAll();
  // Dropping the orders has to change the hash, otherwise the equal hash after the restore would
  // prove nothing.
  EXPECT_NE(game->getHash(), hash);
  unit.restoreState(state, makeUnitOrderRestoreContext(*game));
  EXPECT_EQ(game->getHash(), hash);
  // An id the world does not hold is a failed restore, not a crash.
  std::string json = state.toJson();
  // Replaces the ten characters of "orders":[ by the same text plus one more order. The inserted
  // text ends in a comma, so it parses only because captured orders follow it.
  json.replace(json.find("\"orders\":["), 10,
               "\"orders\":[{\"orderType\":2,\"queued\":false,\"target\":{\"objectId\":99999,\"rx\":1,\"ry\":1,"
               "\"bridgeId\":null,\"bridgeMode\":0,\"isOre\":false}},");
  EXPECT_THROW(unit.restoreState(data::StateValue::parse(json), makeUnitOrderRestoreContext(*game)),
               std::invalid_argument);
  // The refused restore has left the orders as they were before it.
  EXPECT_EQ(game->getHash(), hash);
}

}  // namespace
}  // namespace kestrum::sim
