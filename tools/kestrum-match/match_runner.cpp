/*
 * Runs one command from its words to an exit code, either simulating a new match or playing a
 * recorded one back, and prints world hashes along the way. Set-up follows a fixed order: parse,
 * mount the folder, prepare the map, then create the game, each step using the result of the one
 * before. In a new match one loop hashes, gathers the tick's actions, records them and advances
 * the session. Failures travel as exceptions to the single handler in runMatchCommand.
 */
#include "match_runner.h"

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>

#include "actions_file.h"
#include "base/version.h"
#include "data/content/match_preparation.h"
#include "data/content/mounted_content.h"
#include "game-mount/game_mount.h"
#include "game-mount/usage_error.h"
#include "match_command.h"
#include "object_dump.h"
#include "sim/game/game.h"
#include "sim/game/game_factory.h"
#include "sim/replays/game_options_json.h"
#include "sim/replays/replay.h"
#include "sim/replays/replay_recorder.h"
#include "sim/session/match_session.h"
#include "sim/turns/game_turns.h"
#include "sim/turns/replay_turn_manager.h"

namespace kestrum::tools {
namespace {

// Eleven chars hold "0x", eight digits and the terminator. Zero padding keeps the width fixed, so
// 31 prints as 0x0000001f.
std::string hex32(std::uint32_t value) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

std::string readTextFile(const std::string& path, const char* what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read the ") + what + " \"" + path + "\"");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Compares against the player list of the built game, so it can run only after the session exists.
// With two players, numbers 0 and 1 pass and 2 fails with its line number.
void checkPlayers(const std::vector<ScheduledAction>& actions, const sim::Game& game) {
  const auto players = game.playerList.getAll().size();
  for (const auto& action : actions)
    if (action.playerNumber >= players)
      throw ActionsFileError("actions line " + std::to_string(action.line) + ": the match has no player #" +
                             std::to_string(action.playerNumber));
}

sim::replays::ReplayHeader replayHeader(const MatchCommand& command, const sim::GameOptions& options) {
  sim::replays::ReplayHeader header;
  header.engineVersion = std::string(engineVersion());
  header.gameId = command.gameId;
  // The header keeps whole seconds, so 5000 ms is stored as 5. replay() multiplies by 1000 to seed
  // its game with the same start time.
  header.gameTimestamp = static_cast<std::uint32_t>(command.timestamp / 1000);
  header.gameOptions = sim::replays::gameOptionsToJson(options);
  std::vector<std::string> humans;
  for (const auto& human : options.humanPlayers) humans.push_back(human.name);
  header.name = sim::replays::defaultReplayName(
      humans, options.mapTitle.empty() ? std::nullopt : std::optional<std::string_view>(options.mapTitle));
  return header;
}

void writeReplayFile(const std::string& path, const sim::replays::Replay& replay) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << sim::replays::serializeReplay(replay);
  // Closing flushes the buffered bytes, so the test below sees a failed write as well as a failed
  // open. Testing before the close could miss an error in the last block.
  file.close();
  if (!file) throw std::runtime_error("cannot write the replay file \"" + path + "\"");
}

// Plays a replay back on its recorded map and players, printing the hash
// lines of the recorded run; a desync stops it with its message.
void replay(const MatchCommand& command, std::ostream& out) {
  const sim::replays::Replay recorded = sim::replays::parseReplay(readTextFile(*command.replayFile, "replay file"));
  // Done before the folder is mounted, so a replay that cannot be played ends early.
  sim::turns::checkReplayPlayable(recorded.header, engineVersion(), "");
  const sim::GameOptions options = sim::replays::gameOptionsFromJson(recorded.header.gameOptions);

  data::MountedContent content;
  data::PreparedMatch prepared;
  withRecordsHeld([&] {
    mountGameFolder(content, command.folder, profileFromOption(command.profile));
    prepared = data::prepareMatch(content, options.mapName);
    // The map is found by name, and the digest then shows whether it is the map the recording was
    // made on. Another map under the same name would make the simulation diverge.
    sim::turns::checkMapDigest(options.mapDigest, prepared.mapDigest);
  });
  // The callback holds prepared and options by reference. Both are declared before the manager and
  // so outlive it.
  sim::turns::ReplayTurnManager manager(recorded, [&](const sim::replays::ReplayHeader& header) {
    // Multiplying by 1000.0 works in double; a 32-bit product would wrap for present-day
    // timestamps.
    auto game = sim::createGame(prepared.content, options, header.gameId, header.gameTimestamp * 1000.0);
    game->init(sim::defaultLocalPlayer(*game));
    game->start();
    return std::make_unique<sim::turns::GameTurns>(std::move(game));
  });
  withRecordsHeld([&] { manager.init(); });
  const auto finished = recorded.header.finishedTick;
  while (true) {
    const auto tick = manager.currentGame().currentTick();
    // The finished tick is left to the "final" line. With K = 100 and 250 ticks the output is 0,
    // 100, 200 and then final 250.
    if (tick < finished && tick % command.hashEvery == 0) {
      out << tick << ' ' << hex32(manager.currentGame().getHash()) << '\n';
    }
    if (!manager.doGameTurn(0)) break;
  }
  out << "final " << finished << ' ' << hex32(manager.currentGame().getHash()) << '\n';
  out << "replay verified through tick " << finished << '\n';
  out.flush();
}

void run(const MatchCommand& command, std::ostream& out) {
  if (command.replayFile) return replay(command, out);
  // Read the actions first: a file that does not parse stops the run before any output.
  std::vector<ScheduledAction> scheduled;
  if (command.actionsFile) scheduled = parseActionsFile(readTextFile(*command.actionsFile, "actions file"));

  // Declared before the session, so it is destroyed after it.
  data::MountedContent content;
  std::unique_ptr<sim::MatchSession> session;
  sim::GameOptions options;
  // The set-up's warnings are printed once it succeeds; when it fails, its
  // one error line says what went wrong.
  withRecordsHeld([&] {
    mountGameFolder(content, command.folder, profileFromOption(command.profile));
    const auto prepared = data::prepareMatch(content, command.map);
    sim::MatchSetup setup;
    setup.content = prepared.content;
    setup.options =
        sim::skirmishOptions(*prepared.content,
                             {prepared.mapName, prepared.mapDigest, prepared.mapTitle,
                              static_cast<double>(prepared.mapSizeBytes), static_cast<double>(prepared.maxSlots)},
                             command.players, command.ais);
    setup.gameId = command.gameId;
    setup.timestamp = command.timestamp;
    // The setup is local to this callback, while the replay header needs the resolved options
    // later, so they are copied out.
    options = setup.options;
    session = std::make_unique<sim::MatchSession>(setup);
    // Checked for the whole schedule before the first tick, so a bad player number late in the
    // file does not surface halfway through a run.
    checkPlayers(scheduled, session->game());
  });

  std::optional<sim::replays::ReplayRecorder> recorder;
  if (command.recordFile) recorder.emplace(session->turnGame(), replayHeader(command, options));
  std::vector<sim::PlayerAction> due;
  std::vector<sim::replays::ReplayActionRecord> records;
  auto next = scheduled.begin();
  for (std::uint32_t tick = 0; tick < command.ticks; ++tick) {
    // Hashed before the tick's actions are applied, so the line for tick 0 describes the freshly
    // built world.
    if (tick % command.hashEvery == 0) out << tick << ' ' << hex32(session->getHash()) << '\n';
    due.clear();
    records.clear();
    // Relies on the schedule being sorted by tick: next only moves forward and stops at the first
    // later action. With actions at 3, 3 and 7, tick 3 takes two and tick 7 the third. Actions at
    // or beyond the tick count are never reached.
    for (; next != scheduled.end() && next->tick == tick; ++next) {
      due.push_back({next->playerNumber, next->actionType, next->payload});
      records.push_back({tick, next->playerNumber, next->actionType, next->payload});
    }
    // Called each tick, also with an empty list, and before runTick, so the recorder sees the
    // tick's actions before the world changes.
    if (recorder) recorder->recordWireActions(tick, records);
    session->runTick(due);
  }
  out << "final " << command.ticks << ' ' << hex32(session->getHash()) << '\n';
  if (recorder) writeReplayFile(*command.recordFile, recorder->finish(command.ticks, command.timestamp));
  if (command.dumpObjects) writeObjectDump(session->game(), out);
  out.flush();
}

}  // namespace

int runMatchCommand(std::span<const std::string> words, std::ostream& out, std::ostream& err) {
  setVerboseLogging(false);
  // Parsing sits inside the try as well, so a usage error takes the same path as a failed run.
  try {
    const MatchCommand command = parseMatchCommand(words);
    if (command.help) {
      out << kMatchUsage;
      return 0;
    }
    run(command, out);
    return 0;
  } catch (const std::exception& e) {
    // Flushed before the error is written, so hash lines already produced come out ahead of the
    // message.
    out.flush();
    err << "kestrum-match: " << e.what() << '\n';
    return kExitBadInput;
  }
}

}  // namespace kestrum::tools
