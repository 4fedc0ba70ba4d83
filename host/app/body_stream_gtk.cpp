#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>

#include "host/app/shell_gtk.h"

namespace kestrum::host {
namespace {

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

struct BodyFlow {         // main thread only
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
  guint64 remaining;    // bytes of the body not yet read from the file
  void (*onDone)();     // once, when the file is let go; may be null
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

void setErrno(GError** error, int code) {
  g_set_error(error, G_IO_ERROR, g_io_error_from_errno(code), "%s", g_strerror(code));
}

// Refills the read-ahead block with at most the bytes still owed. The body is
// exactly the length the response announced: a file that grew since is cut
// there, and one that ends early (truncated while it is served) fails the body
// instead of passing for a complete answer.
bool fillAhead(KestrumBodyStream* self, GError** error) {
  if (!self->ahead) self->ahead = static_cast<guint8*>(g_malloc(kBodyReadAhead));
  self->aheadPos = self->aheadLen = 0;
  if (self->remaining == 0) return true;
  const auto want = static_cast<gsize>(std::min<guint64>(kBodyReadAhead, self->remaining));
  for (;;) {
    const ssize_t got = ::read(self->fd, self->ahead, want);
    if (got > 0) {
      self->aheadLen = static_cast<gsize>(got);
      self->remaining -= static_cast<guint64>(got);
      return true;
    }
    if (got == 0) {
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT, "The file ended before its announced length");
      return false;
    }
    if (errno != EINTR) {
      setErrno(error, errno);
      return false;
    }
  }
}

// Lets the file go and reports it, once.
void releaseFile(KestrumBodyStream* self) {
  const int fd = std::exchange(self->fd, -1);
  if (fd >= 0) ::close(fd);
  if (auto done = std::exchange(self->onDone, nullptr)) post_to_main_loop(done);
}

gssize bodyStreamRead(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
  auto* self = reinterpret_cast<KestrumBodyStream*>(stream);
  if (self->aheadPos == self->aheadLen && !fillAhead(self, error)) return -1;
  return static_cast<gssize>(takeAhead(self, buffer, count));
}

void startBodyRead(GTask* task);

void restartStallTimer() {
  if (gBodyFlow.stallTimer) g_source_remove(gBodyFlow.stallTimer);
  gBodyFlow.stallTimer = 0;
  if (gBodyFlow.waiting.empty()) return;
  gBodyFlow.stallTimer = g_timeout_add(
      kBodyStallMs,
      [](gpointer) -> gboolean {
        gBodyFlow.stallTimer = 0;
        gBodyFlow.confirmed = gBodyFlow.handedOut;  // no answer for a while: let the waiting reads go
        while (!gBodyFlow.waiting.empty()) {
          GTask* task = gBodyFlow.waiting.front();
          gBodyFlow.waiting.pop_front();
          startBodyRead(task);
        }
        return G_SOURCE_REMOVE;
      },
      nullptr);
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
      GError* error = nullptr;
      if (!fillAhead(self, &error)) {
        g_task_return_error(task, error);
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

gboolean bodyStreamClose(GInputStream* stream, GCancellable*, GError**) {
  // A read-only descriptor has nothing to flush: its close cannot lose data.
  releaseFile(reinterpret_cast<KestrumBodyStream*>(stream));
  return TRUE;
}

void kestrum_body_stream_init(KestrumBodyStream* self) {
  self->fd = -1;
  self->remaining = 0;
  self->onDone = nullptr;
  self->view = nullptr;
  self->ahead = nullptr;
  self->aheadPos = self->aheadLen = 0;
}

void kestrum_body_stream_class_init(KestrumBodyStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = [](GObject* object) {
    auto* self = reinterpret_cast<KestrumBodyStream*>(object);
    releaseFile(self);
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

}  // namespace

GInputStream* new_body_stream(int fd, std::uint64_t length, WebKitWebView* view, void (*onDone)()) {
  auto* self = static_cast<KestrumBodyStream*>(g_object_new(kestrum_body_stream_get_type(), nullptr));
  self->fd = fd;
  self->remaining = length;
  self->onDone = onDone;
  self->view = view ? WEBKIT_WEB_VIEW(g_object_ref(view)) : nullptr;
  return G_INPUT_STREAM(self);
}

}  // namespace kestrum::host
