#pragma once
// Trait state tables: a stateful trait or world service describes its runtime
// fields once, and one loop each derives the three things every such part
// needs from that table:
//
// - hashState: fnv32aStrings over the part's hash name, then every field in
//   table order (numbers in their canonical form, so -0 hashes as 0 and a
//   non-finite number throws; a flag as 1 or 0; text as its UTF-8).
// - captureState: a StateValue object { version, field: value, ... } in table
//   order. Numbers are plain doubles, as they come back from a save.
// - restoreState: strict. It checks the whole record first (an object, the
//   version, then each field's presence, kind and range) and throws
//   std::invalid_argument naming the part and the field:
//     "Invalid countdown timer state: expected an object"
//     "Unsupported countdown timer state version: 2"
//     "Invalid countdown timer state: ticks"
//   Only then are the fields assigned, so a rejected record leaves the part
//   unchanged.
//
// A field is added in one place and cannot be hashed but forgotten in the
// save. Fields that are not plain values (lists, references to objects) are
// written by hand after the table's fields, in the same three functions.
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/hash/fnv.h"
#include "base/js_number.h"
#include "data/rules/state_value.h"

namespace kestrum::sim {

using data::StateValue;

enum class StateFieldKind {
  Integer,  // a double holding a whole number within [min, max]
  Number,   // a finite double within [min, max]
  Flag,     // a bool
  Text,     // a std::string
};

// One row of a table. Build rows with the factories, which pair each kind
// with the member type it needs.
template <class T>
struct StateField {
  std::string_view name;
  StateFieldKind kind;
  std::variant<double T::*, bool T::*, std::string T::*> member;
  double min = -std::numeric_limits<double>::max();
  double max = std::numeric_limits<double>::max();

  static constexpr StateField integer(std::string_view name, double T::*member, double min, double max) {
    return {name, StateFieldKind::Integer, member, min, max};
  }
  static constexpr StateField number(std::string_view name, double T::*member, double min, double max) {
    return {name, StateFieldKind::Number, member, min, max};
  }
  static constexpr StateField flag(std::string_view name, bool T::*member) {
    return {name, StateFieldKind::Flag, member};
  }
  static constexpr StateField text(std::string_view name, std::string T::*member) {
    return {name, StateFieldKind::Text, member};
  }
};

template <class T>
struct StateTable {
  std::string_view hashName;  // first item of the hash ("countdown-timer")
  std::string_view partName;  // how messages name the part ("countdown timer")
  double version;
  std::span<const StateField<T>> fields;
};

namespace state_detail {

[[noreturn]] inline void reject(const std::string& message) { throw std::invalid_argument(message); }

inline bool numberFits(StateFieldKind kind, double v, double min, double max) {
  if (!std::isfinite(v) || v < min || v > max) return false;
  return kind != StateFieldKind::Integer || std::floor(v) == v;
}

inline std::string shownVersion(const StateValue* version) {
  if (!version) return "undefined";
  if (version->isNumber()) return numberToString(std::get<double>(version->value));
  return version->toJson();
}

}  // namespace state_detail

template <class T>
std::uint32_t hashState(const StateTable<T>& table, const T& part) {
  std::vector<HashItem> items;
  items.reserve(table.fields.size() + 1);
  items.emplace_back(table.hashName);
  for (const StateField<T>& field : table.fields) {
    if (const auto* number = std::get_if<double T::*>(&field.member)) {
      const std::string label = std::string(table.hashName) + "." + std::string(field.name);
      items.emplace_back(canonicalFloat64(part.*(*number), label));
    } else if (const auto* flag = std::get_if<bool T::*>(&field.member)) {
      items.emplace_back(part.*(*flag) ? 1 : 0);
    } else {
      items.emplace_back(std::string_view(part.*std::get<std::string T::*>(field.member)));
    }
  }
  return fnv32aStrings(std::span<const HashItem>(items));
}

template <class T>
StateValue captureState(const StateTable<T>& table, const T& part) {
  StateValue::Object members;
  members.emplace_back("version", StateValue{table.version});
  for (const StateField<T>& field : table.fields) {
    StateValue value;
    if (const auto* number = std::get_if<double T::*>(&field.member)) {
      value.value = part.*(*number);
    } else if (const auto* flag = std::get_if<bool T::*>(&field.member)) {
      value.value = part.*(*flag);
    } else {
      value.value = part.*std::get<std::string T::*>(field.member);
    }
    members.emplace_back(std::string(field.name), std::move(value));
  }
  StateValue state;
  state.value = std::move(members);
  return state;
}

// Checks `state` against the table without changing anything.
template <class T>
void validateState(const StateTable<T>& table, const StateValue& state) {
  const std::string invalid = "Invalid " + std::string(table.partName) + " state: ";
  if (!state.isObject()) state_detail::reject(invalid + "expected an object");
  const StateValue* version = state.member("version");
  if (!version || !version->isNumber() || std::get<double>(version->value) != table.version) {
    state_detail::reject("Unsupported " + std::string(table.partName) +
                         " state version: " + state_detail::shownVersion(version));
  }
  for (const StateField<T>& field : table.fields) {
    const StateValue* value = state.member(field.name);
    bool ok = value != nullptr;
    if (ok) {
      switch (field.kind) {
        case StateFieldKind::Integer:
        case StateFieldKind::Number:
          ok = value->isNumber() &&
               state_detail::numberFits(field.kind, std::get<double>(value->value), field.min, field.max);
          break;
        case StateFieldKind::Flag:
          ok = std::holds_alternative<bool>(value->value);
          break;
        case StateFieldKind::Text:
          ok = value->isString();
          break;
      }
    }
    if (!ok) state_detail::reject(invalid + std::string(field.name));
  }
}

template <class T>
void restoreState(const StateTable<T>& table, T& part, const StateValue& state) {
  validateState(table, state);
  for (const StateField<T>& field : table.fields) {
    const StateValue& value = *state.member(field.name);
    if (const auto* number = std::get_if<double T::*>(&field.member)) {
      part.*(*number) = std::get<double>(value.value);
    } else if (const auto* flag = std::get_if<bool T::*>(&field.member)) {
      part.*(*flag) = std::get<bool>(value.value);
    } else {
      part.*std::get<std::string T::*>(field.member) = std::get<std::string>(value.value);
    }
  }
}

}  // namespace kestrum::sim
