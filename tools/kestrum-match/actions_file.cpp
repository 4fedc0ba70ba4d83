/*
 * Turns the text of an actions file into a list that a match can consume in one forward pass. Each
 * line is cut into blank-separated fields, the fields are converted with strict parsers that
 * accept no leftover characters, and the finished list is sorted by tick. The first bad line
 * throws, so a caller gets the whole file or nothing. Whether a player number exists is not
 * decided here, since that takes a built match.
 */
#include "actions_file.h"

#include <algorithm>
#include <charconv>

#include "sim/turns/action_types.h"

namespace kestrum::tools {
namespace {

// The fields are views into the caller's line, not copies, so they must not outlive the text. Runs
// of blanks count as one separator, and trailing blanks add no empty field.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// The whole text must be used up: "12x" stops early and fails. The range is that of T, so "256"
// fails for a std::uint8_t, and an unsigned T takes no minus sign.
template <typename T>
bool numberOf(std::string_view text, T& value) {
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A text that parses as a number is judged as a number alone and never looked up as a name.
bool actionTypeOf(std::string_view text, std::uint8_t& type) {
  if (numberOf(text, type)) return type < sim::turns::kActionTypeNames.size();
  for (std::size_t i = 0; i < sim::turns::kActionTypeNames.size(); ++i) {
    if (sim::turns::kActionTypeNames[i] == text) {
      type = static_cast<std::uint8_t>(i);
      return true;
    }
  }
  return false;
}

[[noreturn]] void fail(std::size_t line, const std::string& what) {
  throw ActionsFileError("actions line " + std::to_string(line) + ": " + what);
}

}  // namespace

std::vector<ScheduledAction> parseActionsFile(std::string_view text) {
  std::vector<ScheduledAction> actions;
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Without a final newline this steps one past the size, which ends the loop.
    start = end + 1;
    // Counted before blank and comment lines are skipped, so messages match an editor's line
    // numbers.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto fields = fieldsOf(line);
    if (fields.empty() || fields[0].front() == '#') continue;
    if (fields.size() != 4) fail(lineNumber, "expected TICK PLAYERNUMBER ACTIONTYPE HEXPAYLOAD");
    ScheduledAction action;
    action.line = lineNumber;
    if (!numberOf(fields[0], action.tick)) fail(lineNumber, "bad tick \"" + std::string(fields[0]) + "\"");
    if (!numberOf(fields[1], action.playerNumber))
      fail(lineNumber, "bad player number \"" + std::string(fields[1]) + "\"");
    if (!actionTypeOf(fields[2], action.actionType))
      fail(lineNumber, "unknown action type \"" + std::string(fields[2]) + "\"");
    const auto hex = fields[3];
    if (hex != "-") {
      if (hex.size() % 2 != 0) fail(lineNumber, "payload has an odd number of hex digits");
      for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigit(hex[i]);
        const int low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0) fail(lineNumber, "bad payload \"" + std::string(hex) + "\"");
        // Two digits make one byte, high digit first: "1f" is 1 * 16 + 15 = 31.
        action.payload.push_back(static_cast<std::uint8_t>(high * 16 + low));
      }
      if (action.payload.size() > 65535) fail(lineNumber, "payload longer than 65535 bytes");
    }
    actions.push_back(std::move(action));
  }
  // The sort has to be stable, because actions of one tick are applied in file order.
  std::stable_sort(actions.begin(), actions.end(),
                   [](const ScheduledAction& a, const ScheduledAction& b) { return a.tick < b.tick; });
  return actions;
}

}  // namespace kestrum::tools
