// Actions processed against a Game on the generated duel map: every id, cell
// and player an action names is checked against the world, and a miss leaves
// the world exactly as it was; the actions that are built change what they
// say; a recorded match plays back with every checkpoint verified.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "data/content/match_preparation.h"
#include "data/content/mounted_content.h"
#include "generated_game_support.h"
#include "sim/game/game_factory.h"
#include "sim/objects/game_object.h"
#include "sim/objects/techno.h"
#include "sim/objects/unit_order_trait.h"
#include "sim/replays/replay_recorder.h"
#include "sim/turns/game_turns.h"
#include "sim/turns/replay_turn_manager.h"
#include "sim/turns/turn_manager.h"

namespace kestrum::sim::turns {
namespace {

// Holds what is costly to prepare and the same for each match: the mounted content, the prepared
// map and the lobby options. A test gets its own Game from start(), so changes to one match do not
// reach the next.
struct Duel {
  data::PreparedMatch prepared;
  GameOptions options;

  Duel() {
    // The folder is static, so it is generated once per process and stays in place for the content
    // mounted from it.
    static const auto folder = gamegen::generateGameFolder();
    data::MountedContent content;
    content.initVfs(data::contentProfile("ra2"), test::rfsOf(folder));
    content.mountImportedGame({test::engineResources()});
    prepared = data::prepareMatch(content, "kduel.map");
    options = lobbyDefaults(*prepared.content, *prepared.content->map, prepared.mapName);
    // One human and one AI: the tests below rely on Alice being player 0 and the AI being player
    // 1.
    options.humanPlayers = {HumanPlayerOptions{"Alice"}};
    options.aiPlayers = {AiPlayerOptions{}};
  }

  // The id and the timestamp are parameters because playback has to start the same match again: a
  // second game started with the same pair must reach the same hashes as the first. The timestamp
  // is in milliseconds, and the tests use whole seconds because a replay header keeps no fraction.
  std::unique_ptr<Game> start(std::string id = "duel", double timestamp = 1700000000000) const {
    auto game = createGame(prepared.content, options, std::move(id), timestamp);
    game->init(defaultLocalPlayer(*game));
    game->start();
    return game;
  }
};

// Built at the first call and then shared by the tests, which is why it is handed out as const.
const Duel& duel() {
  static const Duel d;
  return d;
}

// Sets the player number by hand, since these actions go straight to processAction and not through
// a queue that belongs to a local player.
template <class T>
std::unique_ptr<T> forPlayer(std::uint8_t player) {
  auto action = std::make_unique<T>();
  action->player = player;
  return action;
}

// Gives null when the player owns no techno. The cast is valid because isTechno() has been asked
// first.
Techno* firstTechnoOf(Game& game, const Player& player) {
  for (GameObject* object : player.getOwnedObjects()) {
    if (object->isTechno()) return static_cast<Techno*>(object);
  }
  return nullptr;
}

// Collects event types in the order they are sent, and just those sent while body runs. The
// handler writes to a local vector, so it has to be unsubscribed before the function returns.
std::vector<GameEventType> eventsDuring(Game& game, const std::function<void()>& body) {
  std::vector<GameEventType> seen;
  const auto unsubscribe = game.events.subscribe([&](const GameEvent& e) { seen.push_back(e.type()); });
  body();
  unsubscribe();
  return seen;
}

TEST(ActionProcessing, IdsCellsAndPlayersThatDoNotExistMakeTheActionDoNothing) {
  auto game = duel().start();
  const std::uint32_t missing = 900000;
  // 60000 still fits the 16-bit cell fields, so these cases test the bounds of the map and not a
  // number that wrapped around.
  const Cell outside{60000, 60000};

  struct Case {
    const char* label;
    std::function<std::unique_ptr<Action>()> make;
  };
  const std::vector<Case> cases = {
      {"order with a vanished target id (n = 4)",
       [&] {
         auto a = forPlayer<OrderUnitsAction>(0);
         a->orderType = OrderType::Attack;
         a->targetCell = Cell{10, 10};
         a->targetObjectId = missing;
         EXPECT_EQ(a->fieldCount(), 4);
         return a;
       }},
      {"order to a cell outside the map",
       [&] {
         auto a = forPlayer<OrderUnitsAction>(0);
         a->targetCell = outside;
         return a;
       }},
      {"debug label of a missing unit",
       [&] {
         auto a = forPlayer<DebugCommandAction>(0);
         a->command = DebugCommandType::SetUnitDebugText;
         a->unitId = missing;
         a->text = "x";
         return a;
       }},
      {"ping outside the map",
       [&] {
         auto a = forPlayer<PingLocationAction>(0);
         a->cell = outside;
         return a;
       }},
      {"sell a missing object",
       [&] {
         auto a = forPlayer<SellObjectAction>(0);
         a->objectId = missing;
         return a;
       }},
      {"superweapon index that does not exist",
       [&] {
         auto a = forPlayer<ActivateSuperWeaponAction>(0);
         a->superWeaponTypeIndex = 300;
         a->cell = Cell{10, 10};
         return a;
       }},
      {"resign of a player number beyond the list", [&] { return forPlayer<ResignGameAction>(40); }},
      {"alliance with a player beyond the list",
       [&] {
         auto a = forPlayer<ToggleAllianceAction>(0);
         a->otherPlayer = 40;
         a->on = true;
         return a;
       }},
  };
  // One hash serves all the cases, which run on the same game: a change left behind by one case
  // shows up at that case's own label.
  const auto hash = game->getHash();
  for (const auto& c : cases) {
    auto action = c.make();
    EXPECT_FALSE(actionFitsWorld(*game, *action)) << c.label;
    LogCapture log;
    // The action is processed although actionFitsWorld has just refused it: processAction must
    // turn it away by itself, without an event or an exception.
    const auto events = eventsDuring(*game, [&] { EXPECT_NO_THROW(processAction(*game, *action)) << c.label; });
    EXPECT_TRUE(events.empty()) << c.label;
    EXPECT_EQ(game->getHash(), hash) << c.label;
  }
  // The debug label case carries the text "x". With its unit not found, that text must not end up
  // as the game-wide one.
  EXPECT_EQ(game->debugText, "");
}

TEST(ActionProcessing, PingAndDebugCommandsReachTheWorld) {
  auto game = duel().start();
  const Tile& home = *firstTechnoOf(*game, game->getPlayer(0))->position.tile;
  auto ping = forPlayer<PingLocationAction>(0);
  // The cell comes from a unit that stands on the map, so it is certain to lie inside the bounds.
  ping->cell = Cell{static_cast<std::uint16_t>(home.rx), static_cast<std::uint16_t>(home.ry)};
  ASSERT_TRUE(actionFitsWorld(*game, *ping));
  // The whole list is compared, so an extra event or a different order fails too.
  EXPECT_EQ(eventsDuring(*game, [&] { processAction(*game, *ping); }),
            (std::vector<GameEventType>{GameEventType::PingLocation, GameEventType::RadarEvent}));

  auto text = forPlayer<DebugCommandAction>(0);
  // The command is left at its default, which sets the game-wide text; the label further down has
  // to choose SetUnitDebugText and name a unit.
  text->text = "hello";
  processAction(*game, *text);
  EXPECT_EQ(game->debugText, "hello");

  Techno* unit = firstTechnoOf(*game, game->getPlayer(0));
  ASSERT_NE(unit, nullptr) << "the duel starts with units";
  auto label = forPlayer<DebugCommandAction>(0);
  label->command = DebugCommandType::SetUnitDebugText;
  label->unitId = static_cast<std::uint32_t>(unit->id);
  label->text = "scout";
  processAction(*game, *label);
  EXPECT_EQ(unit->debugLabel, "scout");
}

TEST(ActionProcessing, SelectedUnitsReceiveTheOrderAndSpreadOverCells) {
  auto game = duel().start();
  GameTurns turns(*game);
  Player& alice = game->getPlayer(0);
  std::vector<Techno*> tanks;
  for (GameObject* object : alice.getOwnedObjects()) {
    if (object->name == "KTANK") tanks.push_back(static_cast<Techno*>(object));
  }
  ASSERT_GE(tanks.size(), 2u) << "the duel starts with tanks";
  // An order action lists no units. It goes to whatever its player has selected, so the selection
  // has to be processed first, through the same GameTurns.
  auto select = forPlayer<SelectUnitsAction>(0);
  for (Techno* tank : tanks) select->unitIds.push_back(static_cast<std::uint32_t>(tank->id));
  turns.processAction(*select);
  EXPECT_EQ(game->orderSelections().forPlayer(alice).size(), tanks.size());

  const Tile& home = *tanks[0]->position.tile;
  auto move = forPlayer<OrderUnitsAction>(0);
  // A single cell three to the side of the first tank is the target for the whole selection; the
  // spreading over cells is left to the order processing.
  move->targetCell = Cell{static_cast<std::uint16_t>(home.rx + 3), static_cast<std::uint16_t>(home.ry)};
  turns.processAction(*move);
  std::vector<const Tile*> targets;
  for (Techno* tank : tanks) {
    const auto& orders = tank->traits.get<UnitOrderTrait>().orders;
    ASSERT_EQ(orders.size(), 1u) << tank->id;
    EXPECT_EQ(orders[0].order->orderType, sim::OrderType::Move);
    targets.push_back(orders[0].order->target->tile);
  }
  // std::unique drops equal neighbours and nothing else, so the tiles are sorted first. Getting
  // end() back means that no two tanks were sent to the same tile.
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(std::unique(targets.begin(), targets.end()), targets.end()) << "one cell each";

  // The same move for the enemy's selection of Alice's tanks gives them nothing.
  auto foreign = forPlayer<SelectUnitsAction>(1);
  // Player 1 names the ids of Alice's tanks here, so the order that follows would reach them if
  // ownership were not checked.
  foreign->unitIds = select->unitIds;
  turns.processAction(*foreign);
  auto enemyMove = forPlayer<OrderUnitsAction>(1);
  enemyMove->targetCell = move->targetCell;
  turns.processAction(*enemyMove);
  EXPECT_EQ(tanks[0]->traits.get<UnitOrderTrait>().orders.size(), 1u);
}

TEST(ActionProcessing, ResignDropAndObserveTakeThePlayerOut) {
  auto game = duel().start();
  Player& alice = game->getPlayer(0);
  Player& ai = game->getPlayer(1);
  ASSERT_GT(ai.ownedObjectCount(), 0u);
  ASSERT_GT(alice.ownedObjectCount(), 0u);

  // Not processed for the local player's own name: the local screen leaves by itself.
  auto own = std::make_unique<ResignGameAction>("Alice");
  own->player = 0;
  processAction(*game, *own);
  EXPECT_FALSE(alice.resigned);
  EXPECT_GT(alice.ownedObjectCount(), 0u);

  // The name passed in is the local player's, while the player field says who resigns. Here player
  // 1 resigns on Alice's screen, so the action is carried out, unlike the one above.
  auto resign = std::make_unique<ResignGameAction>("Alice");
  resign->player = 1;
  // Taking the player's objects away may send events of its own, so just the last one is compared.
  EXPECT_EQ(eventsDuring(*game, [&] { processAction(*game, *resign); }).back(), GameEventType::PlayerResigned);
  EXPECT_TRUE(ai.resigned);
  EXPECT_EQ(ai.ownedObjectCount(), 0u);

  // Made without a local name, so dropping player 0 is not taken for the local player's own
  // leaving and is applied to Alice.
  auto drop = std::make_unique<DropPlayerAction>();
  drop->player = 0;
  processAction(*game, *drop);
  EXPECT_TRUE(alice.dropped);
  EXPECT_EQ(alice.ownedObjectCount(), 0u);

  // Both players of the first match are out by now, so observing needs a fresh one.
  auto game2 = duel().start();
  Player& observer = game2->getPlayer(0);
  auto observe = forPlayer<ObserveGameAction>(0);
  const auto events = eventsDuring(*game2, [&] { processAction(*game2, *observe); });
  EXPECT_NE(std::find(events.begin(), events.end(), GameEventType::PlayerResigned), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), GameEventType::PlayerDefeated), events.end());
  EXPECT_TRUE(observer.isObserver() && observer.defeated && observer.resigned);
  EXPECT_EQ(observer.ownedObjectCount(), 0u);
}

TEST(ActionProcessing, RecordedMatchPlaysBackWithEveryCheckpointVerified) {
  const std::string id = "rec";
  // The header stores whole seconds: 1700000001000 becomes 1700000001, and playback multiplies by
  // 1000 to get the same start value back. A fraction of a second would be lost on the way.
  const double timestamp = 1700000001000;
  GameTurns live(duel().start(id, timestamp));
  ActionQueue queue;
  const ActionFactory factory = makeActionFactory("Alice");
  replays::ReplayHeader header;
  header.gameId = id;
  header.gameTimestamp = static_cast<std::uint32_t>(timestamp / 1000);
  replays::ReplayRecorder recorder(live, header);
  TurnManager manager(live, queue, factory, &recorder);
  manager.init();
  const Tile& home = *firstTechnoOf(live.game(), live.game().getPlayer(0))->position.tile;
  for (int tick = 0; tick < 1300; ++tick) {
    if (tick % 100 == 0) {
      auto ping = std::make_unique<PingLocationAction>();
      // The division is between integers, so the ping moves one cell every 300 ticks: ticks 0 to
      // 200 use home.rx, tick 300 uses home.rx + 1 and tick 1200 uses home.rx + 4.
      ping->cell = Cell{static_cast<std::uint16_t>(home.rx + tick / 300), static_cast<std::uint16_t>(home.ry)};
      queue.push(std::move(ping));
    }
    if (tick == 650) {
      auto text = std::make_unique<DebugCommandAction>();
      text->text = "half time";
      queue.push(std::move(text));
    }
    if (tick == 1250) queue.push(factory.create(ActionType::ObserveGame));  // the match ends with it
    ASSERT_TRUE(manager.doGameTurn(0));
  }
  const replays::Replay replay = recorder.finish(live.currentTick(), 0);
  EXPECT_EQ(replay.checkpoints.size(), 5u);  // 300, 600, 900, 1200 and the finish

  ReplayTurnManager playback(replay, [&](const replays::ReplayHeader& h) {
    // The match is rebuilt from the header alone, with nothing taken over from the live game; the
    // hashes can agree just because the id and timestamp lead to the same start.
    return std::make_unique<GameTurns>(duel().start(h.gameId, h.gameTimestamp * 1000.0));
  });
  playback.init();
  int ticks = 0;
  while (playback.doGameTurn(0)) ++ticks;
  // doGameTurn returns false once the replay is over, so the count is the number of turns played
  // back, one for each of the 1300 recorded.
  EXPECT_EQ(ticks, 1300);
  EXPECT_TRUE(playback.isFinished());
  EXPECT_EQ(playback.currentGame().getHash(), live.getHash());
  // The cast is valid because the factory above makes a GameTurns. It shows that the observe
  // action queued at tick 1250 was replayed as well.
  EXPECT_TRUE(static_cast<GameTurns&>(playback.currentGame()).game().getPlayer(0).isObserver());
}

// A single-player duel with a ping every 100 ticks, recorded.
struct RecordedDuel {
  // The order of the members matters: they are initialised as declared, and the recorder and the
  // manager are built from the ones before them.
  GameTurns live;
  ActionQueue queue;
  ActionFactory factory = makeActionFactory("Alice");
  replays::ReplayRecorder recorder;
  TurnManager manager;

  // The id is copied into start() and not moved, because the lambda that fills the header reads it
  // again afterwards.
  explicit RecordedDuel(std::string id = "save", double timestamp = 1700000002000)
      : live(duel().start(id, timestamp)),
        recorder(live,
                 [&] {
                   replays::ReplayHeader h;
                   h.gameId = id;
                   h.gameTimestamp = static_cast<std::uint32_t>(timestamp / 1000);
                   return h;
                 }()),
        manager(live, queue, factory, &recorder) {
    manager.init();
  }
  // Can be called repeatedly to carry the match on; what a test queues between two calls is there
  // for the first turn of the second.
  void run(int ticks) {
    const Tile& home = *firstTechnoOf(live.game(), live.game().getPlayer(0))->position.tile;
    for (int i = 0; i < ticks; ++i) {
      // Goes by the match's tick and not by i, so the rhythm holds across calls: after run(650),
      // another run would ping next at tick 700.
      if (live.currentTick() % 100 == 0) {
        auto ping = std::make_unique<PingLocationAction>();
        ping->cell = Cell{static_cast<std::uint16_t>(home.rx), static_cast<std::uint16_t>(home.ry)};
        queue.push(std::move(ping));
      }
      manager.doGameTurn(0);
    }
  }
};

std::unique_ptr<TurnGame> startFrom(const replays::ReplayHeader& h) {
  // Multiplying by 1000.0 makes this a double: 1700000002 seconds are 1700000002000 milliseconds,
  // far too many for the header's 32-bit field.
  return std::make_unique<GameTurns>(duel().start(h.gameId, h.gameTimestamp * 1000.0));
}

TEST(ActionProcessing, OwnResignAndDropInARecordedDuelPlayBackInStep) {
  RecordedDuel match("leave", 1700000003000);
  match.run(400);
  // The factory was made with Alice's name, so both actions count as the local player's own. They
  // are queued after 400 turns, which leaves another 400 for a difference to show.
  match.queue.push(match.factory.create(ActionType::ResignGame));
  match.queue.push(match.factory.create(ActionType::DropPlayer));
  match.run(400);
  const Player& alice = match.live.game().getPlayer(0);
  EXPECT_FALSE(alice.resigned || alice.dropped);  // the local screen handles its own leaving
  EXPECT_GT(alice.ownedObjectCount(), 0u);
  const replays::Replay replay = match.recorder.finish(match.live.currentTick(), 0);
  EXPECT_EQ(replay.checkpoints.size(), 3u);  // 300, 600 and the finish

  ReplayTurnManager playback(replay, startFrom);
  playback.init();
  int ticks = 0;
  while (playback.doGameTurn(0)) ++ticks;
  EXPECT_EQ(ticks, 800);
  EXPECT_TRUE(playback.isFinished());
  // Playback has to pass over the two actions just as the live match did. If it took Alice out,
  // her objects would be gone and the hashes would part.
  EXPECT_EQ(playback.currentGame().getHash(), match.live.getHash());
  EXPECT_FALSE(static_cast<GameTurns&>(playback.currentGame()).game().getPlayer(0).resigned);
}

TEST(Saves, ResumedDuelStandsWhereItWasSavedAndPlaybackRestoresTheSave) {
  RecordedDuel match;
  match.run(650);
  match.live.game().getPlayer(0).setCredits(4321);  // no action makes this: only the saved state brings it back
  const replays::Replay save = match.manager.createCheckpointReplay(SaveKind::User, "Duel", 1);
  ASSERT_TRUE(save.worldState);
  ASSERT_TRUE(save.extensionState);
  EXPECT_EQ(save.header.finishedTick, 650u);
  // The save survives its file.
  EXPECT_EQ(replays::parseReplay(replays::serializeReplay(save)), [&] {
    replays::Replay r = save;
    // The version is chosen from what the save contains when it is written, so the expected copy
    // needs that version set before it can equal the parsed one.
    r.header.version = replays::replayVersionFor(save);
    return r;
  }());

  auto resumedGame = startFrom(save.header);
  ActionQueue queue;
  const ActionFactory factory = makeActionFactory("Alice");
  TurnManager resumed(*resumedGame, queue, factory);
  // The save is handed over before init(), and the turns that follow run until the manager says it
  // is no longer resuming.
  resumed.resumeFrom(save);
  resumed.init();
  while (resumed.isResuming()) ASSERT_TRUE(resumed.doGameTurn(0));
  EXPECT_EQ(resumedGame->currentTick(), 650u);
  // Two checks on the same state: against the hash stored in the save, and against the live match,
  // which has not moved since it was saved.
  EXPECT_EQ(resumedGame->getHash(), save.checkpoints.back().hash);
  EXPECT_EQ(resumedGame->getHash(), match.live.getHash());

  ReplayTurnManager playback(save, startFrom);
  playback.init();
  while (playback.doGameTurn(0)) {}
  EXPECT_TRUE(playback.isFinished());
  // The same save taken through the replay path: the credits set by hand come from no action, so
  // replaying the actions alone would not bring them back.
  EXPECT_EQ(playback.currentGame().getHash(), match.live.getHash());
}

TEST(Saves, MalformedWorldStatesAreRefusedNamingThePart) {
  RecordedDuel match;
  // Twenty turns make the captured text contain "tick":20, which one of the replacements below
  // looks for.
  match.run(20);
  const std::string good = match.live.captureWorldState();
  const auto hash = match.live.getHash();
  // Edits a copy of the good text at the first match, so the credits changed are those of
  // players[0]. A pattern that is not found fails the test by name.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  struct Case {
    std::string text;
    std::string message;
  };
  // The edits keep the JSON well formed, so it is the values that get refused. With credits of
  // 10000 the text becomes "credits":-5,"x":10000, the old number moving to a key of its own, and
  // an object id of 12 becomes 999912.
  const std::vector<Case> cases = {
      {"[1,2]", "Invalid world state: expected an object"},
      {"{\"version\":2}", "Unsupported world state version: 2"},
      {replaced("\"credits\":", "\"credits\":-5,\"x\":"), "Invalid world state: players[0].credits"},
      {replaced("\"tick\":20", "\"tick\":2.5"), "Invalid world state: tick"},
      {replaced("\"objects\":[{\"version\":1,\"id\":", "\"objects\":[{\"version\":1,\"id\":9999"),
       "Invalid world state: object 9999"},
  };
  for (const auto& c : cases) {
    // Stays in place when nothing is thrown, so a text that was wrongly accepted fails the
    // comparison with a readable word.
    std::string message = "accepted";
    try {
      match.live.restoreWorldState(c.text);
    } catch (const std::invalid_argument& e) {
      message = e.what();
    }
    // Just the beginning is compared, since a message may go on with details: "object 9999" also
    // matches the longer id made above.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.text.substr(0, 80);
    // A refused text must leave no part of itself in the running match, even when the bad value
    // comes late in it.
    EXPECT_EQ(match.live.getHash(), hash);
  }
  // The unedited text is accepted and changes nothing, which shows that the refusals above come
  // from the edits.
  match.live.restoreWorldState(good);
  EXPECT_EQ(match.live.getHash(), hash);
}

}  // namespace
}  // namespace kestrum::sim::turns
