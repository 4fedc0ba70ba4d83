#pragma once
// The desktop shell: one GTK window holding a WebKitGTK web view that shows the
// embedded front end from the private app scheme, answers the gameres and
// modres schemes on request threads, and dispatches the page's host commands.
//
// Start-up order: the start-up hook (app data folder, import recovery, mod
// store) runs on the main thread before the window exists; a failure there
// prints "error while running Kestrum desktop application: <error>" and ends
// the process with status 101 without showing a window.
//
// The shipped program passes default options; the end-to-end harness passes
// hooks so it can drive the very same window.
#include <functional>
#include <optional>
#include <string>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _GtkWindow GtkWindow;

namespace kestrum::host {

class FileTable;

// What the page asked of the native "open" picker.
struct PickerRequest {
  bool directory = false;
  bool multiple = false;
  std::string title;
  struct Filter {
    std::string name;
    std::vector<std::string> extensions;
  };
  std::vector<Filter> filters;
};

struct HostOptions {
  const FileTable* frontend = nullptr;  // defaults to the built-in table
  // Called once the window exists (before the page has loaded).
  std::function<void(GtkWindow*)> onWindowCreated;
  // Called every time the main frame has finished loading a page.
  std::function<void(WebKitWebView*)> onPageLoaded;
  // Replaces the native open picker (tests): nothing = cancelled.
  std::function<std::optional<std::vector<std::string>>(const PickerRequest&)> openPickerOverride;
};

inline constexpr int kStartupFailureStatus = 101;
inline constexpr const char* kStartupFailureMessage = "error while running Kestrum desktop application";

// Runs the program until the window is closed (status 0) or start-up fails
// (status 101). `exitStatus` lets a hook end the loop with its own status.
int run_host(const HostOptions& options);

// Ends the event loop; run_host returns `status`.
void quit_host(int status);

}  // namespace kestrum::host
