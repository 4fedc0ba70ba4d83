#pragma once
// One answer of the gameres or modres scheme, computed on a request thread and
// handed to the web view on the main thread. The body is either bytes held in
// memory (error texts, small files) or an open file streamed from disk, so a
// large game file is never read whole into memory.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrum::host {

// Owns a file descriptor; closes it on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

struct Response {
  int status = 200;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;  // includes content-type
  std::string body;                                          // used when file is not set
  UniqueFd file;                                             // streamed from its current offset when set
  std::uint64_t fileLength = 0;

  bool streamsFile() const { return static_cast<bool>(file); }
  std::uint64_t bodyLength() const { return streamsFile() ? fileLength : body.size(); }
};

// A response with the five headers every scheme answer carries.
Response plain_response(int status, std::string_view contentType, std::string body);

// The content type for a served file, from the text after its last ".".
std::string_view mime_type(std::string_view path);

inline constexpr std::string_view kTextPlainUtf8 = "text/plain; charset=utf-8";

}  // namespace kestrum::host
