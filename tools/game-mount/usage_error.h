#pragma once
// The command-line tools' way of telling a wrong command line from bad input:
// a UsageError is a wrong command line, any other exception bad input.
#include <stdexcept>

namespace kestrum::tools {

inline constexpr int kExitBadInput = 1;
inline constexpr int kExitUsage = 2;

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kestrum::tools
