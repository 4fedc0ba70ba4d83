/*
 * Builds the window with its web view and decides where the page may navigate. create_window
 * prepares the context, the content manager and the settings first, since the view receives all
 * three at construction, then connects the signals and loads the front end last. The callbacks
 * receive the HostState as a raw pointer and record the full-screen state in it, so it must
 * outlive the window.
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

#include "host/app/app_scheme.h"
#include "host/app/shell_gtk.h"

namespace kestrum::host {
namespace {

// The default and the minimum size are both 16:9: 1280/720 and 960/540 each give 1.78.
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 720;
constexpr int kWindowMinWidth = 960;
constexpr int kWindowMinHeight = 540;

// --- navigation ----------------------------------------------------------------

// The web view only ever shows our own pages. Links to the web open in the
// user's browser when the user clicked them; anything else is refused.
gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // FALSE leaves other decisions, such as those about responses, to WebKit's default handler.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A blob address carries the origin that made it after "blob:", so this prefix admits only blobs
  // made by pages of that scheme.
  const bool ownPage =
      from_app_scheme(uri) || g_strcmp0(uri, "about:blank") == 0 || (uri && g_str_has_prefix(uri, "blob:kestrum:"));
  // Applies to navigation in this view only. A request for a new window falls through and is
  // ignored below, even for one of our own pages.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && ownPage) return FALSE;  // default handling
  // A clicked https link opens in the browser and is then ignored here as well; a script that sets
  // the location without a user gesture gets only the refusal.
  if (uri && (g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "http://")) &&
      webkit_navigation_action_is_user_gesture(action)) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    // gtk_widget_get_toplevel returns the topmost widget even when that is not a window, hence the
    // check before the cast.
    gtk_show_uri_on_window(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, uri, GDK_CURRENT_TIME, nullptr);
  }
  webkit_policy_decision_ignore(decision);
  // TRUE tells WebKit the decision has been made, so its default handler does not run after the
  // ignore.
  return TRUE;
}

gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  // new_window_state is the whole set of flags, so the mask picks out one. Reading it from the
  // event also catches changes made by the window manager.
  static_cast<HostState*>(data)->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* state = static_cast<HostState*>(data);
  if (event == WEBKIT_LOAD_FINISHED && state->options.onPageLoaded) state->options.onPageLoaded(view);
}

// --- web view --------------------------------------------------------------------

WebKitWebContext* createWebContext(const std::filesystem::path& appData) {
  // A fixed data directory keeps page storage across restarts; the default
  // quota is far too small for the game's files, so the ratios are raised.
  const std::string dataDir = (appData / "webview" / "data").string();
  const std::string cacheDir = (appData / "webview" / "cache").string();
  // The ratios are shares of the volume's size: on a 100 GB disk one origin may hold up to 90 GB
  // and all origins together 95 GB. The property list is variadic, so the ratios must stay double
  // literals and the list must end with a null pointer.
  WebKitWebsiteDataManager* manager = WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", dataDir.c_str(), "base-cache-directory",
                   cacheDir.c_str(), "origin-storage-ratio", 0.9, "total-storage-ratio", 0.95, nullptr));
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // The context keeps its own reference to the manager, so ours can go.
  g_object_unref(manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure keeps WebKit from blocking these schemes as mixed content. CORS-enabled lets a page of
  // one scheme send requests to another, as when an app page fetches from gameres.
  for (const char* scheme : {kAppScheme, "gameres", "modres"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  return context;
}

void enableFeatures(WebKitSettings* settings) {
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_media(settings, TRUE);
  webkit_settings_set_enable_webaudio(settings, TRUE);
  webkit_settings_set_enable_html5_local_storage(settings, TRUE);
  webkit_settings_set_enable_html5_database(settings, TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  // Only the variable's presence counts, so KESTRUM_DEVTOOLS=0 turns the tools on too.
  if (g_getenv("KESTRUM_DEVTOOLS")) webkit_settings_set_enable_developer_extras(settings, TRUE);

  // The origin-private file system and writable streams are off by default.
  static constexpr const char* kStorageFeatures[] = {"FileSystem", "StorageAPI", "StorageAPIEstimate", "AccessHandle",
                                                     "FileSystemWritableStream"};
  // Features are matched by identifier at run time, so a name this WebKit does not know is passed
  // over without an error. Each feature belongs to the list, which is therefore released only
  // after the loop.
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const char* id = webkit_feature_get_identifier(feature);
    for (const char* wanted : kStorageFeatures) {
      if (g_strcmp0(id, wanted) == 0) webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
  }
  webkit_feature_list_unref(features);
}

}  // namespace

void create_window(HostState& state, const std::filesystem::path& appData) {
  WebKitWebContext* context = createWebContext(appData);
  // The schemes must be known to the context before the load at the end, which already asks for a
  // page of the app scheme.
  register_schemes(context, state);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  install_bridge(content, state);

  WebKitSettings* settings = webkit_settings_new();
  enableFeatures(settings);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, nullptr));
  // The view holds its own references to these three, so dropping ours leaves their lifetime to
  // the view.
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);
  state.webView = view;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  state.window = window;
  gtk_widget_set_name(window, "main");
  gtk_window_set_title(GTK_WINDOW(window), KESTRUM_PRODUCT_NAME);
  gtk_window_set_default_size(GTK_WINDOW(window), kWindowWidth, kWindowHeight);
  // Only the fields named by GDK_HINT_MIN_SIZE are read; the rest stay zero.
  GdkGeometry hints{};
  hints.min_width = kWindowMinWidth;
  hints.min_height = kWindowMinHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  // The container takes over the view's floating reference, so the window owns it and
  // state.webView is a borrowed pointer.
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  // Ends the loop without touching exitStatus, so closing the window gives 0 unless quit_host set
  // another status. The plus sign turns the lambda into the plain function pointer that G_CALLBACK
  // needs.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
  g_signal_connect(window, "window-state-event", G_CALLBACK(onWindowState), &state);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), &state);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), &state);
  g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;  // no second window; decide-policy already handed the link on
                   }),
                   nullptr);

  // Runs before the load starts, so a hook can connect its own signals and miss no event of the
  // first page.
  if (state.options.onWindowCreated) state.options.onWindowCreated(GTK_WINDOW(window));
  webkit_web_view_load_uri(view, (std::string(kAppScheme) + "://localhost/index.html").c_str());
  gtk_widget_show_all(window);
}

}  // namespace kestrum::host
