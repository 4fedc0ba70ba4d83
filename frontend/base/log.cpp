/*
 * Routes log records to one process-wide sink, or to a default output when that sink is empty. The
 * three log functions funnel into emit, which reads the sink that setLogSink swaps. LogCapture
 * builds on the same swap: it installs a lambda that appends to its own records and puts the
 * earlier sink back on destruction, so nested captures must end in reverse order.
 */
#include "base/log.h"

#include <cstdio>
#include <string>

#ifdef __EMSCRIPTEN__
#include <emscripten/console.h>
#endif

namespace kestrum {
namespace {

LogSink& installedSink() {
  static LogSink sink;
  return sink;
}

void emit(LogLevel level, std::string_view message) {
  // An empty std::function tests false, which is how "no sink" is represented.
  if (const auto& sink = installedSink()) {
    sink(level, message);
    return;
  }
  if (level == LogLevel::Debug) return;
#ifdef __EMSCRIPTEN__
  // In the page the records belong in the console at their own level.
  const std::string text(message);
  if (level == LogLevel::Warning) {
    emscripten_console_warn(text.c_str());
  } else {
    emscripten_console_log(text.c_str());
  }
#else
  // The view need not end in a null character, so its length is passed as the precision.
  std::fprintf(stderr, "%s%.*s\n", level == LogLevel::Warning ? "[warn] " : "", static_cast<int>(message.size()),
               message.data());
#endif
}

}  // namespace

LogSink setLogSink(LogSink sink) {
  LogSink previous = std::move(installedSink());
  installedSink() = std::move(sink);
  return previous;
}

void logDebug(std::string_view message) { emit(LogLevel::Debug, message); }
void logInfo(std::string_view message) { emit(LogLevel::Info, message); }
void logWarning(std::string_view message) { emit(LogLevel::Warning, message); }

LogCapture::LogCapture() {
  previous_ = setLogSink([this](LogLevel level, std::string_view message) {
    records_.push_back({level, std::string(message)});
  });
}

LogCapture::~LogCapture() { setLogSink(std::move(previous_)); }

std::vector<std::string> LogCapture::messages() const {
  std::vector<std::string> out;
  for (const auto& r : records_) out.push_back(r.message);
  return out;
}

bool LogCapture::contains(std::string_view text) const {
  for (const auto& r : records_)
    if (r.message.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace kestrum
