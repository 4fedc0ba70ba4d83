#pragma once
// EventBus: how the world tells its listeners (HUD, sound, EVA, triggers,
// the page's event buffer) what happened.
//
// Model
// - Every event is a GameEvent, or a class derived from it that carries the
//   objects and values of its kind; type() says which kind.
// - subscribe(handler) listens to every event; subscribe(type, handler) to one
//   type. Both return an unsubscribe function (calling it twice, or after the
//   bus is gone, does nothing).
// - dispatch(event) calls, synchronously, first every handler subscribed to
//   all events, then every handler subscribed to event.type(), each group in
//   subscription order.
// - The handlers called are those subscribed when the dispatch began: one
//   subscribed during a dispatch (in either group) is first called by the next
//   dispatch; one unsubscribed before its turn comes is not called. Nested
//   dispatches from inside a handler follow the same rule.
// - Nothing in the world may depend on a presentation handler: the world never
//   reads back what a handler did.
#include <array>
#include <memory>

#include "sim/game/event_dispatcher.h"
#include "sim/game/game_event_type.h"

namespace kestrum::sim {

class GameEvent {
 public:
  explicit GameEvent(GameEventType type) : type_(type) {}
  virtual ~GameEvent() = default;
  GameEventType type() const { return type_; }

 private:
  GameEventType type_;
};

class EventBus {
 public:
  using Handler = std::function<void(const GameEvent&)>;

  EventBus() = default;
  EventBus(const EventBus&) = delete;
  EventBus& operator=(const EventBus&) = delete;

  Unsubscribe subscribe(Handler handler);
  Unsubscribe subscribe(GameEventType type, Handler handler);
  void dispatch(const GameEvent& event);

  // Live handlers for all events / for one type.
  std::size_t handlerCount() const;
  std::size_t handlerCount(GameEventType type) const;

 private:
  using List = HandlerList<const GameEvent&>;
  struct Lists {
    List all;
    std::array<List, kGameEventTypeCount> byType;
  };
  static List& listFor(Lists& lists, GameEventType type);
  Unsubscribe subscribeTo(List& list, Handler handler);

  std::shared_ptr<Lists> lists_ = std::make_shared<Lists>();
};

}  // namespace kestrum::sim
