/*
 * Writes processed actions as text lines to a sink, skipping those with nothing to show.
 */
#include "sim/turns/action_logger.h"

#include "base/log.h"

namespace kestrum::sim::turns {

ActionLogger::ActionLogger(Sink sink) : sink_(std::move(sink)) {
  // Filled in here so that log() can call the sink without testing it.
  if (!sink_) sink_ = [](std::string_view line) { logInfo(line); };
}

std::string ActionLogger::formatLine(std::uint32_t tick, std::string_view playerName, std::string_view text) {
  // Player "Ann", tick 12 and text "x" give "(Ann)@12: x".
  return "(" + std::string(playerName) + ")@" + std::to_string(tick) + ": " + std::string(text);
}

void ActionLogger::log(std::uint32_t tick, std::string_view playerName, const Action& action,
                       const ActionNames& names) const {
  if (action.actionType() == ActionType::NoAction) return;
  const auto text = action.print(names);
  if (text.empty()) return;
  sink_(formatLine(tick, playerName, text));
}

}  // namespace kestrum::sim::turns
