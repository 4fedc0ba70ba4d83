#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "host/app/app_scheme.h"
#include "host/app/request_gate.h"
#include "host/app/shell_gtk.h"
#include "host/gameres_store.h"
#include "host/modres_scheme.h"

namespace kestrum::host {
namespace {

// Enough to keep the disk and the web process busy, far below the usual
// limit of 1,024 descriptors (the web view needs its own too).
constexpr std::size_t kMaxFileRequestsInFlight = 64;
RequestGate gFileRequests{kMaxFileRequestsInFlight};  // main thread only

void releaseFileRequest() { gFileRequests.release(); }

// Hands the answer to the web view. `onDone` runs once the answer no longer
// holds anything of ours: at once for a body in memory, when its file is
// closed for a streamed one.
void finishRequest(WebKitURISchemeRequest* request, Response response, void (*onDone)() = nullptr) {
  GInputStream* stream = nullptr;
  gint64 length = static_cast<gint64>(response.bodyLength());
  if (response.streamsFile()) {
    // The length travels with a streamed body, so that a file cut short while
    // it is read shows as a failed body rather than a complete one.
    response.headers.emplace_back("content-length", std::to_string(response.fileLength));
    stream = new_body_stream(response.file.release(), response.fileLength,
                             webkit_uri_scheme_request_get_web_view(request), onDone);
    onDone = nullptr;
  } else {
    auto* bytes = new std::string(std::move(response.body));
    GBytes* data = g_bytes_new_with_free_func(
        bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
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
  if (onDone) onDone();
}

using SchemeFunction = Response (*)(std::string_view method, std::string_view uriPath);

// Every admitted request is computed on a thread of its own and finished on
// the main thread; at most kMaxFileRequestsInFlight at once, the rest wait in
// the gate. A thread that cannot be started answers that one request with 503
// rather than taking the whole program down.
void startFileRequest(WebKitURISchemeRequest* request, SchemeFunction serve, std::string method, std::string path) {
  try {
    std::thread([request, serve, method, path] {
      auto response = std::make_shared<Response>(serve(method, path));
      post_to_main_loop([request, response] {
        finishRequest(request, std::move(*response), releaseFileRequest);
        g_object_unref(request);
      });
    }).detach();
  } catch (const std::system_error& error) {
    finishRequest(request, plain_response(503, kTextPlainUtf8, std::string("failed to spawn thread: ") + error.what()),
                  releaseFileRequest);
    g_object_unref(request);
  }
}

void handleFileScheme(WebKitURISchemeRequest* request, SchemeFunction serve) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::string methodText = method ? method : "GET";
  std::string pathText = path ? path : "/";
  g_object_ref(request);
  gFileRequests.admit(
      [request, serve, methodText, pathText] { startFileRequest(request, serve, methodText, pathText); });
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

}  // namespace

void register_schemes(WebKitWebContext* context, HostState& state) {
  webkit_web_context_register_uri_scheme(context, kAppScheme, onAppRequest, &state, nullptr);
  webkit_web_context_register_uri_scheme(context, "gameres", onGameresRequest, &state, nullptr);
  webkit_web_context_register_uri_scheme(context, "modres", onModresRequest, &state, nullptr);
}

}  // namespace kestrum::host
