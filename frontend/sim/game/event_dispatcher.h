#pragma once
// EventDispatcher: a list of handlers called in subscription order.
//
// Model
// - subscribe(handler) appends the handler and returns its unsubscribe
//   function. Calling it removes the handler; calling it again, or after the
//   dispatcher is gone, does nothing.
// - dispatch(args...) calls, synchronously and in subscription order, the
//   handlers that were subscribed when the dispatch began and are still
//   subscribed when their turn comes. So a handler unsubscribed by an earlier
//   handler of the same dispatch is not called, and one subscribed during a
//   dispatch is first called by the next one, however deeply dispatches nest.
// - An exception from a handler propagates out of dispatch; the handlers after
//   it are not called for that dispatch, and the list stays consistent.
// - Removal during a dispatch only marks the entry; entries are compacted when
//   the outermost dispatch ends, so a running handler is never destroyed under
//   its own feet.
//
// HandlerList is the building block (EventBus holds one per event type and
// keeps several of them in one dispatch); EventDispatcher is the plain event
// that BoxedVar, the world registry and the game expose.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kestrum::sim {

using Unsubscribe = std::function<void()>;

template <class... Args>
class HandlerList {
 public:
  using Handler = std::function<void(Args...)>;

  std::uint64_t add(Handler handler) {
    const std::uint64_t id = nextId_++;
    entries_.push_back(std::make_unique<Entry>(Entry{id, std::move(handler), true}));
    ++live_;
    return id;
  }

  void remove(std::uint64_t id) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      Entry& entry = *entries_[i];
      if (entry.id != id || !entry.live) continue;
      entry.live = false;
      --live_;
      if (dispatching_ == 0) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }

  std::size_t size() const { return live_; }
  // Entries, including removed ones still awaiting compaction: the bound a
  // dispatch takes when it begins.
  std::size_t entryCount() const { return entries_.size(); }

  void beginDispatch() { ++dispatching_; }
  void endDispatch() {
    if (--dispatching_ == 0 && live_ != entries_.size()) {
      std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return !e->live; });
    }
  }

  // Calls the live handlers among the first `count` entries, in order. Only
  // between beginDispatch and endDispatch, so that no entry moves.
  void callFirst(std::size_t count, Args... args) {
    for (std::size_t i = 0; i < count; ++i) {
      Entry& entry = *entries_[i];
      if (entry.live) entry.handler(args...);
    }
  }

 private:
  struct Entry {
    std::uint64_t id;
    Handler handler;
    bool live;
  };
  std::vector<std::unique_ptr<Entry>> entries_;
  std::uint64_t nextId_ = 1;
  std::size_t live_ = 0;
  int dispatching_ = 0;
};

// Holds a dispatch open on a list for one scope, also when a handler throws.
template <class List>
class DispatchScope {
 public:
  explicit DispatchScope(List& list) : list_(list) { list_.beginDispatch(); }
  ~DispatchScope() { list_.endDispatch(); }
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;

 private:
  List& list_;
};

template <class... Args>
class EventDispatcher {
 public:
  using Handler = typename HandlerList<Args...>::Handler;

  EventDispatcher() = default;
  // Not copied or moved: a copy would share the handlers, and the unsubscribe
  // functions handed out refer to this dispatcher's list.
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;

  Unsubscribe subscribe(Handler handler) {
    const std::uint64_t id = list_->add(std::move(handler));
    return [weak = std::weak_ptr<HandlerList<Args...>>(list_), id] {
      if (auto list = weak.lock()) list->remove(id);
    };
  }

  void dispatch(Args... args) {
    // Keeps the list alive if a handler destroys the owner of this dispatcher.
    const auto list = list_;
    DispatchScope scope(*list);
    list->callFirst(list->entryCount(), args...);
  }

  std::size_t size() const { return list_->size(); }

 private:
  std::shared_ptr<HandlerList<Args...>> list_ = std::make_shared<HandlerList<Args...>>();
};

}  // namespace kestrum::sim
