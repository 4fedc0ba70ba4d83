#include "sim/game/event_bus.h"

#include <stdexcept>
#include <string>

namespace kestrum::sim {

EventBus::List& EventBus::listFor(Lists& lists, GameEventType type) {
  const auto index = static_cast<std::size_t>(type);
  if (index >= kGameEventTypeCount) throw std::out_of_range("Unknown game event type " + std::to_string(index));
  return lists.byType[index];
}

Unsubscribe EventBus::subscribeTo(List& list, Handler handler) {
  const std::uint64_t id = list.add(std::move(handler));
  // The list lives inside lists_; the weak owner tells whether it still does.
  return [weak = std::weak_ptr<Lists>(lists_), list = &list, id] {
    if (auto alive = weak.lock()) list->remove(id);
  };
}

Unsubscribe EventBus::subscribe(Handler handler) { return subscribeTo(lists_->all, std::move(handler)); }

Unsubscribe EventBus::subscribe(GameEventType type, Handler handler) {
  return subscribeTo(listFor(*lists_, type), std::move(handler));
}

void EventBus::dispatch(const GameEvent& event) {
  const auto lists = lists_;
  List& typed = listFor(*lists, event.type());
  // Both groups are held open from the start, so that the bounds taken now
  // stay the set of handlers this event goes to.
  DispatchScope allScope(lists->all);
  DispatchScope typedScope(typed);
  const std::size_t allCount = lists->all.entryCount();
  const std::size_t typedCount = typed.entryCount();
  lists->all.callFirst(allCount, event);
  typed.callFirst(typedCount, event);
}

std::size_t EventBus::handlerCount() const { return lists_->all.size(); }

std::size_t EventBus::handlerCount(GameEventType type) const { return listFor(*lists_, type).size(); }

}  // namespace kestrum::sim
