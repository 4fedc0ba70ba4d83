#pragma once
// RulesError: a required part of the rules is missing, or a lookup names
// nothing. Every failure of the rules model, while it is built or asked, is
// one, so that callers (the loading screen, map checks) can tell it apart.
#include <stdexcept>

namespace kestrum::data {

class RulesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kestrum::data
