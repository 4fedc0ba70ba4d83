#include "match_runner.h"

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>

#include "actions_file.h"
#include "data/content/match_preparation.h"
#include "data/content/mounted_content.h"
#include "game-mount/game_mount.h"
#include "game-mount/usage_error.h"
#include "match_command.h"
#include "object_dump.h"
#include "sim/game/game.h"
#include "sim/session/match_session.h"

namespace kestrum::tools {
namespace {

std::string hex32(std::uint32_t value) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

std::string readActionsFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the actions file \"" + path + "\"");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void checkPlayers(const std::vector<ScheduledAction>& actions, const sim::Game& game) {
  const auto players = game.playerList.getAll().size();
  for (const auto& action : actions)
    if (action.playerNumber >= players)
      throw ActionsFileError("actions line " + std::to_string(action.line) + ": the match has no player #" +
                             std::to_string(action.playerNumber));
}

void run(const MatchCommand& command, std::ostream& out) {
  // Read the actions first: a file that does not parse stops the run before any output.
  std::vector<ScheduledAction> scheduled;
  if (command.actionsFile) scheduled = parseActionsFile(readActionsFile(*command.actionsFile));

  data::MountedContent content;
  std::unique_ptr<sim::MatchSession> session;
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
    session = std::make_unique<sim::MatchSession>(setup);
    checkPlayers(scheduled, session->game());
  });

  std::vector<sim::PlayerAction> due;
  auto next = scheduled.begin();
  for (std::uint32_t tick = 0; tick < command.ticks; ++tick) {
    if (tick % command.hashEvery == 0) out << tick << ' ' << hex32(session->getHash()) << '\n';
    due.clear();
    for (; next != scheduled.end() && next->tick == tick; ++next)
      due.push_back({next->playerNumber, next->actionType, next->payload});
    session->runTick(due);
  }
  out << "final " << command.ticks << ' ' << hex32(session->getHash()) << '\n';
  if (command.dumpObjects) writeObjectDump(session->game(), out);
  out.flush();
}

}  // namespace

int runMatchCommand(std::span<const std::string> words, std::ostream& out, std::ostream& err) {
  setVerboseLogging(false);
  try {
    const MatchCommand command = parseMatchCommand(words);
    if (command.help) {
      out << kMatchUsage;
      return 0;
    }
    run(command, out);
    return 0;
  } catch (const std::exception& e) {
    out.flush();
    err << "kestrum-match: " << e.what() << '\n';
    return kExitBadInput;
  }
}

}  // namespace kestrum::tools
