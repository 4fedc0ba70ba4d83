/*
 * Sorts a command's words into positional words, value options and flags in one pass from left to
 * right, then answers lookups from those three lists. A bad command line surfaces as UsageError,
 * either while sorting or from the later checks on positional words.
 */
#include <algorithm>

#include "commands.h"

namespace kestrum::tools {

Arguments::Arguments(std::vector<std::string> words, std::span<const std::string_view> valueOptions,
                     std::span<const std::string_view> flagOptions) {
  auto isValueOption = [&](std::string_view w) {
    return std::find(valueOptions.begin(), valueOptions.end(), w) != valueOptions.end();
  };
  auto isFlag = [&](std::string_view w) {
    return std::find(flagOptions.begin(), flagOptions.end(), w) != flagOptions.end();
  };
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (optionsEnded) {
      positional_.push_back(w);
      continue;
    }
    if (w == "--") {
      optionsEnded = true;
      continue;
    }
    auto eq = w.find('=');
    // The joined form works for long names only; "-o=x" is refused further down as unknown. The
    // value may be empty or hold further "=" signs, since the split is at the first one.
    if (w.size() > 2 && w.rfind("--", 0) == 0 && eq != std::string::npos && isValueOption(w.substr(0, eq))) {
      options_.emplace_back(w.substr(0, eq), w.substr(eq + 1));
    } else if (isValueOption(w)) {
      if (i + 1 >= words.size()) throw UsageError(w + " needs a value");
      // Takes the next word whatever it looks like, so "-o -" stores "-", and skips it in the
      // loop.
      options_.emplace_back(w, words[++i]);
    } else if (isFlag(w)) {
      flags_.push_back(w);
    } else if (w.size() > 1 && w[0] == '-' && w != "-") {
      throw UsageError("unknown option " + w);
    } else {
      positional_.push_back(w);
    }
  }
}

// The reference points into this object and must not outlive it.
const std::string& Arguments::required(std::size_t index, std::string_view what) const {
  if (index >= positional_.size()) throw UsageError("missing " + std::string(what));
  return positional_[index];
}

std::optional<std::string> Arguments::option(std::string_view name) const {
  std::optional<std::string> value;
  // The last occurrence of a repeated option wins.
  for (const auto& [n, v] : options_)
    if (n == name) value = v;
  return value;
}

bool Arguments::flag(std::string_view name) const {
  return std::find(flags_.begin(), flags_.end(), name) != flags_.end();
}

void Arguments::expectCount(std::size_t min, std::size_t max) const {
  if (positional_.size() < min) throw UsageError("missing arguments");
  if (positional_.size() > max) throw UsageError("unexpected argument \"" + positional_[max] + "\"");
}

}  // namespace kestrum::tools
