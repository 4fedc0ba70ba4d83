#pragma once
// EventBuffer: the world's events as the page needs them, collected while
// ticks run and drained by the page once per frame.
//
// An event is kept as plain numbers (its type, the tick it happened in, the
// ids of the objects it concerns and a few values), so that it outlives its
// objects: the page still learns where a destroyed unit stood and who owned
// it after the object is gone. Events stay until drained; several ticks run
// inside one frame all reach the page.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/game/event_bus.h"

namespace kestrum::sim {

class Game;

struct BufferedEvent {
  std::uint32_t type = 0;        // GameEventType
  std::uint32_t tick = 0;        // the tick being run (or the one about to run, for actions)
  std::int32_t objectId = 0;     // the object the event is about, 0 for none
  std::int32_t otherId = 0;      // a second object (the attacker, the transport, ...), 0 for none
  std::int32_t player = -1;      // a player-list index the event names, -1 for none
  std::int32_t objectType = -1;  // the object's rules index, -1 for none
  double x = 0, y = 0, z = 0;    // the object's world position when the event happened
};

class EventBuffer {
 public:
  // Listens to every event of `game` until destroyed. The buffer must not
  // outlive the game.
  explicit EventBuffer(Game& game);
  ~EventBuffer();
  EventBuffer(const EventBuffer&) = delete;
  EventBuffer& operator=(const EventBuffer&) = delete;

  const std::vector<BufferedEvent>& pending() const { return events_; }
  // Hands the events over and starts an empty buffer. `into` keeps its
  // storage between frames.
  void drainInto(std::vector<BufferedEvent>& into);

 private:
  void record(const GameEvent& event);

  Game& game_;
  Unsubscribe unsubscribe_;
  std::vector<BufferedEvent> events_;
};

}  // namespace kestrum::sim
