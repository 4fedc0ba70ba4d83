/*
 * Turns each game event into a plain record and queues it until the caller drains the queue.
 * Construction subscribes record to the game's events, and drainInto hands over what has
 * collected, in arrival order. The subscription captures this object, so the destructor has to end
 * it, and the game must still exist at that point.
 */
#include "sim/session/event_buffer.h"

#include "data/rules/object_rules.h"
#include "sim/game/attacker_info.h"
#include "sim/game/game.h"
#include "sim/game/game_events.h"
#include "sim/objects/game_object.h"
#include "sim/objects/techno.h"
#include "sim/players/player.h"

namespace kestrum::sim {

EventBuffer::EventBuffer(Game& game) : game_(game) {
  unsubscribe_ = game.events.subscribe([this](const GameEvent& event) { record(event); });
}

EventBuffer::~EventBuffer() {
  if (unsubscribe_) unsubscribe_();
}

// Clearing first keeps the caller's old records from returning to the queue. The swap then leaves
// this buffer with the caller's former storage, so two allocations alternate between drains.
void EventBuffer::drainInto(std::vector<BufferedEvent>& into) {
  into.clear();
  into.swap(events_);
}

namespace {

// What the view needs of the event's object, taken while it is still alive.
void describe(BufferedEvent& out, const GameObject& object) {
  out.objectId = object.id;
  out.objectType = object.rules.index;
  const auto& p = object.position.worldPosition;
  out.x = p.x;
  out.y = p.y;
  out.z = p.z;
  if (const auto* techno = dynamic_cast<const Techno*>(&object); techno && techno->owner)
    out.player = techno->owner->playerListIndex();
}

}  // namespace

void EventBuffer::record(const GameEvent& event) {
  BufferedEvent out;
  out.type = static_cast<std::uint32_t>(event.type());
  out.tick = static_cast<std::uint32_t>(game_.currentTick());
  if (const auto* e = dynamic_cast<const ObjectEvent*>(&event)) {
    describe(out, e->target);
  } else if (const auto* destroy = dynamic_cast<const ObjectDestroyEvent*>(&event)) {
    describe(out, destroy->target);
    if (destroy->attacker && destroy->attacker->obj) out.otherId = destroy->attacker->obj->id;
  } else if (const auto* change = dynamic_cast<const ObjectOwnerChangeEvent*>(&event)) {
    describe(out, change->target);
  } else if (const auto* discovered = dynamic_cast<const ObjectDiscoveredEvent*>(&event)) {
    describe(out, discovered->target);
    // Replaces the owner that describe stored: player 2's object discovered by player 0 is
    // recorded with player 0.
    out.player = discovered->player.playerListIndex();
  } else if (const auto* player = dynamic_cast<const PlayerEvent*>(&event)) {
    out.player = player->player.playerListIndex();
  }
  // An event that matches none of the casts is still queued, with its type and tick set and the
  // other fields at their defaults.
  events_.push_back(out);
}

}  // namespace kestrum::sim
