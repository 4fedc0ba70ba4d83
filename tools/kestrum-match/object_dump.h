#pragma once
// --dump-objects: one line per spawned object in id order,
//
//   ID KIND NAME OWNER RX RY TASKS
//
// KIND the object type's name ("Vehicle"), NAME its rules section, OWNER the
// owner's index in the player list (-1 for none), RX RY its cell, TASKS the
// type names of its top-level tasks joined by "," ("-" for none).
#include <iosfwd>

namespace kestrum::sim {
class Game;
}

namespace kestrum::tools {

void writeObjectDump(const sim::Game& game, std::ostream& out);

}  // namespace kestrum::tools
