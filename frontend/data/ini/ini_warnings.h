#pragma once
// Where the INI reader reports recoverable problems in game data.
//
// Invalid values never stop loading: the accessor logs one warning through
// the engine's log (data/log.h) and returns its default. Tests and tools
// collect them with IniWarningCapture.
#include <string>
#include <string_view>
#include <vector>

#include "data/log.h"

namespace kestrum::data {

inline void iniWarn(std::string_view message) { logWarning(message); }

// Collects the warnings logged while it lives (information records pass on
// to the sink installed before), then restores that sink. Captures nest.
class IniWarningCapture {
public:
  IniWarningCapture();
  ~IniWarningCapture();
  IniWarningCapture(const IniWarningCapture&) = delete;
  IniWarningCapture& operator=(const IniWarningCapture&) = delete;

  const std::vector<std::string>& messages() const { return messages_; }
  void clear() { messages_.clear(); }

private:
  static void record(LogLevel level, std::string_view message);

  std::vector<std::string> messages_;
  LogSink previous_;
  IniWarningCapture* outer_;
};

}  // namespace kestrum::data
