// The match door: one MatchSession per match (sim/session/match_session.h),
// created from the page's mounted content, a map name and the match options.
//
// What crosses, and how often:
// - once per match: the static data (players, their colours, the map's size,
//   the type names of every object kind);
// - per user action: one action in its wire bytes (pushAction);
// - per frame: runFrame (the ticks due, through the turn manager; or
//   doGameTurn for one), then one drainEvents and one refreshSnapshot. The snapshot's columns and the event records
//   come back as typed-array views over the engine's memory, never as one call per object. A view is valid until the
//   next call into the session: a later call may grow the engine's memory, which detaches every view, so the wrapper
//   (match_session.ts) takes fresh ones after each refresh.
// Every method answers with the envelope of door.h. Nothing here writes to
// the world except through the action queue and the turn.
#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/content/engine.h"
#include "data/content/match_preparation.h"
#include "data/maps/map_file.h"
#include "data/rules/rules.h"
#include "engine/door.h"
#include "sim/game/game.h"
#include "sim/objects/game_object.h"
#include "sim/objects/techno.h"
#include "sim/players/player.h"
#include "sim/session/match_session.h"

namespace {

using emscripten::typed_memory_view;
using emscripten::val;
using kestrum::door::guard;
namespace sim = kestrum::sim;
namespace data = kestrum::data;

double numberOr(const val& object, const char* key, double fallback) {
  const val v = object[key];
  return v.isNumber() ? v.as<double>() : fallback;
}

std::string textOr(const val& object, const char* key, std::string fallback) {
  const val v = object[key];
  return v.isString() ? v.as<std::string>() : fallback;
}

std::vector<val> arrayOf(const val& object, const char* key) {
  std::vector<val> out;
  const val v = object[key];
  if (!v.isArray()) return out;
  const auto n = v["length"].as<std::size_t>();
  for (std::size_t i = 0; i < n; ++i) out.push_back(v[i]);
  return out;
}

template <typename T>
val view(const std::vector<T>& column) {
  return val(typed_memory_view(column.size(), column.data()));
}

class MatchSessionBinding {
 public:
  // options: {gameId = "0", timestamp = 0, players: [{name, countryId, colorId,
  // startPos, teamId}], ais: [{countryId, colorId, startPos, teamId} | null]};
  // -2 (or a missing value) is a random choice.
  val start(const std::string& mapName, val options) {
    return guard([&] {
      if (session_) throw std::logic_error("The match session has already started");
      auto prepared = data::prepareMatch(data::Engine::content(), mapName);
      std::vector<sim::HumanPlayerOptions> humans;
      for (const auto& p : arrayOf(options, "players")) {
        sim::HumanPlayerOptions h;
        h.name = textOr(p, "name", "Player");
        h.countryId = numberOr(p, "countryId", sim::kRandomChoice);
        h.colorId = numberOr(p, "colorId", sim::kRandomChoice);
        h.startPos = numberOr(p, "startPos", sim::kRandomChoice);
        h.teamId = numberOr(p, "teamId", -1);
        humans.push_back(std::move(h));
      }
      std::vector<sim::AiPlayerOptions> ais;
      for (const auto& a : arrayOf(options, "ais")) {
        sim::AiPlayerOptions ai;
        if (!a.isNull() && !a.isUndefined()) {
          ai.countryId = numberOr(a, "countryId", sim::kRandomChoice);
          ai.colorId = numberOr(a, "colorId", sim::kRandomChoice);
          ai.startPos = numberOr(a, "startPos", sim::kRandomChoice);
          ai.teamId = numberOr(a, "teamId", -1);
        }
        ais.push_back(ai);
      }
      sim::MatchSetup setup;
      setup.content = prepared.content;
      setup.options =
          sim::skirmishOptions(*prepared.content,
                               {prepared.mapName, prepared.mapDigest, prepared.mapTitle,
                                static_cast<double>(prepared.mapSizeBytes), static_cast<double>(prepared.maxSlots)},
                               std::move(humans), std::move(ais));
      setup.gameId = textOr(options, "gameId", "0");
      setup.timestamp = numberOr(options, "timestamp", 0);
      session_ = std::make_unique<sim::MatchSession>(setup);
      return staticData();
    });
  }

  val pushAction(int actionType, val bytes) {
    return guard([&] {
      std::vector<std::uint8_t> payload(bytes["length"].as<std::size_t>());
      if (!payload.empty()) val(typed_memory_view(payload.size(), payload.data())).call<void>("set", bytes);
      session().pushAction(static_cast<std::uint8_t>(actionType), payload);
    });
  }

  val doGameTurn(double now) {
    return guard([&] { return session().doGameTurn(now); });
  }

  // One display frame: the ticks due at `now` within the frame's budget
  // (measured with the page's clock). {ticksRun, interpolation, error?}.
  val runFrame(double now) {
    return guard([&] { return frameResult(session().runFrame(now, [] { return emscripten_get_now(); })); });
  }

  // The hidden page's 1-second timer: every due tick.
  val runBackground(double now) {
    return guard([&] { return frameResult(session().runBackground(now)); });
  }

  val currentTick() {
    return guard([&] { return session().game().currentTick(); });
  }

  val getHash() {
    return guard([&] { return static_cast<double>(session().getHash()); });
  }

  // {count, id, kind, typeIndex, owner, x, y, z, direction, turretDirection, health, flags}
  val refreshSnapshot() {
    return guard([&] {
      const auto& s = session().refreshSnapshot();
      val out = val::object();
      out.set("count", static_cast<double>(s.size()));
      out.set("id", view(s.id));
      out.set("kind", view(s.kind));
      out.set("typeIndex", view(s.typeIndex));
      out.set("owner", view(s.owner));
      out.set("x", view(s.x));
      out.set("y", view(s.y));
      out.set("z", view(s.z));
      out.set("direction", view(s.direction));
      out.set("turretDirection", view(s.turretDirection));
      out.set("health", view(s.health));
      out.set("flags", view(s.flags));
      return out;
    });
  }

  // The events since the last drain as records of 48 bytes: {count, ints
  // (Int32Array: type, tick, objectId, otherId, player, objectType and 6
  // words of the doubles), doubles (Float64Array: 3 words of the ints, x, y, z)}.
  val drainEvents() {
    return guard([&] {
      session().events().drainInto(drained_);
      static_assert(sizeof(sim::BufferedEvent) == 48);
      const auto* base = drained_.data();
      val out = val::object();
      out.set("count", static_cast<double>(drained_.size()));
      out.set("ints", val(typed_memory_view(drained_.size() * 12, reinterpret_cast<const std::int32_t*>(base))));
      out.set("doubles", val(typed_memory_view(drained_.size() * 6, reinterpret_cast<const double*>(base))));
      return out;
    });
  }

  // What the engine holds for one object, read the slow way (one call, by
  // id), for checks and debugging; null for an id not in the world.
  val debugObject(double id) {
    return guard([&] {
      const auto& world = session().game().world;
      if (!world.hasObjectId(id)) return val::null();
      const auto& object = world.getObjectById(id);
      val out = val::object();
      out.set("id", object.id);
      out.set("kind", static_cast<int>(object.type));
      out.set("name", object.name);
      out.set("x", object.position.worldPosition.x);
      out.set("y", object.position.worldPosition.y);
      out.set("z", object.position.worldPosition.z);
      if (const auto* tile = object.position.tile) {
        out.set("rx", tile->rx);
        out.set("ry", tile->ry);
      }
      return out;
    });
  }

  // One field of one object by id: the per-object getter the snapshot replaces
  // (kept for the benchmark that compares the two ways across the door).
  val debugObjectField(double id, int field) {
    return guard([&]() -> double {
      const auto& world = session().game().world;
      if (!world.hasObjectId(id)) return 0;
      const auto& object = world.getObjectById(id);
      const auto& p = object.position.worldPosition;
      switch (field) {
        case 0:
          return object.id;
        case 1:
          return static_cast<double>(object.type);
        case 2:
          return object.rules.index;
        case 3:
          return p.x;
        case 4:
          return p.y;
        case 5:
          return p.z;
        case 6:
          return object.isDestroyed ? 1 : 0;
        default:
          return object.isCrashing ? 1 : 0;
      }
    });
  }

  void dispose() { session_.reset(); }

 private:
  sim::MatchSession& session() {
    if (!session_) throw std::logic_error("The match session has not started");
    return *session_;
  }

  static val frameResult(const kestrum::sim::turns::FrameTicker::FrameResult& frame) {
    val out = val::object();
    out.set("ticksRun", frame.ticksRun);
    out.set("interpolation", frame.interpolation);
    if (frame.error) out.set("error", *frame.error);
    return out;
  }

  val staticData() {
    const auto& game = session().game();
    val players = val::array();
    for (const auto* player : game.playerList.getAll()) {
      val p = val::object();
      p.set("index", player->playerListIndex());
      p.set("name", player->name());
      p.set("country", player->country() ? val(player->country()->name) : val::null());
      p.set("colorId", player->color());
      const auto& colors = game.rules().getMultiplayerColors();
      if (player->color() >= 0 && player->color() < static_cast<double>(colors.size())) {
        const auto& rgb = colors[static_cast<std::size_t>(player->color())].rgb;
        val c = val::array();
        c.call<void>("push", rgb.r);
        c.call<void>("push", rgb.g);
        c.call<void>("push", rgb.b);
        p.set("color", c);
      }
      p.set("startLocation", player->startLocation());
      p.set("isAi", player->isAi());
      p.set("isNeutral", player->isNeutral());
      p.set("isObserver", player->isObserver());
      p.set("isLocal", player == session().localPlayer());
      players.call<void>("push", p);
    }
    const auto& size = game.map().file().fullSize;
    val map = val::object();
    map.set("name", game.gameOpts.mapName);
    map.set("width", size.width);
    map.set("height", size.height);
    val typeNames = val::object();
    for (auto kind :
         {data::ObjectType::Aircraft, data::ObjectType::Building, data::ObjectType::Infantry, data::ObjectType::Overlay,
          data::ObjectType::Smudge, data::ObjectType::Terrain, data::ObjectType::Vehicle}) {
      val names = val::array();
      for (const auto& [name, rules] : game.rules().allObjectRules(kind)) {
        const int index = rules->index;
        if (index >= 0) names.set(index, name);
      }
      typeNames.set(static_cast<int>(kind), names);
    }
    val out = val::object();
    out.set("players", players);
    out.set("map", map);
    out.set("typeNames", typeNames);
    return out;
  }

  std::unique_ptr<sim::MatchSession> session_;
  std::vector<sim::BufferedEvent> drained_;
};

}  // namespace

EMSCRIPTEN_BINDINGS(kestrum_match) {
  emscripten::class_<MatchSessionBinding>("MatchSession")
      .constructor<>()
      .function("start", &MatchSessionBinding::start)
      .function("pushAction", &MatchSessionBinding::pushAction)
      .function("doGameTurn", &MatchSessionBinding::doGameTurn)
      .function("runFrame", &MatchSessionBinding::runFrame)
      .function("runBackground", &MatchSessionBinding::runBackground)
      .function("currentTick", &MatchSessionBinding::currentTick)
      .function("getHash", &MatchSessionBinding::getHash)
      .function("refreshSnapshot", &MatchSessionBinding::refreshSnapshot)
      .function("drainEvents", &MatchSessionBinding::drainEvents)
      .function("debugObject", &MatchSessionBinding::debugObject)
      .function("debugObjectField", &MatchSessionBinding::debugObjectField)
      .function("dispose", &MatchSessionBinding::dispose);
}
