#pragma once
// Little-endian byte writing and reading for action payloads, action batches
// and replay files.
//
// Model
// - PayloadWriter appends to its own byte vector; it never fails on its own
//   (callers check field ranges before writing).
// - PayloadReader reads a borrowed span from the front. Every read checks the
//   remaining length first; a read that does not fit returns nothing and sets
//   the reader's `failed` flag, which stays set. Decoders read all fields and
//   look at the flag once, so bytes from peers and files never throw here.
// - A C string is each UTF-16 code unit of the text & 0xFF as one byte, then a
//   0 byte; reading takes each byte as the character of that code (Latin-1).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::sim::turns {

using Bytes = std::vector<std::uint8_t>;

class PayloadWriter {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u16(std::uint16_t v);
  void u32(std::uint32_t v);
  void f64(double v);
  void raw(std::span<const std::uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  void cString(std::string_view text);

  const Bytes& bytes() const { return bytes_; }
  Bytes take() { return std::move(bytes_); }
  std::size_t size() const { return bytes_.size(); }

 private:
  Bytes bytes_;
};

class PayloadReader {
 public:
  explicit PayloadReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint8_t u8();
  std::uint16_t u16();
  std::uint32_t u32();
  double f64();
  // `count` bytes, or an empty span (and failed) when fewer remain.
  std::span<const std::uint8_t> raw(std::size_t count);
  std::string cString();

  bool failed() const { return failed_; }
  std::size_t remaining() const { return bytes_.size() - position_; }
  bool atEnd() const { return remaining() == 0; }
  // True when every read fitted and nothing is left over.
  bool complete() const { return !failed_ && atEnd(); }

 private:
  bool take(std::size_t count);

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool failed_ = false;
};

}  // namespace kestrum::sim::turns
