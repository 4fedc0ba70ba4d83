#pragma once
// What the pieces of the GTK shell share: the state of the one running shell
// and the hand-off to the main thread. Main-thread only unless said otherwise.
//
//   host_gtk.cpp         start-up and the event loop
//   main_loop_gtk.cpp    work handed to the main thread
//   web_view_gtk.cpp     the window, the web view, its settings and navigation
//   schemes_gtk.cpp      the app, gameres and modres schemes
//   body_stream_gtk.cpp  file bodies streamed to the web view
//   bridge_gtk.cpp       the page's command channel, pickers and window calls
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "host/app/blocking_pool.h"
#include "host/app/commands.h"
#include "host/app/host_gtk.h"

namespace kestrum::host {

struct HostState {
  HostOptions options;
  const FileTable* frontend = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* webView = nullptr;
  BlockingPool pool{4};            // mod imports
  BlockingPool gameImportLane{1};  // game imports, one after another
  CommandContext commands;
  std::string bridgeSecret;  // made at start; the bridge script sends it with every message
  bool fullscreen = false;
  int exitStatus = 0;
};

// Runs `work` on the main thread; callable from any thread.
void post_to_main_loop(std::function<void()> work);

// True for an address of the app scheme (the front end's own pages).
bool from_app_scheme(const char* uri);

// Creates the window with its web view and loads the front end.
void create_window(HostState& state, const std::filesystem::path& appData);

// Registers the app, gameres and modres schemes on `context`.
void register_schemes(WebKitWebContext* context, HostState& state);

// Adds the bridge script and its message handler to `content`.
void install_bridge(WebKitUserContentManager* content, HostState& state);

// A stream of `length` bytes of the open file `fd` (taken over) from its
// current offset; a file that ends early fails the stream. When `view` is set,
// reads are paced by what its web process has taken in. `onDone`, when set,
// runs once on the main thread when the file is closed.
GInputStream* new_body_stream(int fd, std::uint64_t length, WebKitWebView* view, void (*onDone)());

}  // namespace kestrum::host
