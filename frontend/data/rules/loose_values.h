#pragma once
// The loose value readers of registry copies and extension keys. Unlike the
// section accessors they never warn: keys match ignoring case and
// surrounding white space, a list value stands for its first item, a number
// must be finite (a trailing "%" divides by 100), flags accept yes, true, 1,
// on and no, false, 0, off; anything else gives the default.
#include <optional>
#include <string>
#include <string_view>

#include "data/ini/ini_section.h"

namespace kestrum::data::loose {

std::optional<std::string> text(const IniSection& section, std::string_view key);
std::string text(const IniSection& section, std::string_view key, std::string_view fallback);
std::optional<double> number(std::string_view value);
double number(const IniSection& section, std::string_view key, double fallback);
std::optional<bool> flag(std::string_view value);
bool flag(const IniSection& section, std::string_view key, bool fallback);

}  // namespace kestrum::data::loose
