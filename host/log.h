#pragma once
// The host's logging facade: information and warning records. The program
// installs no sink, so records go nowhere unless a sink is set: tests capture
// them, and KESTRUM_LOG=1 in the environment prints them on standard error.
#include <functional>
#include <string_view>

namespace kestrum::host {

enum class LogLevel { Info, Warning };

using LogSink = std::function<void(LogLevel, std::string_view message)>;

// Replaces the sink (an empty function removes it). Not for use while other
// threads log.
void set_log_sink(LogSink sink);

void log_info(std::string_view message);
void log_warning(std::string_view message);

}  // namespace kestrum::host
