// kestrum-e2e: runs the real host exactly as shipped (same window, schemes,
// commands and web view settings; data folders under XDG_DATA_HOME), waits
// until the page has loaded, and then
//
//   kestrum-e2e --eval FILE [--snapshot OUT.png] [--timeout SECONDS]
//
// evaluates FILE as the body of an async function in the page, prints its
// result as JSON on standard output and exits 0. A thrown error or a timeout
// prints the message on standard error and exits 1. Without --eval it simply
// runs the program.
//
// The script is evaluated again after every page load (a reload or a
// navigation abandons the evaluation in flight); `__kestrumLoad` tells it which
// load it runs in (1, 2, ...). The first evaluation that finishes in the page
// that is still loaded gives the result.
//
// KESTRUM_E2E_PICK stands in for the native open picker and for the web
// view's file chooser (the page's file inputs): JSON null (cancel), a path (a
// JSON string, or the bare text when it is not JSON), or a JSON array of
// paths, returned for every pick.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/app/host_gtk.h"
#include "host/app_paths.h"

namespace {

struct Arguments {
  std::string evalFile;
  std::string snapshot;
  int timeoutSeconds = 60;
};

struct Run {
  Arguments args;
  std::string script;
  int loads = 0;
};

struct Evaluation {
  Run* run;
  int load;
};

constexpr std::string_view kUsage =
    "Usage: kestrum-e2e [--eval FILE] [--snapshot OUT.png] [--timeout SECONDS]\n"
    "Runs the program as shipped; with --eval, evaluates FILE (the body of an async\n"
    "function) in the page once it has loaded, prints the result as JSON and exits.\n"
    "  --eval FILE         the script to evaluate\n"
    "  --snapshot OUT.png  also write a PNG of the window after the script\n"
    "  --timeout SECONDS   give up after this many seconds (default 60)\n"
    "KESTRUM_E2E_PICK stands in for the open picker and the page's file inputs:\n"
    "JSON null (cancel), a path (JSON string or bare), or a JSON array of paths.\n"
    "Exit status: 0 success, 1 script error or timeout, 2 usage error.\n";

enum class Parse { Run, Help, Error };

Parse usageError(const std::string& message) {
  std::cerr << "kestrum-e2e: " << message << " (see kestrum-e2e --help)\n";
  return Parse::Error;
}

// A whole number of seconds from 1 to one day.
std::optional<int> parseSeconds(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 86400) return std::nullopt;
  return value;
}

Parse parseArguments(int argc, char** argv, Arguments& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return Parse::Help;
    if (arg != "--eval" && arg != "--snapshot" && arg != "--timeout") return usageError("unknown argument " + arg);
    if (i + 1 >= argc) return usageError(arg + " needs a value");
    const std::string value = argv[++i];
    if (arg == "--eval") {
      out.evalFile = value;
    } else if (arg == "--snapshot") {
      out.snapshot = value;
    } else if (auto seconds = parseSeconds(value)) {
      out.timeoutSeconds = *seconds;
    } else {
      return usageError("--timeout needs a whole number of seconds from 1 to 86400, not \"" + value + "\"");
    }
  }
  return Parse::Run;
}

void finish(int status, const std::string& error = {}) {
  if (!error.empty()) std::cerr << error << std::endl;
  kestrum::host::quit_host(status);
}

void afterSnapshot(Run* run, WebKitWebView* view, const std::string& resultJson) {
  if (run->args.snapshot.empty()) {
    std::cout << resultJson << std::endl;
    return finish(0);
  }
  struct Pending {
    Run* run;
    std::string result;
  };
  webkit_web_view_get_snapshot(
      view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* error = nullptr;
        cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!surface) {
          finish(1, std::string("snapshot failed: ") + (error ? error->message : "unknown error"));
          if (error) g_error_free(error);
          return;
        }
        const auto status = cairo_surface_write_to_png(surface, pending->run->args.snapshot.c_str());
        cairo_surface_destroy(surface);
        if (status != CAIRO_STATUS_SUCCESS) return finish(1, "could not write " + pending->run->args.snapshot);
        std::cout << pending->result << std::endl;
        finish(0);
      },
      new Pending{run, resultJson});
}

// The page an evaluation ran in is gone (a reload or a navigation, reported
// as soon as it starts): the next load's evaluation answers.
bool pageGone(const Evaluation& evaluation, JSCValue* value, GError* error) {
  return evaluation.load != evaluation.run->loads ||
         (!value && error && std::string(error->message).find("no longer reachable") != std::string::npos);
}

void runScript(Run* run, WebKitWebView* view) {
  // The result is turned into JSON text inside the page: handing an object
  // across to the host loses the order of its members.
  const std::string wrapped =
      "const __kestrumLoad = " + std::to_string(run->loads) +
      ";\n"
      "const __kestrumResult = await (async () => {\n" +
      run->script + "\n})();\nreturn __kestrumResult === undefined ? 'null' : JSON.stringify(__kestrumResult);";
  webkit_web_view_call_async_javascript_function(
      view, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Evaluation> evaluation(static_cast<Evaluation*>(data));
        auto* run = evaluation->run;
        auto* view = WEBKIT_WEB_VIEW(source);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(view, result, &error);
        if (pageGone(*evaluation, value, error)) {
          if (error) g_error_free(error);
          if (value) g_object_unref(value);
          return;
        }
        if (!value) {
          finish(1, error ? error->message : "evaluation failed");
          if (error) g_error_free(error);
          return;
        }
        std::string json = "null";
        if (jsc_value_is_string(value)) {
          char* text = jsc_value_to_string(value);
          if (text) json = text;
          g_free(text);
        }
        g_object_unref(value);
        afterSnapshot(run, view, json);
      },
      new Evaluation{run, run->loads});
}

// The page counts as loaded once its entry module has published
// window.__KESTRUM_PAGE__ (a busy machine can report the load as finished
// before that); a page without it is evaluated after ten seconds anyway.
// The script runs in a call of its own after that wait: each call carries a
// user gesture that lasts about a second, and a script that opens a file
// chooser needs it fresh.
void evaluate(Run* run, WebKitWebView* view) {
  static constexpr const char* kWaitForPage =
      "for (let i = 0; i < 200 && (document.readyState !== 'complete' || !window.__KESTRUM_PAGE__); i++) {\n"
      "  await new Promise((resolve) => setTimeout(resolve, 50));\n"
      "}\n"
      "return true;";
  webkit_web_view_call_async_javascript_function(
      view, kWaitForPage, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Evaluation> evaluation(static_cast<Evaluation*>(data));
        auto* view = WEBKIT_WEB_VIEW(source);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(view, result, &error);
        if (pageGone(*evaluation, value, error)) {
          if (error) g_error_free(error);
          if (value) g_object_unref(value);
          return;
        }
        if (!value) {
          finish(1, error ? error->message : "waiting for the page failed");
          if (error) g_error_free(error);
          return;
        }
        g_object_unref(value);
        runScript(evaluation->run, view);
      },
      new Evaluation{run, run->loads});
}

// JSON null cancels; a JSON string or array gives the paths; anything that
// is not JSON (a bare path, as one types it in a shell) is that one path.
std::optional<std::vector<std::string>> stubPicker(const kestrum::host::PickerRequest&) {
  const char* spec = g_getenv("KESTRUM_E2E_PICK");
  if (!spec || !*spec) return std::nullopt;
  const auto value = nlohmann::json::parse(spec, nullptr, false);
  if (value.is_null()) return std::nullopt;
  if (value.is_string()) return std::vector<std::string>{value.get<std::string>()};
  if (!value.is_array()) return std::vector<std::string>{spec};
  std::vector<std::string> paths;
  for (const auto& item : value) {
    if (item.is_string()) paths.push_back(item.get<std::string>());
  }
  return paths;
}

// The page's own file inputs open the web view's file chooser, not the
// host's picker: with KESTRUM_E2E_PICK set it answers from the same stub
// (JSON null cancels the chooser); without it the web view shows its dialog.
gboolean answerFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
  const char* pick = g_getenv("KESTRUM_E2E_PICK");
  if (!pick || !*pick) return FALSE;
  const auto paths = stubPicker(kestrum::host::PickerRequest{});
  if (!paths) {
    webkit_file_chooser_request_cancel(request);
    return TRUE;
  }
  std::vector<const gchar*> files;
  for (const auto& path : *paths) files.push_back(path.c_str());
  files.push_back(nullptr);
  webkit_file_chooser_request_select_files(request, files.data());
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  Run run;
  switch (parseArguments(argc, argv, run.args)) {
    case Parse::Help:
      std::cout << kUsage;
      return 0;
    case Parse::Error:
      return 2;
    case Parse::Run:
      break;
  }
  if (!run.args.evalFile.empty()) {
    std::ifstream in(run.args.evalFile);
    if (!in) {
      std::cerr << "kestrum-e2e: cannot read " << run.args.evalFile << std::endl;
      return 2;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    run.script = buffer.str();
  }

  kestrum::host::HostOptions options;
  options.openPickerOverride = stubPicker;
  options.onWindowCreated = [&run](GtkWindow*) {
    namespace fs = std::filesystem;
    const auto appData = kestrum::host::app_data_dir();
    const bool dataExists = appData && fs::is_directory(appData.value());
    const bool modStoreExists = appData && fs::is_directory(appData.value() / "ra2-mod-imports");
    std::cerr << "[kestrum-e2e] window created; app data folder exists: " << (dataExists ? "yes" : "no")
              << "; mod store exists: " << (modStoreExists ? "yes" : "no") << std::endl;
    if (!run.args.evalFile.empty()) {
      g_timeout_add_seconds(
          static_cast<guint>(run.args.timeoutSeconds),
          [](gpointer data) -> gboolean {
            finish(1, "kestrum-e2e: timed out after " + std::to_string(static_cast<Run*>(data)->args.timeoutSeconds) +
                          " seconds");
            return G_SOURCE_REMOVE;
          },
          &run);
    }
  };
  options.onPageLoaded = [&run](WebKitWebView* view) {
    if (run.args.evalFile.empty()) return;
    run.loads += 1;
    if (run.loads == 1) g_signal_connect(view, "run-file-chooser", G_CALLBACK(answerFileChooser), nullptr);
    evaluate(&run, view);
  };
  return kestrum::host::run_host(options);
}
