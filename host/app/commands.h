#pragma once
// The page's three host commands. A call names the command and passes one JSON
// object of named arguments; the answer is compact JSON, or a plain error
// string that rejects the page's promise.
//
// delete_mod_import runs on the thread that delivered the call (the main
// thread). The two imports leave it, so that the window, the schemes and the
// other commands keep being answered while files are copied: import_mod_source
// runs on the blocking pool, several at once (each has its own token), and
// import_game_directory on a lane of its own with one worker, one import after
// another (they share the staging folder). Their replies are posted back to the
// main thread; a task that throws answers "Desktop mod import task failed: " or
// "Desktop game import task failed: " and the text of what it threw.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/app/blocking_pool.h"
#include "host/expected.h"

namespace kestrum::host {

struct CommandReply {
  bool ok = false;
  std::string text;  // compact JSON on success, the error string otherwise
};

// The command functions, swappable so dispatch can be tested on its own.
struct CommandHandlers {
  std::function<Expected<nlohmann::ordered_json>(const std::string& sourcePath)> importGameDirectory;
  std::function<Expected<nlohmann::ordered_json>(const std::vector<std::string>& sourcePaths,
                                                 const std::string& sourceKind)>
      importModSource;
  std::function<Expected<void>(const std::string& token)> deleteModImport;
};

CommandHandlers default_command_handlers();

struct CommandContext {
  CommandHandlers handlers;
  BlockingPool* pool = nullptr;            // mod imports
  BlockingPool* gameImportLane = nullptr;  // game imports; one worker
  // Runs a function on the main thread (the GTK shell posts to the main loop).
  std::function<void(std::function<void()>)> postToMain;
};

// Answers through `reply` exactly once, now or later (on the main thread).
void dispatch_command(CommandContext& context, const std::string& command, const nlohmann::json& args,
                      std::function<void(CommandReply)> reply);

}  // namespace kestrum::host
