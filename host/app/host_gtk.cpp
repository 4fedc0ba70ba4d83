#include "host/app/host_gtk.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "host/app/app_scheme.h"
#include "host/app/blocking_pool.h"
#include "host/app/commands.h"
#include "host/app/embedded_files.h"
#include "host/app/startup.h"
#include "host/app_paths.h"
#include "host/gameres_store.h"
#include "host/modres_scheme.h"

namespace kestrum::host {
namespace {

constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 720;
constexpr int kWindowMinWidth = 960;
constexpr int kWindowMinHeight = 540;
constexpr const char* kBridgeHandler = "kestrumHost";

// The page's view of the host: window.__KESTRUM_HOST__. Every call goes
// through one script message handler with a reply, so a rejected call reaches
// the page as an Error whose message is the host's text.
constexpr const char* kBridgeScript = R"JS((() => {
  if (window.__KESTRUM_HOST__ || !window.webkit || !window.webkit.messageHandlers ||
      !window.webkit.messageHandlers.kestrumHost) return;
  const handler = window.webkit.messageHandlers.kestrumHost;
  const call = (message) => handler.postMessage(message).then((text) =>
    (text === undefined || text === null || text === '') ? null : JSON.parse(text));
  const host = {
    invoke(command, args) {
      return call({ op: 'invoke', command: String(command), args: args === undefined ? {} : args });
    },
    dialog: Object.freeze({
      open(options) { return call({ op: 'dialog.open', options: options || {} }); },
      save(options) { return call({ op: 'dialog.save', options: options || {} }); },
      message(text, options) { return call({ op: 'dialog.message', text: String(text), options: options || {} }); },
    }),
    window: Object.freeze({
      isFullscreen() { return call({ op: 'window.isFullscreen' }); },
      setFullscreen(value) { return call({ op: 'window.setFullscreen', value: !!value }); },
      onResized(callback) {
        window.addEventListener('resize', callback);
        return () => window.removeEventListener('resize', callback);
      },
    }),
  };
  Object.defineProperty(window, '__KESTRUM_HOST__', { value: Object.freeze(host), enumerable: false });
})();)JS";

struct HostState {
  HostOptions options;
  const FileTable* frontend = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* webView = nullptr;
  BlockingPool pool{4};
  CommandContext commands;
  bool fullscreen = false;
  int exitStatus = 0;
};

HostState* gRunning = nullptr;  // the one running shell; quit_host reaches it

// --- main-thread hand-off ----------------------------------------------------

void postToMainLoop(std::function<void()> work) {
  auto* boxed = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// --- streamed bodies ---------------------------------------------------------
//
// WebKit reads a scheme's body stream 8 KiB at a time and posts each chunk to
// the web process straight away, however far behind the page is; the chunks
// wait in this process's IPC queue. Two things made that queue large. An IPC
// message over 4 KiB leaves through a shared-memory file of its own, so the IPC
// thread spent a memfd_create, mmap and munmap on every chunk and fell behind,
// and a waiting 8 KiB chunk sits in a message buffer rounded up to 16 KiB. And
// nothing bounded the queue: reading a large store 32 files at a time, it grew
// by 50 to 200 MiB, more the busier the machine.
//
// So a file body is handed to WebKit in slices that fit an inline message, read
// from the file a block at a time on a worker thread; and all bodies together
// stay within kBodyWindow bytes of what the web process has dispatched. Every
// kBodyPingEvery bytes the view evaluates an empty script in a world of its
// own: the answer comes back only once the web process has handled every chunk
// sent before it, over the same connection. A read that would leave the window
// waits for an answer, but never longer than kBodyStallMs without one, so that a
// page whose main thread is held (a synchronous load waits there for its whole
// body) still gets its data.

constexpr gsize kBodySlice = 3968;  // with the message header, under WebKit's 4 KiB inline IPC message
constexpr gsize kBodyReadAhead = 64 * 1024;
constexpr guint64 kBodyWindow = 8 << 20;
constexpr guint64 kBodyPingEvery = 1 << 20;
constexpr guint kBodyStallMs = 250;
constexpr const char* kBodyFlowWorld = "kestrum-body-flow";

struct BodyFlow {  // main thread only
  guint64 handedOut = 0;  // bytes returned by body reads so far
  guint64 confirmed = 0;  // of those, bytes the web process has dispatched
  guint64 lastPing = 0;   // handedOut when the last ping was sent
  std::deque<GTask*> waiting;
  guint stallTimer = 0;
};
BodyFlow gBodyFlow;

struct KestrumBodyStream {
  GInputStream parent;
  int fd;
  WebKitWebView* view;  // owned; null: no flow control
  guint8* ahead;        // kBodyReadAhead bytes once the first block is read
  gsize aheadPos;
  gsize aheadLen;
};
struct KestrumBodyStreamClass {
  GInputStreamClass parent_class;
};
G_DEFINE_TYPE(KestrumBodyStream, kestrum_body_stream, G_TYPE_INPUT_STREAM)

struct BodyRead {
  void* buffer;
  gsize count;
};

gsize takeAhead(KestrumBodyStream* self, void* buffer, gsize count) {
  const gsize n = std::min({count, kBodySlice, self->aheadLen - self->aheadPos});
  std::memcpy(buffer, self->ahead + self->aheadPos, n);
  self->aheadPos += n;
  return n;
}

// Refills the read-ahead block; false with errno set on failure.
bool fillAhead(KestrumBodyStream* self) {
  if (!self->ahead) self->ahead = static_cast<guint8*>(g_malloc(kBodyReadAhead));
  for (;;) {
    const ssize_t got = ::read(self->fd, self->ahead, kBodyReadAhead);
    if (got >= 0) {
      self->aheadPos = 0;
      self->aheadLen = static_cast<gsize>(got);
      return true;
    }
    if (errno != EINTR) return false;
  }
}

void setErrno(GError** error, int code) {
  g_set_error(error, G_IO_ERROR, g_io_error_from_errno(code), "%s", g_strerror(code));
}

gssize bodyStreamRead(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
  auto* self = reinterpret_cast<KestrumBodyStream*>(stream);
  if (self->aheadPos == self->aheadLen && !fillAhead(self)) {
    setErrno(error, errno);
    return -1;
  }
  return static_cast<gssize>(takeAhead(self, buffer, count));
}

void startBodyRead(GTask* task);

void restartStallTimer() {
  if (gBodyFlow.stallTimer) g_source_remove(gBodyFlow.stallTimer);
  gBodyFlow.stallTimer = 0;
  if (gBodyFlow.waiting.empty()) return;
  gBodyFlow.stallTimer = g_timeout_add(kBodyStallMs, [](gpointer) -> gboolean {
    gBodyFlow.stallTimer = 0;
    gBodyFlow.confirmed = gBodyFlow.handedOut;  // no answer for a while: let the waiting reads go
    while (!gBodyFlow.waiting.empty()) {
      GTask* task = gBodyFlow.waiting.front();
      gBodyFlow.waiting.pop_front();
      startBodyRead(task);
    }
    return G_SOURCE_REMOVE;
  }, nullptr);
}

void releaseBodyReads() {
  bool released = false;
  while (!gBodyFlow.waiting.empty() && gBodyFlow.handedOut - gBodyFlow.confirmed < kBodyWindow) {
    GTask* task = gBodyFlow.waiting.front();
    gBodyFlow.waiting.pop_front();
    startBodyRead(task);
    released = true;
  }
  if (released || gBodyFlow.waiting.empty()) restartStallTimer();
}

struct BodyPing {
  guint64 mark;
};

void sendBodyPing(WebKitWebView* view) {
  gBodyFlow.lastPing = gBodyFlow.handedOut;
  webkit_web_view_evaluate_javascript(
      view, "0", -1, kBodyFlowWorld, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // An error (the page went away, the web process ended) also means
        // nothing sent before the ping is still waiting for it.
        std::unique_ptr<BodyPing> ping(static_cast<BodyPing*>(data));
        GError* error = nullptr;
        if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error)) {
          g_object_unref(value);
        }
        g_clear_error(&error);
        gBodyFlow.confirmed = std::max(gBodyFlow.confirmed, ping->mark);
        if (!gBodyFlow.waiting.empty()) restartStallTimer();  // the page is answering
        releaseBodyReads();
      },
      new BodyPing{gBodyFlow.handedOut});
}

void startBodyRead(GTask* task) {
  auto* self = static_cast<KestrumBodyStream*>(g_task_get_source_object(task));
  auto* read = static_cast<BodyRead*>(g_task_get_task_data(task));
  if (g_task_return_error_if_cancelled(task)) {
    g_object_unref(task);
  } else if (self->aheadPos < self->aheadLen) {
    g_task_return_int(task, static_cast<gssize>(takeAhead(self, read->buffer, read->count)));
    g_object_unref(task);
  } else {
    g_task_run_in_thread(task, [](GTask* task, gpointer source, gpointer data, GCancellable*) {
      auto* self = static_cast<KestrumBodyStream*>(source);
      auto* read = static_cast<BodyRead*>(data);
      if (!fillAhead(self)) {
        const int code = errno;
        g_task_return_new_error(task, G_IO_ERROR, g_io_error_from_errno(code), "%s", g_strerror(code));
        return;
      }
      g_task_return_int(task, static_cast<gssize>(takeAhead(self, read->buffer, read->count)));
    });
    g_object_unref(task);
  }
}

void bodyStreamReadAsync(GInputStream* stream, void* buffer, gsize count, int priority, GCancellable* cancellable,
                         GAsyncReadyCallback callback, gpointer data) {
  auto* self = reinterpret_cast<KestrumBodyStream*>(stream);
  GTask* task = g_task_new(stream, cancellable, callback, data);
  g_task_set_priority(task, priority);
  g_task_set_task_data(task, new BodyRead{buffer, count}, [](gpointer p) { delete static_cast<BodyRead*>(p); });
  if (self->view && gBodyFlow.handedOut - gBodyFlow.confirmed >= kBodyWindow) {
    gBodyFlow.waiting.push_back(task);
    if (gBodyFlow.lastPing < gBodyFlow.handedOut) sendBodyPing(self->view);
    if (!gBodyFlow.stallTimer) restartStallTimer();
    return;
  }
  startBodyRead(task);
}

gssize bodyStreamReadFinish(GInputStream* stream, GAsyncResult* result, GError** error) {
  auto* self = reinterpret_cast<KestrumBodyStream*>(stream);
  const gssize got = g_task_propagate_int(G_TASK(result), error);
  if (got > 0) {
    gBodyFlow.handedOut += static_cast<guint64>(got);
    if (self->view && gBodyFlow.handedOut - gBodyFlow.lastPing >= kBodyPingEvery) sendBodyPing(self->view);
  }
  return got;
}

gboolean bodyStreamClose(GInputStream* stream, GCancellable*, GError** error) {
  auto* self = reinterpret_cast<KestrumBodyStream*>(stream);
  const int fd = std::exchange(self->fd, -1);
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
    setErrno(error, errno);
    return FALSE;
  }
  return TRUE;
}

void kestrum_body_stream_init(KestrumBodyStream* self) {
  self->fd = -1;
  self->view = nullptr;
  self->ahead = nullptr;
  self->aheadPos = self->aheadLen = 0;
}

void kestrum_body_stream_class_init(KestrumBodyStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = [](GObject* object) {
    auto* self = reinterpret_cast<KestrumBodyStream*>(object);
    if (self->fd >= 0) ::close(self->fd);
    g_free(self->ahead);
    if (self->view) g_object_unref(self->view);
    G_OBJECT_CLASS(kestrum_body_stream_parent_class)->finalize(object);
  };
  auto* input = G_INPUT_STREAM_CLASS(klass);
  input->read_fn = bodyStreamRead;
  input->read_async = bodyStreamReadAsync;
  input->read_finish = bodyStreamReadFinish;
  input->close_fn = bodyStreamClose;
}

// Takes the descriptor; reads it from its current offset.
GInputStream* newBodyStream(int fd, WebKitWebView* view) {
  auto* self = static_cast<KestrumBodyStream*>(g_object_new(kestrum_body_stream_get_type(), nullptr));
  self->fd = fd;
  self->view = view ? WEBKIT_WEB_VIEW(g_object_ref(view)) : nullptr;
  return G_INPUT_STREAM(self);
}

// --- URI schemes -------------------------------------------------------------

void finishRequest(WebKitURISchemeRequest* request, Response response) {
  GInputStream* stream = nullptr;
  gint64 length = static_cast<gint64>(response.bodyLength());
  if (response.streamsFile()) {
    stream = newBodyStream(response.file.release(), webkit_uri_scheme_request_get_web_view(request));
  } else {
    auto* bytes = new std::string(std::move(response.body));
    GBytes* data = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                              [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
    stream = g_memory_input_stream_new_from_bytes(data);
    g_bytes_unref(data);
  }
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
  webkit_uri_scheme_response_set_content_type(answer, response.contentType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
}

using SchemeFunction = Response (*)(std::string_view method, std::string_view uriPath);

// Every request is computed on a thread of its own and finished on the main
// thread. A thread that cannot be started answers that one request with 503
// rather than taking the whole program down.
void handleFileScheme(WebKitURISchemeRequest* request, SchemeFunction serve) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::string methodText = method ? method : "GET";
  std::string pathText = path ? path : "/";
  g_object_ref(request);
  try {
    std::thread([request, serve, methodText, pathText] {
      auto response = std::make_shared<Response>(serve(methodText, pathText));
      postToMainLoop([request, response] {
        finishRequest(request, std::move(*response));
        g_object_unref(request);
      });
    }).detach();
  } catch (const std::system_error& error) {
    finishRequest(request, plain_response(503, kTextPlainUtf8, std::string("failed to spawn thread: ") + error.what()));
    g_object_unref(request);
  }
}

void onGameresRequest(WebKitURISchemeRequest* request, gpointer) { handleFileScheme(request, serve_game_resource); }
void onModresRequest(WebKitURISchemeRequest* request, gpointer) { handleFileScheme(request, serve_mod_resource); }

void onAppRequest(WebKitURISchemeRequest* request, gpointer data) {
  auto* state = static_cast<HostState*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = resolve_app_request(*state->frontend, path ? path : "/");
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  Response response;
  response.status = 200;
  response.contentType = asset->contentType;
  response.body = std::move(asset->bytes);
  response.headers = {{"content-type", asset->contentType}};
  finishRequest(request, std::move(response));
}

// --- the page's bridge -------------------------------------------------------

bool fromAppScheme(const char* uri) {
  const std::string prefix = std::string(kAppScheme) + ":";
  return uri && std::string_view(uri).substr(0, prefix.size()) == prefix;
}

void replyWith(WebKitScriptMessageReply* reply, const CommandReply& result) {
  if (result.ok) {
    // One context for the life of the process: creating and destroying a
    // JavaScript VM per reply crashed under load (in JSC::VM::~VM).
    static JSCContext* const context = jsc_context_new();
    JSCValue* value = jsc_value_new_string(context, result.text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(reply, result.text.c_str());
  }
}

std::vector<std::string> chooserFiles(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = files; item; item = item->next) {
    paths.emplace_back(static_cast<char*>(item->data));
    g_free(item->data);
  }
  g_slist_free(files);
  return paths;
}

PickerRequest readPickerRequest(const nlohmann::json& options) {
  PickerRequest request;
  request.directory = options.value("directory", false);
  request.multiple = options.value("multiple", false);
  request.title = options.value("title", std::string());
  if (auto it = options.find("filters"); it != options.end() && it->is_array()) {
    for (const auto& filter : *it) {
      if (!filter.is_object()) continue;
      PickerRequest::Filter entry;
      entry.name = filter.value("name", std::string());
      if (auto ext = filter.find("extensions"); ext != filter.end() && ext->is_array()) {
        for (const auto& e : *ext) {
          if (e.is_string()) entry.extensions.push_back(e.get<std::string>());
        }
      }
      request.filters.push_back(std::move(entry));
    }
  }
  return request;
}

// Open picker: null when cancelled, a path, or an array of paths when several may be chosen.
CommandReply runOpenPicker(HostState& state, const nlohmann::json& options) {
  const PickerRequest request = readPickerRequest(options);
  std::optional<std::vector<std::string>> chosen;
  if (state.options.openPickerOverride) {
    chosen = state.options.openPickerOverride(request);
  } else {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        request.title.c_str(), GTK_WINDOW(state.window),
        request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), request.multiple);
    for (const auto& filter : request.filters) {
      GtkFileFilter* gtkFilter = gtk_file_filter_new();
      gtk_file_filter_set_name(gtkFilter, filter.name.c_str());
      for (const auto& ext : filter.extensions) {
        std::string pattern = "*." + ext;
        // Patterns are case-sensitive; accept either spelling of the extension.
        gtk_file_filter_add_pattern(gtkFilter, pattern.c_str());
        for (char& c : pattern) c = static_cast<char>(g_ascii_toupper(c));
        gtk_file_filter_add_pattern(gtkFilter, pattern.c_str());
      }
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), gtkFilter);
    }
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
      chosen = chooserFiles(GTK_FILE_CHOOSER(dialog));
    }
    g_object_unref(dialog);
  }
  if (!chosen || chosen->empty()) return {true, "null"};
  if (request.multiple) return {true, nlohmann::json(*chosen).dump()};
  return {true, nlohmann::json(chosen->front()).dump()};
}

CommandReply runSavePicker(HostState& state, const nlohmann::json& options) {
  const std::string title = options.value("title", std::string());
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.c_str(), GTK_WINDOW(state.window),
                                                             GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  if (auto name = options.find("defaultPath"); name != options.end() && name->is_string()) {
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name->get<std::string>().c_str());
  }
  CommandReply reply{true, "null"};
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      reply.text = nlohmann::json(std::string(file)).dump();
      g_free(file);
    }
  }
  g_object_unref(dialog);
  return reply;
}

CommandReply runMessageBox(HostState& state, const std::string& text, const nlohmann::json& options) {
  const std::string kind = options.value("kind", std::string("info"));
  const GtkMessageType type = kind == "error" ? GTK_MESSAGE_ERROR : kind == "warning" ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
  GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(state.window), GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s",
                                             text.c_str());
  const std::string title = options.value("title", std::string(KESTRUM_PRODUCT_NAME));
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return {true, "true"};
}

gboolean onBridgeMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* state = static_cast<HostState*>(data);
  // Only pages of our own scheme may reach the host.
  if (!fromAppScheme(webkit_web_view_get_uri(state->webView))) {
    webkit_script_message_reply_return_error_message(reply, "Host commands are only available to the application's own pages");
    return TRUE;
  }
  char* jsonText = jsc_value_to_json(value, 0);
  nlohmann::json message = nlohmann::json::parse(jsonText ? jsonText : "null", nullptr, false);
  g_free(jsonText);
  if (!message.is_object() || !message.contains("op") || !message["op"].is_string()) {
    webkit_script_message_reply_return_error_message(reply, "Malformed host bridge message");
    return TRUE;
  }
  const std::string op = message["op"].get<std::string>();
  const nlohmann::json options = message.contains("options") && message["options"].is_object()
                                     ? message["options"]
                                     : nlohmann::json::object();

  if (op == "invoke") {
    const std::string command = message.contains("command") && message["command"].is_string()
                                    ? message["command"].get<std::string>()
                                    : std::string();
    webkit_script_message_reply_ref(reply);
    dispatch_command(state->commands, command, message.contains("args") ? message["args"] : nlohmann::json(),
                     [reply](CommandReply result) {
                       replyWith(reply, result);
                       webkit_script_message_reply_unref(reply);
                     });
    return TRUE;
  }
  if (op == "dialog.open") return replyWith(reply, runOpenPicker(*state, options)), TRUE;
  if (op == "dialog.save") return replyWith(reply, runSavePicker(*state, options)), TRUE;
  if (op == "dialog.message") {
    const std::string text = message.contains("text") && message["text"].is_string() ? message["text"].get<std::string>() : "";
    return replyWith(reply, runMessageBox(*state, text, options)), TRUE;
  }
  if (op == "window.isFullscreen") return replyWith(reply, {true, state->fullscreen ? "true" : "false"}), TRUE;
  if (op == "window.setFullscreen") {
    const bool wanted = message.value("value", false);
    if (wanted) {
      gtk_window_fullscreen(GTK_WINDOW(state->window));
    } else {
      gtk_window_unfullscreen(GTK_WINDOW(state->window));
    }
    return replyWith(reply, {true, "null"}), TRUE;
  }
  webkit_script_message_reply_return_error_message(reply, ("Unknown host bridge operation: " + op).c_str());
  return TRUE;
}

// --- navigation ----------------------------------------------------------------

// The web view only ever shows our own pages. Links to the web open in the
// user's browser when the user clicked them; anything else is refused.
gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool ownPage = fromAppScheme(uri) || g_strcmp0(uri, "about:blank") == 0 ||
                       (uri && g_str_has_prefix(uri, "blob:kestrum:"));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && ownPage) return FALSE;  // default handling
  if (uri && (g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "http://")) &&
      webkit_navigation_action_is_user_gesture(action)) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    gtk_show_uri_on_window(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, uri, GDK_CURRENT_TIME, nullptr);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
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
  WebKitWebsiteDataManager* manager = WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", dataDir.c_str(), "base-cache-directory",
                   cacheDir.c_str(), "origin-storage-ratio", 0.9, "total-storage-ratio", 0.95, nullptr));
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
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
  if (g_getenv("KESTRUM_DEVTOOLS")) webkit_settings_set_enable_developer_extras(settings, TRUE);

  // The origin-private file system and writable streams are off by default.
  static constexpr const char* kStorageFeatures[] = {"FileSystem", "StorageAPI", "StorageAPIEstimate", "AccessHandle",
                                                     "FileSystemWritableStream"};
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

void createWindow(HostState& state, const std::filesystem::path& appData) {
  WebKitWebContext* context = createWebContext(appData);
  webkit_web_context_register_uri_scheme(context, kAppScheme, onAppRequest, &state, nullptr);
  webkit_web_context_register_uri_scheme(context, "gameres", onGameresRequest, &state, nullptr);
  webkit_web_context_register_uri_scheme(context, "modres", onModresRequest, &state, nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, nullptr);
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                   G_CALLBACK(onBridgeMessage), &state);
  WebKitUserScript* bridge = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);

  WebKitSettings* settings = webkit_settings_new();
  enableFeatures(settings);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);
  state.webView = view;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  state.window = window;
  gtk_widget_set_name(window, "main");
  gtk_window_set_title(GTK_WINDOW(window), KESTRUM_PRODUCT_NAME);
  gtk_window_set_default_size(GTK_WINDOW(window), kWindowWidth, kWindowHeight);
  GdkGeometry hints{};
  hints.min_width = kWindowMinWidth;
  hints.min_height = kWindowMinHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
  g_signal_connect(window, "window-state-event", G_CALLBACK(onWindowState), &state);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), &state);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), &state);
  g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;  // no second window; decide-policy already handed the link on
                   }),
                   nullptr);

  if (state.options.onWindowCreated) state.options.onWindowCreated(GTK_WINDOW(window));
  webkit_web_view_load_uri(view, (std::string(kAppScheme) + "://localhost/index.html").c_str());
  gtk_widget_show_all(window);
}

int failStartup(const std::string& error) {
  std::cerr << kStartupFailureMessage << ": " << error << std::endl;
  return kStartupFailureStatus;
}

}  // namespace

int run_host(const HostOptions& options) {
  g_set_prgname(kAppId);
  g_set_application_name(KESTRUM_PRODUCT_NAME);
  if (!gtk_init_check(nullptr, nullptr)) return failStartup("cannot open the display");

  if (auto started = run_startup_hook(); !started) return failStartup(started.error());
  auto appData = app_data_dir();
  if (!appData) return failStartup("Could not resolve the app data folder: " + appData.error());

  auto state = std::make_unique<HostState>();
  state->options = options;
  state->frontend = options.frontend ? options.frontend : &builtInFrontend();
  state->commands.handlers = defaultCommandHandlers();
  state->commands.pool = &state->pool;
  state->commands.postToMain = postToMainLoop;
  gRunning = state.get();

  createWindow(*state, appData.value());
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
