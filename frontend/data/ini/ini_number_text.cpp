#include "data/ini/ini_number_text.h"

#include <cmath>
#include <cstdio>

namespace kestrum::data::ini_number_text {

std::string formatIndex(double value) {
  // Index keys are whole numbers; below 2^53 every one is exact, and its
  // shortest round-trip text is its plain digits.
  char buffer[64];
  if (std::fabs(value) <= 9007199254740992.0) {
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
  }
  return buffer;
}

}  // namespace kestrum::data::ini_number_text
