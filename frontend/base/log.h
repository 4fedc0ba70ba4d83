#pragma once
// The engine's log: debug, information and warning records with the
// component's bracketed tag written into the text by the caller ("[MixFile] ...").
//
// Debug records (details a modder may want, such as list entries skipped
// while reading rules) reach only an installed sink: without one they are
// dropped, so the default output stays quiet.
//
// Records go to the installed sink; without one they go to standard error
// natively and to the console (log or warn) in the WebAssembly build. Tests and tools
// install their own sink (LogCapture collects records while it lives).
// Single-threaded like the rest of the engine.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum {

enum class LogLevel { Info, Warning, Debug };

using LogSink = std::function<void(LogLevel, std::string_view message)>;

// Installs a sink and returns the previous one; an empty sink restores the
// default (standard error).
LogSink setLogSink(LogSink sink);

void logDebug(std::string_view message);
void logInfo(std::string_view message);
void logWarning(std::string_view message);

struct LogRecord {
  LogLevel level;
  std::string message;
};

// Collects every record logged while it lives, then restores the previous sink.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogRecord>& records() const { return records_; }
  std::vector<std::string> messages() const;
  bool contains(std::string_view text) const;  // any record containing the text
  void clear() { records_.clear(); }

 private:
  std::vector<LogRecord> records_;
  LogSink previous_;
};

}  // namespace kestrum
