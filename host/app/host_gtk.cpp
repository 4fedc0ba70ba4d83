#include "host/app/host_gtk.h"

#include <gtk/gtk.h>

#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include "host/app/embedded_files.h"
#include "host/app/shell_gtk.h"
#include "host/app/startup.h"
#include "host/app_paths.h"

namespace kestrum::host {
namespace {

HostState* gRunning = nullptr;  // the one running shell; quit_host reaches it

int failStartup(const std::string& error) {
  std::cerr << kStartupFailureMessage << ": " << error << std::endl;
  return kStartupFailureStatus;
}

}  // namespace

int run_host(const HostOptions& options) {
  raise_descriptor_limit();  // before the web view's processes inherit it
  g_set_prgname(kAppId);
  g_set_application_name(KESTRUM_PRODUCT_NAME);
  if (!gtk_init_check(nullptr, nullptr)) return failStartup("cannot open the display");

  if (auto started = run_startup_hook(); !started) return failStartup(started.error());
  auto appData = app_data_dir();
  if (!appData) return failStartup("Could not resolve the app data folder: " + appData.error());

  auto state = std::make_unique<HostState>();
  state->options = options;
  state->frontend = options.frontend ? options.frontend : &built_in_frontend();
  state->commands.handlers = default_command_handlers();
  state->commands.pool = &state->pool;
  state->commands.gameImportLane = &state->gameImportLane;
  state->commands.postToMain = post_to_main_loop;
  gRunning = state.get();

  create_window(*state, appData.value());
  gtk_main();
  gRunning = nullptr;
  const int status = state->exitStatus;
  // Scheme threads still running at exit are abandoned; the pool's workers are
  // joined only if idle, so leave the process without tearing the state down.
  state.release();
  return status;
}

void quit_host(int status) {
  if (gRunning) gRunning->exitStatus = status;
  gtk_main_quit();
}

}  // namespace kestrum::host
