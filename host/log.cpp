/*
 * Passes each record to a single process-wide sink, which is chosen from the environment on first
 * access; an empty sink drops the record.
 */
#include "host/log.h"

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

namespace kestrum::host {
namespace {

LogSink& currentSink() {
  static LogSink sink = [] {
    const char* flag = std::getenv("KESTRUM_LOG");
    if (!flag || std::string_view(flag) != "1") return LogSink{};
    return LogSink([](LogLevel level, std::string_view message) {
      // Shared by all calls, so records from different threads do not mix within a line.
      static std::mutex mutex;
      std::lock_guard lock(mutex);
      std::cerr << (level == LogLevel::Warning ? "[warn] " : "[info] ") << message << '\n';
    });
  }();
  return sink;
}

}  // namespace

void set_log_sink(LogSink sink) { currentSink() = std::move(sink); }

void log_info(std::string_view message) {
  if (const auto& sink = currentSink()) sink(LogLevel::Info, message);
}

void log_warning(std::string_view message) {
  if (const auto& sink = currentSink()) sink(LogLevel::Warning, message);
}

}  // namespace kestrum::host
