#pragma once
// ActionLogger: the action log, one line per processed action,
// "(${player})@${tick}: ${text}". Invalid actions print nothing and are left
// out; so is the NoAction filler that every idle tick carries.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "sim/turns/actions.h"

namespace kestrum::sim::turns {

class ActionLogger {
 public:
  using Sink = std::function<void(std::string_view line)>;
  // Without a sink the lines go to the engine log (base/log.h, info level).
  explicit ActionLogger(Sink sink = {});

  void log(std::uint32_t tick, std::string_view playerName, const Action& action, const ActionNames& names) const;
  static std::string formatLine(std::uint32_t tick, std::string_view playerName, std::string_view text);

 private:
  Sink sink_;
};

}  // namespace kestrum::sim::turns
