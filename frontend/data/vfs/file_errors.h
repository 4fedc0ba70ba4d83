#pragma once
// Failures of file access that callers tell apart. A file that is not there
// is a FileNotFoundError (callers fall back or report it); a file that is
// there but could not be read is an IOError (data/streams/virtual_file.h).
#include <stdexcept>

#include "data/streams/virtual_file.h"

namespace kestrum::data {

class FileNotFoundError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kestrum::data
