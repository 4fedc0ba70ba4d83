/*
 * Keeps the live captures in a chain: the newest one stores the warnings, and its destructor hands
 * both the active slot and the log sink back, so captures have to end in reverse order of
 * creation.
 */
#include "data/ini/ini_warnings.h"

namespace kestrum::data {

namespace {

IniWarningCapture* activeCapture = nullptr;

}  // namespace

IniWarningCapture::IniWarningCapture() : outer_(activeCapture) {
  activeCapture = this;
  previous_ = setLogSink(&IniWarningCapture::record);
}

IniWarningCapture::~IniWarningCapture() {
  activeCapture = outer_;
  setLogSink(previous_);
}

void IniWarningCapture::record(LogLevel level, std::string_view message) {
  if (level == LogLevel::Warning && activeCapture) {
    activeCapture->messages_.emplace_back(message);
    return;
  }
  if (activeCapture && activeCapture->previous_) activeCapture->previous_(level, message);
}

}  // namespace kestrum::data
