#pragma once
// BoxedVar: a value with a change event, for the world values that others
// watch (the game's speed and desired speed, the next object id).
//
// Model
// - value() reads; setValue(v) stores v and, when it differs from the old
//   value, dispatches onChange(new value, old value) after storing it, so a
//   handler reads the new value from the box too. Setting an equal value
//   dispatches nothing.
// - postIncrement() is `value++`: it returns the old value and stores old + 1
//   through setValue (the object factory takes ids this way).
// - A box is not copied: its handlers belong to the one value they watch.
// - Handlers run synchronously inside setValue; presentation may listen but
//   nothing in the world may depend on a presentation handler.
#include <utility>

#include "sim/game/event_dispatcher.h"

namespace kestrum::sim {

template <class T>
class BoxedVar {
 public:
  BoxedVar() = default;
  explicit BoxedVar(T value) : value_(std::move(value)) {}

  const T& value() const { return value_; }

  void setValue(T value) {
    if (value == value_) return;
    T old = std::exchange(value_, std::move(value));
    // A copy: a handler that sets the box again must not change what the
    // handlers after it are told this change was.
    const T now = value_;
    onChange.dispatch(now, old);
  }

  T postIncrement() {
    T old = value_;
    setValue(old + 1);
    return old;
  }

  EventDispatcher<const T&, const T&> onChange;

 private:
  T value_{};
};

}  // namespace kestrum::sim
