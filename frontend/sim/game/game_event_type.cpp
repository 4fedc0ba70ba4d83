#include "sim/game/game_event_type.h"

#include <stdexcept>
#include <string>

namespace kestrum::sim {

// The array's declared size and the list must agree: one name per enum value.
static_assert(static_cast<std::size_t>(GameEventType::AresPreferredTargetingCell) + 1 == kGameEventTypeCount);

std::string_view gameEventTypeName(GameEventType type) {
  const auto index = static_cast<std::size_t>(type);
  if (index >= kGameEventTypeCount) throw std::out_of_range("Unknown game event type " + std::to_string(index));
  return kGameEventTypeNames[index];
}

std::optional<GameEventType> gameEventTypeFromName(std::string_view name) {
  for (std::size_t i = 0; i < kGameEventTypeCount; ++i) {
    if (kGameEventTypeNames[i] == name) return static_cast<GameEventType>(i);
  }
  return std::nullopt;
}

}  // namespace kestrum::sim
