/*
 * Turns a named host command with JSON arguments into a CommandReply. dispatch_command checks the
 * arguments, then either calls the handler directly or gives it to runOffMainThread, which runs it
 * on a BlockingPool and sends the reply through postToMain. The task carries its own copies of the
 * handler, the arguments and postToMain, so a queued import does not go back to the context.
 */
#include "host/app/commands.h"

#include <exception>
#include <memory>

#include "host/game_import.h"
#include "host/mod_import.h"

namespace kestrum::host {
namespace {

using Json = nlohmann::json;

// dump() without an indent gives compact text and throws on a string that is not valid UTF-8. The
// import commands call this inside their task, so such a throw becomes a failed reply.
CommandReply fromJson(const Expected<nlohmann::ordered_json>& result) {
  if (!result) return {false, result.error()};
  return {true, result.value().dump()};
}

// Success without a value still has to be valid JSON for the page, hence the text null and not an
// empty string.
CommandReply fromVoid(const Expected<void>& result) {
  if (!result) return {false, result.error()};
  return {true, "null"};
}

// The channel checks arguments before a command runs.
std::string argumentError(const std::string& command, const std::string& name, const char* expected) {
  return "Invalid arguments for host command " + command + ": " + name + " must be " + expected;
}

bool readString(const Json& args, const char* name, std::string& out) {
  if (!args.is_object()) return false;
  const auto it = args.find(name);
  if (it == args.end() || !it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// Items are appended as they are checked, so after a false return `out` can hold the ones before
// the bad item: ["a", 1] leaves "a". An empty array passes.
bool readStringArray(const Json& args, const char* name, std::vector<std::string>& out) {
  if (!args.is_object()) return false;
  const auto it = args.find(name);
  if (it == args.end() || !it->is_array()) return false;
  for (const auto& item : *it) {
    if (!item.is_string()) return false;
    out.push_back(item.get<std::string>());
  }
  return true;
}

// Rethrowing lets the catch clauses sort the error by type; a thrown int, for example, ends as
// "unknown error".
std::string describeException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// Runs `task` on `pool` and answers through the main thread. A throw becomes
// the reply `failurePrefix` + what was thrown.
void runOffMainThread(CommandContext& context, BlockingPool* pool, std::string failurePrefix,
                      std::function<CommandReply()> task, std::function<void(CommandReply)> reply) {
  auto post = context.postToMain;
  // Shared because two places may answer: the queued task, or the last line here when the task was
  // not queued. Moving `reply` into the task would leave that line nothing to call.
  auto shared = std::make_shared<std::function<void(CommandReply)>>(std::move(reply));
  const bool queued = pool && pool->submit([task = std::move(task), post, shared, failurePrefix] {
    CommandReply result;
    try {
      result = task();
    } catch (...) {
      result = {false, failurePrefix + describeException(std::current_exception())};
    }
    post([shared, result] { (*shared)(result); });
  });
  // Answers on the calling thread, for a null pool as well as a refused task. One reply per
  // command relies on a refused task never running.
  if (!queued) (*shared)({false, failurePrefix + "the blocking pool could not start the task"});
}

}  // namespace

CommandHandlers default_command_handlers() {
  return CommandHandlers{import_game_directory, import_mod_source, delete_mod_import};
}

void dispatch_command(CommandContext& context, const std::string& command, const Json& args,
                      std::function<void(CommandReply)> reply) {
  if (command == "import_game_directory") {
    std::string sourcePath;
    if (!readString(args, "sourcePath", sourcePath)) {
      return reply({false, argumentError(command, "sourcePath", "a string")});
    }
    auto handler = context.handlers.importGameDirectory;
    return runOffMainThread(
        context, context.gameImportLane,
        "Desktop game import task failed: ", [handler, sourcePath] { return fromJson(handler(sourcePath)); },
        std::move(reply));
  }

  if (command == "delete_mod_import") {
    std::string token;
    if (!readString(args, "token", token)) return reply({false, argumentError(command, "token", "a string")});
    // Runs in place, so the reply is called before dispatch_command returns.
    return reply(fromVoid(context.handlers.deleteModImport(token)));
  }

  if (command == "import_mod_source") {
    std::vector<std::string> sourcePaths;
    std::string sourceKind;
    if (!readStringArray(args, "sourcePaths", sourcePaths)) {
      return reply({false, argumentError(command, "sourcePaths", "an array of strings")});
    }
    if (!readString(args, "sourceKind", sourceKind)) {
      return reply({false, argumentError(command, "sourceKind", "a string")});
    }
    auto handler = context.handlers.importModSource;
    return runOffMainThread(
        context, context.pool, "Desktop mod import task failed: ",
        [handler, sourcePaths, sourceKind] { return fromJson(handler(sourcePaths, sourceKind)); }, std::move(reply));
  }

  reply({false, "Unknown host command: " + command});
}

}  // namespace kestrum::host
