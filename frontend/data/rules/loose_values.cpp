/*
 * Reads one section entry as trimmed text, a finite number or a yes/no flag. The section overloads
 * of number and flag go through text, and text through find, so key matching and list handling are
 * decided in one place. The overloads that take a bare string report failure as nullopt, which the
 * section overloads turn into the caller's fallback.
 */
#include "data/rules/loose_values.h"

#include <cmath>

#include "base/game_path.h"
#include "base/js_number.h"

namespace kestrum::data::loose {
namespace {

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The section's own lookup goes first; the scan over the entries runs only on a miss and takes the
// first match in entry order.
const IniValue* find(const IniSection& section, std::string_view key) {
  if (const IniValue* v = section.get(key)) return v;
  const std::string_view wanted = trim(key);
  for (const auto& e : section.entries())
    if (equalsIgnoreCase(trim(e.key), wanted)) return &e.value;
  return nullptr;
}

}  // namespace

std::optional<std::string> text(const IniSection& section, std::string_view key) {
  const IniValue* v = find(section, key);
  if (!v) return std::nullopt;
  if (const auto* s = std::get_if<std::string>(v)) return std::string(trim(*s));
  const auto& list = std::get<IniList>(*v);
  if (list.empty()) return std::nullopt;
  return std::string(trim(list.front()));
}

// A key that is present but blank yields "", not the fallback.
std::string text(const IniSection& section, std::string_view key, std::string_view fallback) {
  auto v = text(section, key);
  return v ? *v : std::string(fallback);
}

std::optional<double> number(std::string_view value) {
  std::string_view t = trim(value);
  if (t.empty()) return std::nullopt;
  double scale = 1;
  if (t.back() == '%') {
    t.remove_suffix(1);
    scale = 100;
    // A lone "%" has to fail here, because JS-style conversion reads blank text as 0. "50%"
    // becomes 50 / 100 = 0.5.
    if (trim(t).empty()) return std::nullopt;
  }
  const double n = stringToNumber(t);
  if (!std::isfinite(n)) return std::nullopt;
  return n / scale;
}

double number(const IniSection& section, std::string_view key, double fallback) {
  const auto t = text(section, key);
  if (!t) return fallback;
  return number(*t).value_or(fallback);
}

std::optional<bool> flag(std::string_view value) {
  const std::string v = nameKey(trim(value));
  if (v == "yes" || v == "true" || v == "1" || v == "on") return true;
  if (v == "no" || v == "false" || v == "0" || v == "off") return false;
  return std::nullopt;
}

bool flag(const IniSection& section, std::string_view key, bool fallback) {
  const auto t = text(section, key);
  if (!t) return fallback;
  return flag(*t).value_or(fallback);
}

}  // namespace kestrum::data::loose
