/*
 * Sends each log message to one process-wide sink, or to stderr while none is set. LogCapture
 * takes over that slot with a lambda that stores records and puts the old sink back when it ends,
 * so captures have to be destroyed in reverse order.
 */
#include "data/log.h"

#include <cstdio>

namespace kestrum::data {
namespace {

// Built on first use, so a message logged while another file's statics are being initialised still
// finds a constructed sink.
LogSink& installedSink() {
  static LogSink sink;
  return sink;
}

void emit(LogLevel level, std::string_view message) {
  if (const auto& sink = installedSink()) {
    sink(level, message);
    return;
  }
  std::fprintf(stderr, "%s%.*s\n", level == LogLevel::Warning ? "[warn] " : "", static_cast<int>(message.size()),
               message.data());
}

}  // namespace

LogSink setLogSink(LogSink sink) {
  LogSink previous = std::move(installedSink());
  installedSink() = std::move(sink);
  return previous;
}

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

}  // namespace kestrum::data
