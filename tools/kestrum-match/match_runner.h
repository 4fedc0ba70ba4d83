#pragma once
// The core of kestrum-match, callable from tests: parse the command line,
// mount the folder, build the match, run its ticks and print the hashes.
//
// Output (`out`), byte for byte the same natively and under Node:
//   "T 0xHHHHHHHH"        before the actions of every tick T that is a multiple of K
//   "final N 0xHHHHHHHH"  after the last tick
//   with --dump-objects, then one line per spawned object in id order:
//   "ID KIND NAME OWNER RX RY TASKS"
// Bad input (a wrong command line, an unknown map, a set-up error, a line of
// the actions file that does not parse) writes one "kestrum-match: " line to
// `err` and returns 1; the engine's warnings of a failed mount are dropped.
#include <iosfwd>
#include <span>
#include <string>

namespace kestrum::tools {

int runMatchCommand(std::span<const std::string> words, std::ostream& out, std::ostream& err);

}  // namespace kestrum::tools
