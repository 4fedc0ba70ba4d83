#pragma once
// Numbers written into INI text where the page's own number-to-text is the
// model (the keys of appended index-list entries).
#include <string>

namespace kestrum::data::ini_number_text {

// A whole number as the page writes it: plain digits up to 1e21.
std::string formatIndex(double value);

}  // namespace kestrum::data::ini_number_text
