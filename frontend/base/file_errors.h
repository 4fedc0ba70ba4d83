#pragma once
// Failures of file access that callers tell apart. A file that is not there
// is a FileNotFoundError (callers fall back or report it); a file that is
// there but could not be read is an IOError.
#include <stdexcept>

namespace kestrum {

class FileNotFoundError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A platform read failure: File "<name>" could not be read (<error name>).
class IOError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kestrum
