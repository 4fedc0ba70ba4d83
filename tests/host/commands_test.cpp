/*
 * Runs host commands through dispatch_command with fake handlers, real worker pools and a
 * hand-driven main loop. A command's name and JSON arguments select and feed a handler, and the
 * outcome comes back as a reply with an ok flag and a text. Deletions and rejected calls answer on
 * the calling thread; imports run on a worker and post their reply, which stays unseen until the
 * test runs the loop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "host/app/commands.h"

namespace {

using kestrum::host::BlockingPool;
using kestrum::host::CommandContext;
using kestrum::host::CommandReply;
using kestrum::host::dispatch_command;
using kestrum::host::Expected;
using kestrum::host::make_error;
using Json = nlohmann::json;

// A stand-in for the main loop: posted work waits until the test runs it.
struct FakeMainLoop {
  // Guards pending, which workers fill through post while the test thread empties it in runOne.
  std::mutex mutex;
  std::deque<std::function<void()>> pending;
  std::condition_variable posted;

  void post(std::function<void()> work) {
    std::lock_guard lock(mutex);
    pending.push_back(std::move(work));
    posted.notify_all();
  }
  void runOne() {
    std::unique_lock lock(mutex);
    // The ten-second limit turns a lost reply into a test failure instead of a hang. ASSERT_TRUE
    // leaves only runOne, so the caller carries on and must cope with having no reply.
    ASSERT_TRUE(posted.wait_for(lock, std::chrono::seconds(10), [this] { return !pending.empty(); }));
    auto work = std::move(pending.front());
    pending.pop_front();
    // The work runs without the lock, so it may call post itself; the mutex is not recursive and
    // would otherwise deadlock.
    lock.unlock();
    work();
  }
};

class Commands : public ::testing::Test {
 protected:
  Commands() {
    // The context keeps pointers to the fixture's own pools, so it is usable only while the
    // fixture lives.
    context.pool = &pool;
    context.gameImportLane = &lane;
    context.postToMain = [this](std::function<void()> work) { loop.post(std::move(work)); };
    context.handlers.importGameDirectory = [this](const std::string& path) -> Expected<nlohmann::ordered_json> {
      if (path == "/explode") throw std::runtime_error("disk on fire");
      // Written on a worker and read by the test after runOne. The loop's mutex, taken first by
      // post and then by runOne, orders the two accesses. A path of "/explode" throws before this
      // line and leaves the old value.
      lastPath = path;
      // ordered_json keeps insertion order, which lets the tests compare the reply text exactly.
      nlohmann::ordered_json result;
      result["fileCount"] = 2;
      result["totalBytes"] = 10;
      return result;
    };
    context.handlers.deleteModImport = [](const std::string& token) -> Expected<void> {
      // A returned error, unlike the exceptions in the import handlers, is an ordinary result and
      // reaches the caller with its text unchanged.
      if (token == "bad") return make_error("Invalid mod import token");
      return {};
    };
    context.handlers.importModSource = [](const std::vector<std::string>& paths,
                                          const std::string& kind) -> Expected<nlohmann::ordered_json> {
      if (kind == "explode") throw std::runtime_error("boom");
      nlohmann::ordered_json result;
      result["token"] = "t1";
      result["count"] = paths.size();
      return result;
    };
  }

  CommandReply call(const std::string& command, const Json& args) {
    std::optional<CommandReply> got;
    // The callback fills a local by reference, so call must not return before an asynchronous
    // reply has run.
    dispatch_command(context, command, args, [&](CommandReply r) { got = r; });
    if (!got) loop.runOne();  // asynchronous commands answer through the main loop
    EXPECT_TRUE(got.has_value());
    // Falls back to a default reply when the wait timed out, so the test reports failures instead
    // of throwing on an empty optional.
    return got.value_or(CommandReply{});
  }

  BlockingPool pool{2};
  // The import order test relies on this lane running one task at a time.
  BlockingPool lane{1};
  FakeMainLoop loop;
  CommandContext context;
  std::string lastPath;
};

TEST_F(Commands, DispatchesByExactName) {
  auto ok = call("import_game_directory", {{"sourcePath", "/games/ra2"}});
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.text, R"({"fileCount":2,"totalBytes":10})");  // compact, members in order
  EXPECT_EQ(lastPath, "/games/ra2");

  EXPECT_EQ(call("delete_mod_import", {{"token", "t1"}}).text, "null");

  // Wrong case, a trailing space, an unlisted name and an empty name are all refused, and the
  // error repeats the name exactly as given.
  for (const char* name : {"Import_Game_Directory", "import_game_directory ", "open_file", ""}) {
    auto rejected = call(name, {{"sourcePath", "/x"}});
    EXPECT_FALSE(rejected.ok) << name;
    EXPECT_EQ(rejected.text, std::string("Unknown host command: ") + name);
  }
}

TEST_F(Commands, RejectsMissingOrMistypedArguments) {
  // Covers a missing member, a wrong type, an array in place of the object, a null, a bare string
  // where a list is needed, and a list with one bad element: {"/x", 3} fails as a whole.
  struct Case {
    const char* command;
    Json args;
  } cases[] = {
      {"import_game_directory", Json::object()},
      {"import_game_directory", {{"sourcePath", 5}}},
      {"import_game_directory", Json::array()},
      {"delete_mod_import", {{"token", nullptr}}},
      {"import_mod_source", {{"sourcePaths", "/x"}, {"sourceKind", "directory"}}},
      {"import_mod_source", {{"sourcePaths", {"/x", 3}}, {"sourceKind", "directory"}}},
      {"import_mod_source", {{"sourcePaths", {"/x"}}}},
  };
  for (const auto& c : cases) {
    auto reply = call(c.command, c.args);
    EXPECT_FALSE(reply.ok) << c.command << " " << c.args.dump();
    // rfind with start position 0 matches only at the beginning, so this checks the prefix and
    // leaves the detail after it free.
    EXPECT_EQ(reply.text.rfind("Invalid arguments for host command " + std::string(c.command) + ": ", 0), 0u)
        << reply.text;
  }
  EXPECT_TRUE(lastPath.empty());  // nothing ran
}

TEST_F(Commands, PassesCommandErrorsThrough) {
  auto reply = call("delete_mod_import", {{"token", "bad"}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text, "Invalid mod import token");
}

TEST_F(Commands, ModImportRunsOnThePoolAndSurvivesAThrow) {
  auto ok = call("import_mod_source", {{"sourcePaths", {"/a", "/b"}}, {"sourceKind", "archives"}});
  EXPECT_TRUE(ok.ok);
  // A count of 2 shows that both paths reached the handler as one list.
  EXPECT_EQ(ok.text, R"({"token":"t1","count":2})");

  auto failed = call("import_mod_source", {{"sourcePaths", {"/a"}}, {"sourceKind", "explode"}});
  EXPECT_FALSE(failed.ok);
  // The exception thrown on the worker becomes a failed reply: a fixed prefix followed by its
  // what() text.
  EXPECT_EQ(failed.text, "Desktop mod import task failed: boom");

  // The dispatcher keeps working after a failed task.
  EXPECT_TRUE(call("import_mod_source", {{"sourcePaths", {"/a"}}, {"sourceKind", "directory"}}).ok);
}

// A game import holds no one up: while it copies, the main thread answers other
// commands, and a second game import waits for the first.
TEST_F(Commands, GameImportsLeaveTheMainThreadAndRunOneAfterAnother) {
  // Holds the first import inside its handler until the test releases it, so the checks in between
  // do not depend on timing.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> running{0}, overlapped{0};
  std::vector<std::string> order;
  std::mutex orderMutex;
  context.handlers.importGameDirectory = [&](const std::string& path) -> Expected<nlohmann::ordered_json> {
    // Entering raises running from 0 to 1. If the second import started while the first was held,
    // running would reach 2 and overlapped would become 1.
    if (++running > 1) ++overlapped;
    if (path == "/first") released.wait();
    {
      std::lock_guard lock(orderMutex);
      order.push_back(path);
    }
    --running;
    return nlohmann::ordered_json{{"fileCount", 0}, {"totalBytes", 0}};
  };
  // Needs no lock, since the callbacks that fill it run on the test thread, inside runOne.
  std::vector<CommandReply> replies;
  dispatch_command(context, "import_game_directory", {{"sourcePath", "/first"}},
                   [&](CommandReply r) { replies.push_back(r); });
  dispatch_command(context, "import_game_directory", {{"sourcePath", "/second"}},
                   [&](CommandReply r) { replies.push_back(r); });
  EXPECT_TRUE(replies.empty());  // neither answered on the calling thread

  std::optional<CommandReply> deleted;
  dispatch_command(context, "delete_mod_import", {{"token", "t1"}}, [&](CommandReply r) { deleted = r; });
  ASSERT_TRUE(deleted.has_value());  // answered at once, the first import still copying
  EXPECT_EQ(deleted->text, "null");

  // Must come before the runOne calls: neither import can finish while the first is held, so
  // runOne would wait out its limit.
  release.set_value();
  loop.runOne();
  loop.runOne();
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].text, R"({"fileCount":0,"totalBytes":0})");
  // Both replies carry the same text, so the sequence is proved by the paths the handler recorded.
  EXPECT_EQ(order, (std::vector<std::string>{"/first", "/second"}));
  EXPECT_EQ(overlapped, 0);
}

TEST_F(Commands, AGameImportThatThrowsIsReportedAndTheLaneGoesOn) {
  auto failed = call("import_game_directory", {{"sourcePath", "/explode"}});
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.text, "Desktop game import task failed: disk on fire");
  // A second import through the same lane shows that the exception did not stop it from taking
  // work.
  EXPECT_TRUE(call("import_game_directory", {{"sourcePath", "/games/ra2"}}).ok);
}

}  // namespace
