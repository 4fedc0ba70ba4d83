#pragma once
// The actions file of kestrum-match: one action a line,
//
//   TICK PLAYERNUMBER ACTIONTYPE HEXPAYLOAD
//
// TICK the tick whose actions it joins, PLAYERNUMBER the player's index in
// the match's player list, ACTIONTYPE the wire number (0..15) or the type's
// name ("OrderUnits"), HEXPAYLOAD the payload bytes in the wire format as hex
// digits, "-" for none. Empty lines and lines starting with "#" are skipped.
// Within one tick the actions keep their order in the file.
//
// A line that does not parse fails with ActionsFileError naming its line
// number. A payload that parses as hex but does not fit its type is not an
// error here: such an action is invalid and does nothing, as one from a peer.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::tools {

class ActionsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ScheduledAction {
  std::uint32_t tick = 0;
  std::uint8_t playerNumber = 0;
  std::uint8_t actionType = 0;
  std::vector<std::uint8_t> payload;
  std::size_t line = 0;  // 1-based, for messages
};

// Sorted by tick; file order within a tick.
std::vector<ScheduledAction> parseActionsFile(std::string_view text);

}  // namespace kestrum::tools
