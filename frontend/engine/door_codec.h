#pragma once
// Bulk data through the door: results of many items cross as one text or one
// byte buffer, decoded once on the other side, instead of one embind call per
// item (an object built member by member from C++ costs more than the work
// that produced it).
//
//   out (C++ -> page)  JSON text, which the page reads with one JSON.parse.
//                      Texts are UTF-8 and pass through; quotes, back-slashes
//                      and control characters are escaped.
//   in  (page -> C++)  a packed buffer (engine_codec.ts writes it): unsigned
//                      32-bit little-endian numbers and texts written as their
//                      UTF-8 byte length followed by the bytes. A buffer that
//                      ends early or says more than it holds is refused with
//                      "Malformed data from the page".
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrum::door {

inline void appendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

class PackedReader {
 public:
  explicit PackedReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint32_t number() {
    need(4);
    const std::uint32_t v = std::uint32_t(bytes_[at_]) | (std::uint32_t(bytes_[at_ + 1]) << 8) |
                            (std::uint32_t(bytes_[at_ + 2]) << 16) | (std::uint32_t(bytes_[at_ + 3]) << 24);
    at_ += 4;
    return v;
  }

  std::string text() {
    const std::uint32_t length = number();
    need(length);
    std::string out(reinterpret_cast<const char*>(bytes_.data() + at_), length);
    at_ += length;
    return out;
  }

  // A count of items that each take at least `minimumBytes`: refused when the
  // buffer cannot hold that many, so that a bad count cannot reserve memory.
  std::uint32_t count(std::size_t minimumBytes) {
    const std::uint32_t n = number();
    if (minimumBytes && n > (bytes_.size() - at_) / minimumBytes) fail();
    return n;
  }

  bool atEnd() const { return at_ == bytes_.size(); }

  [[noreturn]] static void fail() { throw std::invalid_argument("Malformed data from the page"); }

 private:
  void need(std::size_t n) const {
    if (bytes_.size() - at_ < n) fail();
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace kestrum::door
