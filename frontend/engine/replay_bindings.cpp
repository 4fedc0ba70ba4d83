// Bindings of the replay file format for the page's replay store: the store
// keeps replay files as text and asks the engine for their header fields, to
// give a replay a new name and time, and to sanitize names. Every function
// answers with the envelope of door.h; a file the reader refuses is a
// ReplayFormatError with the reader's message.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>

#include "engine/door.h"
#include "sim/replays/replay.h"

namespace {

using emscripten::val;
namespace replays = kestrum::sim::replays;

// {version, engineVersion, modHash, gameId, gameTimestamp (s), finishedTick,
// timestamp (ms), gameOptions (JSON text), name}.
val parseReplayHeader(const std::string& text) {
  return kestrum::door::guard([&] {
    const auto header = replays::parseHeader(text);
    val out = val::object();
    out.set("version", header.version);
    out.set("engineVersion", header.engineVersion);
    out.set("modHash", header.modHash);
    out.set("gameId", header.gameId);
    out.set("gameTimestamp", static_cast<double>(header.gameTimestamp));
    out.set("finishedTick", static_cast<double>(header.finishedTick));
    out.set("timestamp", header.timestamp);
    out.set("gameOptions", header.gameOptions);
    out.set("name", header.name);
    return out;
  });
}

// The same replay under `name` (sanitized) and saved at `timestamp` (ms), as text.
val renameReplay(const std::string& text, const std::string& name, double timestamp) {
  return kestrum::door::guard([&] {
    auto replay = replays::parseReplay(text);
    replay.header.name = replays::sanitizeReplayName(name);
    replay.header.timestamp = timestamp;
    return replays::serializeReplay(replay);
  });
}

val sanitizeReplayName(const std::string& name) {
  return kestrum::door::guard([&] { return replays::sanitizeReplayName(name); });
}

}  // namespace

EMSCRIPTEN_BINDINGS(kestrum_replays) {
  emscripten::function("parseReplayHeader", &parseReplayHeader);
  emscripten::function("renameReplay", &renameReplay);
  emscripten::function("sanitizeReplayName", &sanitizeReplayName);
}
