/*
 * Drives the turn managers and the frame ticker by hand, one turn or one frame time at a time. A
 * match is recorded through a queue, a manager and a recorder that share one game; the resulting
 * replay is then played on a new game, or given to a second live manager as a save to resume. The
 * two runs are compared by hash, by processed action names and by recorded actions. Each manager
 * is initialised before its first turn, and a save to resume is handed over before that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "sim/replays/replay_recorder.h"
#include "sim/turns/action_factory.h"
#include "sim/turns/frame_ticker.h"
#include "sim/turns/replay_turn_manager.h"
#include "sim/turns/turn_manager.h"
#include "turn_game_double.h"

using namespace kestrum::sim::turns;
using kestrum::LogCapture;
using kestrum::sim::replays::HashCheckpoint;
using kestrum::sim::replays::Replay;
using kestrum::sim::replays::ReplayEventRecord;
using kestrum::sim::replays::ReplayEventType;
using kestrum::sim::replays::ReplayHeader;
using kestrum::sim::replays::ReplayRecorder;
using kestrum::sim::turns::testing::TurnGameDouble;

namespace {

// Built on the first call and kept until the program ends, so the reference stays valid for every
// manager made from it.
const ActionFactory& factory() {
  static const ActionFactory f = makeActionFactory("Alice");
  return f;
}

// Only x varies between pings, so callers that pass the current tick give each ping its own
// payload and its own effect on the hash.
std::unique_ptr<Action> ping(std::uint16_t x) {
  auto action = std::make_unique<PingLocationAction>();
  action->cell = {x, 7};
  return action;
}

// The text "boom" makes the game double throw while processing, since it looks for a 'b' in the
// second serialized byte.
std::unique_ptr<Action> debugText(std::string text) {
  auto action = std::make_unique<DebugCommandAction>();
  action->text = std::move(text);
  return action;
}

ReplayHeader header() {
  ReplayHeader h;
  h.engineVersion = "1.0";
  h.modHash = "mods";
  h.gameId = "g1";
  h.gameTimestamp = 1700000000;
  h.name = "Alice vs Bob - Map";
  return h;
}

// A single-player match of `ticks` ticks in which the player pings every
// `every` ticks (so also on the checkpoint ticks) and turns observer at tick
// 1190, recorded as it goes.
struct RecordedMatch {
  // Declaration order matters: the recorder is built from the game, and the manager from all three
  // members above it. Members are destroyed in reverse, so the manager goes first.
  TurnGameDouble game;
  ActionQueue queue;
  ReplayRecorder recorder{game, header()};
  TurnManager manager{game, queue, factory(), &recorder};

  explicit RecordedMatch(std::uint32_t ticks, std::uint32_t every = 50) {
    manager.init();
    run(ticks, every);
  }
  void run(std::uint32_t ticks, std::uint32_t every = 50) {
    for (std::uint32_t i = 0; i < ticks; ++i) {
      // The schedule follows the game's tick, not the loop index, so a second call to run carries
      // on where the first stopped. The push comes before the turn, so the ping belongs to the
      // tick about to run.
      if (game.tick % every == 0) queue.push(ping(static_cast<std::uint16_t>(game.tick)));
      if (game.tick == 1190) queue.push(factory().create(ActionType::ObserveGame));
      manager.doGameTurn(0);
    }
  }
};

ReplayTurnManager playback(Replay replay, bool canRestore = true) {
  // Each call builds a new game with no local player, so a manager that starts over can get an
  // untouched one. The flag is captured by value because the callback outlives this function.
  return ReplayTurnManager(std::move(replay), [canRestore](const ReplayHeader&) {
    auto game = std::make_unique<TurnGameDouble>();
    game->local.reset();
    game->canRestore = canRestore;
    return game;
  });
}

// Plays to the end; returns the number of ticks run.
int playToEnd(ReplayTurnManager& manager) {
  // The count covers only turns that returned true. A desync or a failed restore leaves this loop
  // as an exception, and the callers that expect one wrap it in thrown().
  int ticks = 0;
  while (manager.doGameTurn(0)) ++ticks;
  return ticks;
}

// Success gives the text "no error" instead of an empty string, so a test can compare the outcome
// with one equality check whether or not it expects a failure.
std::string thrown(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(TurnManager, ProcessesQueuedActionsForTheLocalPlayerAndRecordsThem) {
  TurnGameDouble game;
  // Player 1 instead of the double's default 0, so the "P1" prefixes below show that the actions
  // got the game's local player number.
  game.local = 1;
  ActionQueue queue;
  ReplayRecorder recorder(game, header());
  TurnManager manager(game, queue, factory(), &recorder);
  manager.init();
  std::vector<std::size_t> sent;
  manager.onActionsSent.subscribe([&](std::span<const Action* const> actions) { sent.push_back(actions.size()); });

  ASSERT_TRUE(manager.doGameTurn(0));  // nothing queued: one filler, nothing recorded
  EXPECT_EQ(game.processed, (std::vector<std::string>{"P1:NoAction"}));
  EXPECT_TRUE(recorder.replay().actions.empty());
  EXPECT_TRUE(sent.empty());

  queue.push(ping(3));
  queue.push(factory().create(ActionType::ObserveGame));
  ASSERT_TRUE(manager.doGameTurn(0));
  EXPECT_EQ(game.processed[1], "P1:PingLocation");
  EXPECT_EQ(game.processed[2], "P1:ObserveGame");
  ASSERT_EQ(recorder.replay().actions.size(), 2u);
  // The idle first turn moved the game from tick 0 to 1. Actions are recorded under the tick they
  // run in, before it advances, so this turn's two carry 1 although the game ends at 2.
  EXPECT_EQ(recorder.replay().actions[0].tick, 1u);
  EXPECT_EQ(recorder.replay().actions[0].playerNumber, 1);
  EXPECT_EQ(recorder.replay().actions[1].actionType, 2);  // the empty payload is recorded too
  EXPECT_EQ(sent, (std::vector<std::size_t>{2}));
  EXPECT_EQ(game.tick, 2u);
  EXPECT_TRUE(queue.empty());
}

TEST(TurnManager, LocalPlayersOwnLeavingIsSentAndProcessedButNotRecorded) {
  struct Case {
    const char* name;
    std::uint8_t local;
    std::unique_ptr<Action> action;
    bool recorded;
  };
  // The double lists Alice as player 0 and Bob as player 1. Only the first two rows therefore name
  // the local player; the third names someone else and the fourth names nobody, so both are
  // recorded.
  Case cases[] = {
      {"own resign", 0, std::make_unique<ResignGameAction>("Alice"), false},
      {"own drop", 0, std::make_unique<DropPlayerAction>("Alice"), false},
      {"another player's name", 1, std::make_unique<ResignGameAction>("Alice"), true},
      {"no local name", 0, std::make_unique<ResignGameAction>(), true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TurnGameDouble game;
    game.local = c.local;
    ActionQueue queue;
    ReplayRecorder recorder(game, header());
    TurnManager manager(game, queue, factory(), &recorder);
    manager.init();
    std::vector<std::size_t> sent;
    manager.onActionsSent.subscribe([&](std::span<const Action* const> actions) { sent.push_back(actions.size()); });
    // The type name has to be read before the action is moved into the queue, as the case's
    // pointer is null afterwards.
    const std::string type(c.action->typeName());
    queue.push(ping(1));
    queue.push(std::move(c.action));
    ASSERT_TRUE(manager.doGameTurn(0));
    const std::string player = "P" + std::to_string(c.local) + ":";
    EXPECT_EQ(game.processed, (std::vector<std::string>{player + "PingLocation", player + type}));
    EXPECT_EQ(sent, (std::vector<std::size_t>{2}));
    // The ping is recorded in every case, so one entry means just the leaving action was left out.
    EXPECT_EQ(recorder.replay().actions.size(), c.recorded ? 2u : 1u);
  }
}

TEST(TurnManager, ActionThatFailsIsDroppedAndTheRestGoOn) {
  TurnGameDouble game;
  ActionQueue queue;
  TurnManager manager(game, queue, factory());
  manager.init();
  // The failing action goes in first, so the ping can only be processed if the turn carries on
  // past the failure. The tick still advances by one.
  queue.push(debugText("boom"));
  queue.push(ping(1));
  LogCapture log;
  EXPECT_TRUE(manager.doGameTurn(0));
  EXPECT_TRUE(log.contains("[TurnManager] Dropped action that failed to process: DebugCommand"));
  EXPECT_EQ(game.processed, (std::vector<std::string>{"P0:PingLocation"}));
  EXPECT_EQ(game.tick, 1u);

  manager.setErrorState(true);
  EXPECT_FALSE(manager.doGameTurn(0));
  EXPECT_EQ(game.tick, 1u);
}

TEST(TurnManager, EndedGameTakesNoActionsButTicks) {
  TurnGameDouble game;
  game.ended = true;
  ActionQueue queue;
  TurnManager manager(game, queue, factory());
  manager.init();
  queue.push(ping(1));
  EXPECT_TRUE(manager.doGameTurn(0));
  EXPECT_TRUE(game.processed.empty());
  // The action stays queued instead of being consumed or dropped, while the tick moves on.
  EXPECT_EQ(queue.size(), 1u);
  EXPECT_EQ(game.tick, 1u);
}

TEST(TurnManager, SpeedChangesApplyAfterTheNextTickAndPauseResumes) {
  TurnGameDouble game;
  ActionQueue queue;
  LocalTurnManager manager(game, queue, factory());
  manager.init();
  EXPECT_DOUBLE_EQ(manager.getTurnMillis(), 1000.0 / 15);

  game.desired.setValue(4);  // 60 ticks a second
  // Setting the desired speed leaves the current speed and the turn length alone. The next turn
  // copies it over, and the length falls from 1000/15 (about 66.7 ms) to 1000/60 (about 16.7 ms).
  EXPECT_DOUBLE_EQ(game.current.value(), 1);
  EXPECT_DOUBLE_EQ(manager.getTurnMillis(), 1000.0 / 15);
  manager.doGameTurn(0);
  EXPECT_DOUBLE_EQ(game.current.value(), 4);
  EXPECT_DOUBLE_EQ(manager.getTurnMillis(), 1000.0 / 60);

  manager.pause();
  EXPECT_TRUE(manager.isPaused());
  // Pause uses a tiny speed instead of zero, so dividing by it stays finite: 66.7 ms over 2^-52 is
  // about 3e17 ms. It needs one more turn to take effect, like any other speed change.
  EXPECT_EQ(game.desired.value(), 0x1p-52);
  manager.doGameTurn(0);
  EXPECT_GT(manager.getTurnMillis(), 1e15);  // practically endless

  const auto tick = game.tick;
  manager.resume(0);  // back to 4, and one turn at once applies it
  EXPECT_FALSE(manager.isPaused());
  EXPECT_EQ(game.tick, tick + 1);
  EXPECT_DOUBLE_EQ(manager.getTurnMillis(), 1000.0 / 60);
}

TEST(ReplayRecorder, CheckpointsEvery300TicksEventsAndTheFinish) {
  TurnGameDouble game;
  ReplayRecorder recorder(game, header());
  const auto action = ping(1);
  action->player = 0;
  const Action* one[] = {action.get()};
  // Tick 300 comes twice to show that the checkpoint is not doubled, although both its actions are
  // kept. Tick 450 passes an empty span, so six calls leave five actions.
  for (std::uint32_t t : {0u, 150u, 300u, 300u, 450u, 600u}) {
    game.tick = t;
    recorder.recordActions(t, t == 450 ? std::span<const Action* const>() : std::span<const Action* const>(one));
  }
  std::vector<std::uint32_t> ticks;
  for (const auto& c : recorder.replay().checkpoints) ticks.push_back(c.tick);
  EXPECT_EQ(ticks, (std::vector<std::uint32_t>{300, 600}));  // never at 0, once per tick
  EXPECT_EQ(recorder.replay().actions.size(), 5u);

  recorder.recordChatMessage(601, "Bob", "gg");
  recorder.recordTaunt(602, "Alice", 7);
  // Names are turned into player numbers, Bob to 1 and Alice to 0, and the taunt number is stored
  // as text. A name the game does not know, such as Eve below, throws.
  EXPECT_EQ(recorder.replay().events, (std::vector<ReplayEventRecord>{{601, ReplayEventType::Chat, 1, "gg"},
                                                                      {602, ReplayEventType::Taunt, 0, "7"}}));
  EXPECT_EQ(thrown([&] { recorder.recordChatMessage(603, "Eve", "hi"); }),
            "Replay player is not registered in the canonical PlayerList");

  game.tick = 777;
  const Replay done = recorder.finish(777, 123.5);
  EXPECT_EQ(done.header.finishedTick, 777u);
  EXPECT_EQ(done.header.timestamp, 123.5);
  // The returned replay gets a closing checkpoint at tick 777, which is no multiple of 300. The
  // recorder's own replay keeps just the two from 300 and 600.
  EXPECT_EQ(done.checkpoints.back(), (HashCheckpoint{777, game.getHash()}));
  EXPECT_EQ(recorder.replay().checkpoints.size(), 2u);  // the running replay goes on unchanged
}

TEST(ReplayTurnManager, PlaysARecordedMatchToItsEndVerifyingEveryCheckpoint) {
  RecordedMatch match(1500);
  Replay replay = match.recorder.finish(match.game.tick, 1);
  replay.events.push_back({600, ReplayEventType::Chat, 1, "gg"});
  // Ticks 300, 600, 900 and 1200 plus the closing one at 1500 make five.
  ASSERT_GE(replay.checkpoints.size(), 5u);

  auto manager = playback(replay);
  manager.init();
  std::vector<std::uint32_t> eventTicks;
  // Taken after init and valid for this test because the manager is not rewound, which would
  // replace the game.
  auto* game = static_cast<TurnGameDouble*>(&manager.currentGame());
  manager.onReplayEvent.subscribe([&](const ReplayEventRecord& e) { eventTicks.push_back(game->tick); });
  int finished = 0;
  manager.onFinished.subscribe([&] { ++finished; });

  EXPECT_EQ(playToEnd(manager), 1500);
  EXPECT_TRUE(manager.isFinished());
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(game->getHash(), match.game.getHash());
  std::vector<std::string> recorded;  // the fillers were never recorded
  for (const auto& p : match.game.processed) {
    if (p != "P0:NoAction") recorded.push_back(p);
  }
  EXPECT_EQ(game->processed, recorded);
  EXPECT_NE(std::find(recorded.begin(), recorded.end(), "P0:ObserveGame"), recorded.end());
  EXPECT_EQ(eventTicks, (std::vector<std::uint32_t>{601}));  // emitted after the tick of 600 ran
  EXPECT_FALSE(manager.doGameTurn(0));
}

TEST(ReplayTurnManager, ChangedPayloadByteIsADesyncAtTheNextCheckpoint) {
  RecordedMatch match(1000);
  Replay replay = match.recorder.finish(match.game.tick, 1);
  // The first record after tick 300 (the ping of tick 350), one byte changed.
  auto record = std::find_if(replay.actions.begin(), replay.actions.end(), [](auto& r) { return r.tick > 300; });
  ASSERT_NE(record, replay.actions.end());
  // The payload keeps its length, so the record still decodes and is processed without complaint.
  // Only the hash drifts: checkpoint 300 has already passed, and 600 is the first one after the
  // change.
  record->payload[2] ^= 1;

  auto manager = playback(replay);
  manager.init();
  const auto expected = [&] {
    for (const auto& c : replay.checkpoints)
      if (c.tick == 600) return c.hash;
    return 0u;
  }();
  const std::string message = thrown([&] { playToEnd(manager); });
  // The actual hash can be read after the throw because playback stopped with the game still at
  // tick 600, where the mismatch was found.
  EXPECT_EQ(message, "[ReplayTurnManager] Desync detected at tick 600: expected=" + std::to_string(expected) +
                         ", actual=" + std::to_string(manager.currentGame().getHash()));
  EXPECT_EQ(manager.currentGame().currentTick(), 600u);
}

TEST(ReplayTurnManager, FailingRecordIsLoggedAndPlaybackGoesOn) {
  TurnGameDouble game;
  ReplayRecorder recorder(game, header());
  Replay replay = recorder.finish(0, 0);
  replay.header.finishedTick = 10;
  // Clears the checkpoint that finish added, so no hash comparison can interrupt playback and only
  // the records below matter. The finished tick was raised to 10 to give them time to run.
  replay.checkpoints.clear();
  // Each row is tick, player, action type and payload. The first throws inside the game because
  // its second byte is 'b', the second fails with type 200, and the third is a valid ping that
  // must still be processed.
  replay.actions = {{2, 0, 4, {0, 'b', 0}}, {3, 0, 200, {}}, {4, 0, 13, {1, 0, 2, 0}}};
  auto manager = playback(replay);
  manager.init();
  LogCapture log;
  EXPECT_EQ(playToEnd(manager), 10);
  EXPECT_TRUE(log.contains("[ReplayTurnManager] Failed to replay action at tick 2: boom"));
  EXPECT_TRUE(log.contains("[ReplayTurnManager] Failed to replay action at tick 3:"));
  EXPECT_EQ(static_cast<TurnGameDouble&>(manager.currentGame()).processed,
            (std::vector<std::string>{"P0:PingLocation"}));
}

TEST(ReplayTurnManager, RefusesOtherEnginesModsAndMaps) {
  const ReplayHeader h = header();
  // header() carries engine "1.0" and mod hash "mods", so this call matches on both and each of
  // the next two changes just one value.
  EXPECT_EQ(thrown([&] { checkReplayPlayable(h, "1.0", "mods"); }), "no error");
  EXPECT_EQ(thrown([&] { checkReplayPlayable(h, "1.1", "mods"); }), "GUI:ReplayVersionMismatch");
  EXPECT_EQ(thrown([&] { checkReplayPlayable(h, "1.0", "other"); }), "GUI:ReplayModMismatch");
  EXPECT_EQ(thrown([&] { checkMapDigest("abc", "abd"); }), "Map digest mismatch");
}

TEST(ReplayTurnManager, RewindStartsOverAndTheSpeedButtonCycles) {
  RecordedMatch match(700);
  auto manager = playback(match.recorder.finish(match.game.tick, 1));
  manager.init();
  // 400 turns go past the checkpoint at 300, so after the rewind that checkpoint has to be met and
  // verified a second time.
  for (int i = 0; i < 400; ++i) manager.doGameTurn(0);
  const auto* first = &manager.currentGame();
  manager.rewind();
  EXPECT_NE(&manager.currentGame(), first);
  EXPECT_EQ(manager.currentGame().currentTick(), 0u);
  EXPECT_EQ(playToEnd(manager), 700);
  EXPECT_TRUE(manager.isFinished());

  std::vector<double> speeds;
  for (int i = 0; i < 6; ++i) {
    manager.cycleSpeed();
    speeds.push_back(manager.currentGame().desiredSpeed().value());
  }
  // The speed doubles from 1 up to 16 and then wraps to 1. Six presses therefore end at 2.
  EXPECT_EQ(speeds, (std::vector<double>{2, 4, 8, 16, 1, 2}));
  manager.pause();
  EXPECT_EQ(manager.currentGame().desiredSpeed().value(), kPausedSpeed);
  manager.play();
  EXPECT_FALSE(manager.isPaused());
  // Play returns to speed 1, not to the 2 that was set before the pause. LocalTurnManager differs
  // here: its resume goes back to the earlier speed.
  EXPECT_EQ(manager.currentGame().desiredSpeed().value(), 1);
}

TEST(Saves, ResumeReplaysTheSaveThenRestoresItsStateAndRecordsOn) {
  RecordedMatch match(450);
  // Set once tick 450 is reached, so it is part of the save's closing hash but of no earlier
  // checkpoint.
  match.game.bonus = 5;  // a value no action makes: only the saved world state brings it back
  const Replay save = match.manager.createCheckpointReplay(SaveKind::User, "Map", 99);
  // The minutes come from the tick count at 15 ticks a second: 450 ticks are 30 seconds, which
  // gives 0.
  EXPECT_EQ(save.header.name, "[SAVE] Map - 0min");
  EXPECT_EQ(save.header.finishedTick, 450u);
  ASSERT_TRUE(save.worldState);
  EXPECT_EQ(save.extensionState, "ext");
  EXPECT_EQ(save.checkpoints.back(), (HashCheckpoint{450, match.game.getHash()}));

  TurnGameDouble resumed;
  ActionQueue queue;
  // The recorder starts from the save's content, and its name loses the "[SAVE] " prefix. The
  // replayed actions must not be recorded again, which the comparison with save.actions below
  // checks.
  ReplayRecorder recorder = ReplayRecorder::continuing(resumed, save);
  TurnManager manager(resumed, queue, factory(), &recorder);
  manager.resumeFrom(save);
  manager.init();
  EXPECT_TRUE(manager.isResuming());
  while (manager.isResuming()) {
    // Had one of these pings got through, it would show as an extra recorded action or a different
    // hash at tick 450.
    queue.push(ping(999));  // input while resuming is dropped
    manager.doGameTurn(0);
  }
  EXPECT_EQ(resumed.tick, 450u);
  EXPECT_EQ(resumed.getHash(), save.checkpoints.back().hash);
  EXPECT_EQ(recorder.replay().header.name, "Map - 0min");
  EXPECT_EQ(recorder.replay().actions, save.actions);

  // Both go on alike from the resume point.
  match.run(300);
  TurnGameDouble& g = resumed;
  // Repeats the ping schedule of RecordedMatch::run from the same tick, 450, so equal input must
  // give equal hashes and equal recorded actions at 750.
  for (std::uint32_t i = 0; i < 300; ++i) {
    if (g.tick % 50 == 0) queue.push(ping(static_cast<std::uint16_t>(g.tick)));
    manager.doGameTurn(0);
  }
  EXPECT_EQ(resumed.getHash(), match.game.getHash());
  EXPECT_EQ(recorder.replay().actions, match.recorder.replay().actions);
}

TEST(Saves, PlayingASaveToItsEndRestoresTheWorldStateThenChecksTheFinishedTick) {
  RecordedMatch match(500);
  match.game.bonus = 3;
  const Replay save = match.manager.createCheckpointReplay(SaveKind::Auto, std::nullopt, 1);
  // Without a map name the title falls back to "Skirmish"; an empty name does the same in the
  // capture failure test.
  EXPECT_EQ(save.header.name, "[AUTO] Skirmish - 0min");

  auto manager = playback(save);
  manager.init();
  EXPECT_EQ(playToEnd(manager), 500);
  EXPECT_TRUE(manager.isFinished());
  EXPECT_EQ(manager.currentGame().getHash(), match.game.getHash());

  Replay broken = save;
  // The double expects three numbers and throws on this text. Playback runs normally up to tick
  // 500, where the restore is tried and its error is wrapped with the tick.
  broken.worldState = "garbage";
  auto refused = playback(broken);
  refused.init();
  EXPECT_EQ(thrown([&] { playToEnd(refused); }),
            "[ReplayTurnManager] Cannot restore world state at tick 500: Invalid world state: expected three numbers");
  EXPECT_TRUE(refused.getErrorState());

  // Without the saved state the bonus is missing: the finished tick's hash tells.
  Replay stateless = save;
  stateless.worldState.reset();
  auto desynced = playback(stateless);
  desynced.init();
  // Checkpoint 300 still agrees, as the bonus was set only after the last tick had run, so the
  // mismatch first appears at 500.
  EXPECT_NE(thrown([&] { playToEnd(desynced); }).find("Desync detected at tick 500"), std::string::npos);
}

TEST(Saves, ResumeWithoutARestorerStopsWithItsMessage) {
  RecordedMatch match(30);
  const Replay save = match.manager.createCheckpointReplay(SaveKind::User, "Map", 1);
  TurnGameDouble resumed;
  resumed.canRestore = false;
  ActionQueue queue;
  TurnManager manager(resumed, queue, factory());
  manager.resumeFrom(save);
  manager.init();
  std::string message = "no error";
  // The first exception ends the loop and keeps its message. The limit of 40 leaves room beyond
  // the 30 saved ticks, so a resume that never fails ends the test with "no error" instead of
  // hanging.
  for (int i = 0; i < 40 && message == "no error"; ++i) message = thrown([&] { manager.doGameTurn(0); });
  EXPECT_EQ(message, "Saved world state cannot be restored");
  // All 30 saved ticks were replayed before the restore was refused. From then on the error state
  // makes further turns return false.
  EXPECT_EQ(resumed.tick, 30u);
  EXPECT_TRUE(manager.getErrorState());
  EXPECT_FALSE(manager.doGameTurn(0));
}

TEST(Saves, CaptureFailureLeavesThatPartOut) {
  struct NoCapture : TurnGameDouble {
    std::string captureWorldState() const override { throw std::runtime_error("objects not ready"); }
  } game;
  ActionQueue queue;
  ReplayRecorder recorder(game, header());
  TurnManager manager(game, queue, factory(), &recorder);
  manager.init();
  // 1800 ticks at 15 a second are 120 seconds, hence the "2min" in the name below.
  for (int i = 0; i < 1800; ++i) manager.doGameTurn(0);
  LogCapture log;
  const Replay save = manager.createCheckpointReplay(SaveKind::User, "", 1);
  EXPECT_FALSE(save.worldState);
  EXPECT_EQ(save.extensionState, "ext");
  EXPECT_TRUE(log.contains("objects not ready"));
  EXPECT_EQ(save.header.name, "[SAVE] Skirmish - 2min");
}

TEST(FrameTicker, RunsTheDueTicksWithinTheBudgetAndInterpolates) {
  TurnGameDouble game;
  ActionQueue queue;
  LocalTurnManager manager(game, queue, factory());
  manager.init();  // 1000/15 ms a tick
  const double turn = 1000.0 / 15;
  double clock = 0;
  FrameTicker ticker({true, 0});
  // Frame time and budget clock are separate: `now` decides how many ticks are due, while `clock`
  // measures the time spent running them. It stays at 0 here, so the budget never runs out for
  // this ticker.
  const auto frame = [&](double now) { return ticker.onFrame(manager, now, [&] { return clock; }); };

  EXPECT_EQ(frame(0).ticksRun, 0);  // starts counting
  auto r = frame(turn * 3.5);
  EXPECT_EQ(r.ticksRun, 3);
  // Of the 3.5 turns that passed, 3 ran and half a turn is left over. At 3.75 the remainder is
  // still below one turn, so the next frame runs nothing.
  EXPECT_DOUBLE_EQ(r.interpolation, 0.5);
  EXPECT_EQ(frame(turn * 3.75).ticksRun, 0);

  // Over budget: the clock says 100 ms went by after the first tick.
  struct Slow : LocalTurnManager {
    using LocalTurnManager::LocalTurnManager;
    double* clock = nullptr;
    bool doGameTurn(double now) override {
      *clock += 60;
      return LocalTurnManager::doGameTurn(now);
    }
  } slow(game, queue, factory());
  slow.clock = &clock;
  slow.init();
  FrameTicker budgeted({true, 0});
  budgeted.onFrame(slow, 0, [&] { return clock; });
  // Ten turns are due, about 667 ms, so the budget is 100 ms. Each turn moves the clock by 60: the
  // second starts at 60, still under the limit, and at 120 the ticker stops.
  EXPECT_EQ(budgeted.onFrame(slow, turn * 10, [&] { return clock; }).ticksRun, 2);  // min(100, 10 turns)

  FrameTicker noSkip({false, 0});
  noSkip.onFrame(manager, 0, {});
  // With the first setting false, a frame runs one tick even though five are due.
  EXPECT_EQ(noSkip.onFrame(manager, turn * 5, {}).ticksRun, 1);

  FrameTicker background;
  background.onBackgroundTimer(manager, 0);
  // Fifteen turns take 1000 ms, so 1001 leaves a small margin over the fifteenth and is far short
  // of a sixteenth.
  EXPECT_EQ(background.onBackgroundTimer(manager, 1001).ticksRun, 15);
}

TEST(FrameTicker, WaitingManagerRunsOneTickAndAFailurePutsItInErrorState) {
  struct Flaky : TurnManagerBase {
    TurnGameDouble game;
    std::vector<bool> answers;  // true advances, false waits; past the end it throws
    std::size_t calls = 0;
    Flaky() : TurnManagerBase(&game) {}
    bool doGameTurn(double) override {
      // The throw comes before the counter is raised, so a failing call is not counted and `calls`
      // stays at the number of answers used.
      if (calls >= answers.size()) throw std::runtime_error("lost");
      return answers[calls++];
    }
  } manager;
  manager.init();
  manager.answers = {false, true, true, true};
  const double turn = manager.getTurnMillis();
  FrameTicker ticker;
  ticker.onFrame(manager, 0, {});
  EXPECT_EQ(ticker.onFrame(manager, turn * 4, {}).ticksRun, 0);  // waiting: stop at once
  EXPECT_EQ(manager.calls, 1u);
  EXPECT_EQ(ticker.onFrame(manager, turn * 4, {}).ticksRun, 1);  // after waiting: one tick only
  // Counted from time 0, three turns are due by now and one has run, so two remain. They use up
  // the last two answers, and the next call, at six turns, throws.
  EXPECT_EQ(ticker.onFrame(manager, turn * 3, {}).ticksRun, 2);
  EXPECT_EQ(ticker.onFrame(manager, turn * 6, {}).error, "lost");
  EXPECT_TRUE(manager.getErrorState());
  // More turns are due by now, but the error state set by the failure keeps the ticker from
  // running them.
  EXPECT_EQ(ticker.onFrame(manager, turn * 9, {}).ticksRun, 0);
  EXPECT_EQ(manager.calls, 4u);
}
