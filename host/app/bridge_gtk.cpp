/*
 * Lets the page command the host: a script injected into the top frame wraps calls as messages,
 * and a handler here checks them, runs the operation and replies. Successful replies carry JSON
 * text that the script parses, while failures carry plain text that rejects the page's promise.
 * Dialog and window operations are answered before the handler returns, whereas invoked commands
 * are answered through a callback. install_bridge makes the secret that ties script and handler
 * together, and stores it in the HostState used by all of them.
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/app/app_scheme.h"
#include "host/app/shell_gtk.h"

namespace kestrum::host {
namespace {

// The injected script spells this name out in messageHandlers.kestrumHost, so the two must change
// together.
constexpr const char* kBridgeHandler = "kestrumHost";

// The page's view of the host: window.__KESTRUM_HOST__. Every call goes
// through one script message handler with a reply, so a rejected call reaches
// the page as an Error whose message is the host's text.
//
// WebKit offers the message handler to every frame of the page, and a message
// does not say which frame sent it. So the script, injected into the top frame
// only and only into our own pages, holds a secret made at every start and
// sends it with every message; the host refuses a message without it. A frame
// of another origin (a sandboxed or blob: frame the page opened) cannot reach
// the top frame's variables, so it cannot command the host.
constexpr std::string_view kBridgeScriptStart = R"JS((() => {
  if (window.__KESTRUM_HOST__ || window.top !== window || location.protocol !== ')JS";
// ...the app scheme...
constexpr std::string_view kBridgeScriptHead = R"JS(:' || !window.webkit ||
      !window.webkit.messageHandlers || !window.webkit.messageHandlers.kestrumHost) return;
  const handler = window.webkit.messageHandlers.kestrumHost;
  const post = handler.postMessage.bind(handler);
  const secret = ')JS";
// The secret is merged last, so a field of that name in the message cannot replace it. An empty
// reply becomes null; any other reply has to be valid JSON, or the promise rejects with a parse
// error.
constexpr std::string_view kBridgeScriptTail = R"JS(';
  const call = (message) => post(Object.assign({}, message, { secret })).then((text) =>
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

constexpr const char* kRefused = "Host commands are only available to the application's own pages";

// 128 random bits as hex; a start without a random source offers no bridge
// rather than a guessable one.
std::string makeBridgeSecret() {
  unsigned char bytes[16];
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
  // continues from the bytes already obtained.
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    // An empty string reports the failure; install_bridge then injects no script.
    if (n <= 0) return {};
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  // High half first: the byte 0x3f becomes "3f", so 16 bytes give 32 characters.
  for (unsigned char byte : bytes) text += {kHex[byte >> 4], kHex[byte & 15]};
  return text;
}

// Compares without stopping at the first difference.
bool sameSecret(std::string_view a, std::string_view b) {
  // Two empty strings do not count as equal. Without this, a start that has no secret would accept
  // a message carrying an empty one.
  if (a.size() != b.size() || a.empty()) return false;
  // Differing bits accumulate here, so the time taken does not tell where the first mismatch is.
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// --- the page's bridge -------------------------------------------------------

void replyWith(WebKitScriptMessageReply* reply, const CommandReply& result) {
  // The text must be JSON when ok is set, because the page parses it; otherwise it is the error
  // message as the page will see it.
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

// GTK hands over both the list and the names in it, so each name is copied and freed before the
// list itself is released.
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

// Missing fields take defaults: one existing file, no title, no filters. Filters that are not
// objects and extensions that are not strings are skipped, and the rest are kept in order.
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
  // The override replaces the dialog altogether but receives the same parsed request, and its
  // result goes through the same reply rules below.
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
        // The pattern is changed in place, so the spelling as given has to be added first: "png"
        // adds "*.png" and then "*.PNG".
        for (char& c : pattern) c = static_cast<char>(g_ascii_toupper(c));
        gtk_file_filter_add_pattern(gtkFilter, pattern.c_str());
      }
      // The chooser takes ownership of the filter, so it is not released here.
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), gtkFilter);
    }
    // This runs a nested main loop until the user answers, so other events are still handled while
    // this call waits.
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
      chosen = chooserFiles(GTK_FILE_CHOOSER(dialog));
    }
    g_object_unref(dialog);
  }
  // An empty selection counts as cancelled. The text is the JSON literal null, which the page
  // receives as null.
  if (!chosen || chosen->empty()) return {true, "null"};
  // The request decides the shape, not the number chosen: with multiple set, a single file still
  // arrives as an array of one path.
  if (request.multiple) return {true, nlohmann::json(*chosen).dump()};
  return {true, nlohmann::json(chosen->front()).dump()};
}

CommandReply runSavePicker(HostState& state, const nlohmann::json& options) {
  const std::string title = options.value("title", std::string());
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.c_str(), GTK_WINDOW(state.window),
                                                             GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  // Choosing an existing file makes GTK ask the user first, so an accepted path may name a file
  // that is to be replaced.
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  if (auto name = options.find("defaultPath"); name != options.end() && name->is_string()) {
    // Only the suggested file name is set from defaultPath; the chooser's folder is left alone.
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name->get<std::string>().c_str());
  }
  // Stays null when the dialog is cancelled or yields no file name.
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

// Shows a modal box with a single OK button and waits for it. Kinds other than "error" and
// "warning" appear as information. The text is passed as an argument to "%s", so percent signs in
// it are shown literally.
CommandReply runMessageBox(HostState& state, const std::string& text, const nlohmann::json& options) {
  const std::string kind = options.value("kind", std::string("info"));
  const GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                              : kind == "warning" ? GTK_MESSAGE_WARNING
                                                  : GTK_MESSAGE_INFO;
  GtkWidget* dialog =
      gtk_message_dialog_new(GTK_WINDOW(state.window), GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s", text.c_str());
  const std::string title = options.value("title", std::string(KESTRUM_PRODUCT_NAME));
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // The response is not examined, so closing the box in another way also answers true.
  return {true, "true"};
}

// Handles one message from the page. Each path returns TRUE, which tells WebKit that the reply is
// taken care of here. The checks go from origin to secret to shape, so a sender without the secret
// gets the same refusal whatever else the message holds.
gboolean onBridgeMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* state = static_cast<HostState*>(data);
  // Only the top frame of our own pages may reach the host: the page must be
  // ours, and the message must carry the secret only that frame holds.
  if (!from_app_scheme(webkit_web_view_get_uri(state->webView))) {
    webkit_script_message_reply_return_error_message(reply, kRefused);
    return TRUE;
  }
  char* jsonText = jsc_value_to_json(value, 0);
  // Exceptions are turned off: unparsable text gives a discarded value, which is not an object and
  // is therefore refused by the secret check.
  nlohmann::json message = nlohmann::json::parse(jsonText ? jsonText : "null", nullptr, false);
  g_free(jsonText);
  // A value that is not an object has no fields to search, so it is given the end iterator and
  // treated like a missing secret.
  const auto secret = message.is_object() ? message.find("secret") : message.end();
  if (secret == message.end() || !secret->is_string() ||
      !sameSecret(secret->get_ref<const std::string&>(), state->bridgeSecret)) {
    webkit_script_message_reply_return_error_message(reply, kRefused);
    return TRUE;
  }
  if (!message.is_object() || !message.contains("op") || !message["op"].is_string()) {
    webkit_script_message_reply_return_error_message(reply, "Malformed host bridge message");
    return TRUE;
  }
  const std::string op = message["op"].get<std::string>();
  // Always an object, since the pickers read it with value() and find(), and value() throws on
  // other types.
  const nlohmann::json options =
      message.contains("options") && message["options"].is_object() ? message["options"] : nlohmann::json::object();

  if (op == "invoke") {
    // A missing or non-string command is passed on as an empty name, and missing args as JSON
    // null, leaving the answer to the dispatcher.
    const std::string command = message.contains("command") && message["command"].is_string()
                                    ? message["command"].get<std::string>()
                                    : std::string();
    // The answer may come after this handler has returned, so the reply is kept alive by a
    // reference of its own. The callback drops it, so it must run exactly once: a second run would
    // use a released reply, and none would leave the page's promise pending.
    webkit_script_message_reply_ref(reply);
    dispatch_command(state->commands, command, message.contains("args") ? message["args"] : nlohmann::json(),
                     [reply](CommandReply result) {
                       replyWith(reply, result);
                       webkit_script_message_reply_unref(reply);
                     });
    return TRUE;
  }
  // The comma sends the reply first and then makes TRUE the value returned.
  if (op == "dialog.open") return replyWith(reply, runOpenPicker(*state, options)), TRUE;
  if (op == "dialog.save") return replyWith(reply, runSavePicker(*state, options)), TRUE;
  if (op == "dialog.message") {
    const std::string text =
        message.contains("text") && message["text"].is_string() ? message["text"].get<std::string>() : "";
    return replyWith(reply, runMessageBox(*state, text, options)), TRUE;
  }
  if (op == "window.isFullscreen") return replyWith(reply, {true, state->fullscreen ? "true" : "false"}), TRUE;
  if (op == "window.setFullscreen") {
    // A missing value means false, which leaves fullscreen.
    const bool wanted = message.value("value", false);
    if (wanted) {
      gtk_window_fullscreen(GTK_WINDOW(state->window));
    } else {
      gtk_window_unfullscreen(GTK_WINDOW(state->window));
    }
    // The reply confirms that the change was requested, not that it has happened;
    // state->fullscreen is not updated here, so isFullscreen may still give the earlier value.
    return replyWith(reply, {true, "null"}), TRUE;
  }
  webkit_script_message_reply_return_error_message(reply, ("Unknown host bridge operation: " + op).c_str());
  return TRUE;
}

}  // namespace

bool from_app_scheme(const char* uri) {
  // The colon is part of the prefix, so a longer scheme that merely begins with the same letters
  // does not match. A null address, as before the first load, gives false.
  const std::string prefix = std::string(kAppScheme) + ":";
  return uri && std::string_view(uri).substr(0, prefix.size()) == prefix;
}

// Connects the handler and adds the page script. The handler keeps the address of state, so state
// must outlive the signal connection. Call this before the first page loads, because the script
// takes effect when a document starts.
void install_bridge(WebKitUserContentManager* content, HostState& state) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, nullptr);
  // The signal detail after "::" limits this callback to messages posted under that handler name.
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                   G_CALLBACK(onBridgeMessage), &state);
  state.bridgeSecret = makeBridgeSecret();
  if (state.bridgeSecret.empty()) return;  // every message is refused
  // The pieces join inside quoted JavaScript strings: the scheme is followed by the ":" that opens
  // the next piece, giving 'kestrum:' to compare with location.protocol. The secret is made of hex
  // digits alone and needs no escaping.
  const std::string script = std::string(kBridgeScriptStart) + kAppScheme + std::string(kBridgeScriptHead) +
                             state.bridgeSecret + std::string(kBridgeScriptTail);
  // Document start puts the bridge in place before the page's own scripts run and look for it.
  WebKitUserScript* bridge = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  // The content manager holds its own reference to the script, so this one can go.
  webkit_user_script_unref(bridge);
}

}  // namespace kestrum::host
