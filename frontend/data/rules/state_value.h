#pragma once
// StateValue: the JSON-shaped value saved states travel as (replays and
// saves keep them as JSON), with a strict parser and a writer. Restoring a
// state checks its shape against this value, so malformed input gets a
// message naming the member instead of undefined behaviour.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kestrum::data {

struct StateValue {
  using Array = std::vector<StateValue>;
  using Object = std::vector<std::pair<std::string, StateValue>>;  // in written order
  std::variant<std::nullptr_t, bool, double, std::string, Array, Object> value = nullptr;

  bool isObject() const { return std::holds_alternative<Object>(value); }
  bool isArray() const { return std::holds_alternative<Array>(value); }
  bool isNumber() const { return std::holds_alternative<double>(value); }
  bool isString() const { return std::holds_alternative<std::string>(value); }
  const StateValue* member(std::string_view name) const;  // nullptr when absent or not an object

  // Strict JSON; std::invalid_argument "Invalid JSON at <offset>" otherwise.
  static StateValue parse(std::string_view json);
  std::string toJson() const;
};

}  // namespace kestrum::data
