/*
 * Cancels task trees and converts them to and from state records. Capture walks the tree through
 * the children, and the hash is taken over the JSON text of that whole record, so a child's state
 * counts towards its parent's hash. One flag table serves both capture and restore, which keeps
 * the two in agreement on names.
 */
#include "sim/objects/tasks/task.h"

#include <stdexcept>
#include <string>

#include "base/hash/fnv.h"

namespace kestrum::sim {

using data::StateValue;

std::string_view taskStatusName(TaskStatus status) {
  switch (status) {
    case TaskStatus::NotStarted:
      return "NotStarted";
    case TaskStatus::Running:
      return "Running";
    case TaskStatus::Finished:
      return "Finished";
    case TaskStatus::Cancelling:
      return "Cancelling";
    case TaskStatus::Cancelled:
      return "Cancelled";
  }
  return "Unknown";
}

void Task::cancel() {
  if (!cancellable) return;
  if (status == TaskStatus::NotStarted) {
    if (!children.empty()) throw std::logic_error("Should't have any children before starting a task");
    status = TaskStatus::Cancelled;
    return;
  }
  // A second cancel stops here, so the children are not cancelled again.
  if (status != TaskStatus::Running) return;
  status = TaskStatus::Cancelling;
  // Children follow their own rules: one not yet started becomes Cancelled at once, a running one
  // becomes Cancelling, and one that is not cancellable carries on.
  for (const auto& child : children) child->cancel();
}

namespace {

struct FlagMember {
  const char* name;
  bool Task::*member;
};

// Flags are written in this order and looked up by name on restore, so renaming an entry makes
// records with the old name fail.
constexpr FlagMember kFlags[] = {
    {"cancellable", &Task::cancellable},
    {"blocking", &Task::blocking},
    {"waitingForChildrenToFinish", &Task::waitingForChildrenToFinish},
    {"preventOpportunityFire", &Task::preventOpportunityFire},
    {"preventLanding", &Task::preventLanding},
    {"isAttackMove", &Task::isAttackMove},
    {"useChildTargetLines", &Task::useChildTargetLines},
};

[[noreturn]] void rejectTask(const std::string& member) {
  throw std::invalid_argument("Invalid task state: " + member);
}

}  // namespace

StateValue Task::getDeterministicState() const {
  StateValue::Object members;
  members.emplace_back("type", StateValue{std::string(typeName())});
  members.emplace_back("status", StateValue{static_cast<double>(status)});
  for (const FlagMember& flag : kFlags) members.emplace_back(flag.name, StateValue{this->*flag.member});
  StateValue::Array childStates;
  childStates.reserve(children.size());
  for (const auto& child : children) childStates.push_back(child->getDeterministicState());
  members.emplace_back("children", StateValue{std::move(childStates)});
  writeState(members);
  return StateValue{std::move(members)};
}

std::uint32_t Task::getHash() const {
  const std::string json = getDeterministicState().toJson();
  return fnv32aStrings({"Task", json});
}

void Task::restoreBaseState(const StateValue& state) {
  if (!state.isObject()) rejectTask("expected an object");
  const StateValue* type = state.member("type");
  if (!type || !type->isString() || std::get<std::string>(type->value) != typeName()) rejectTask("type");
  const StateValue* statusValue = state.member("status");
  if (!statusValue || !statusValue->isNumber()) rejectTask("status");
  const double s = std::get<double>(statusValue->value);
  // Comparing with each status value rejects 1.5 and NaN before the cast to the enum.
  if (!(s == 0 || s == 1 || s == 2 || s == 3 || s == 4)) rejectTask("status");
  // Flags are collected here first and assigned only after the last check, so a record that fails
  // at `children` leaves the task untouched.
  bool values[std::size(kFlags)];
  for (std::size_t i = 0; i < std::size(kFlags); ++i) {
    const StateValue* flag = state.member(kFlags[i].name);
    if (!flag || !std::holds_alternative<bool>(flag->value)) rejectTask(kFlags[i].name);
    values[i] = std::get<bool>(flag->value);
  }
  const StateValue* childStates = state.member("children");
  if (!childStates || !childStates->isArray()) rejectTask("children");
  status = static_cast<TaskStatus>(static_cast<int>(s));
  for (std::size_t i = 0; i < std::size(kFlags); ++i) this->*kFlags[i].member = values[i];
}

}  // namespace kestrum::sim
