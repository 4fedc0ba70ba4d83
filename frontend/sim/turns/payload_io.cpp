/*
 * Converts numbers, raw bytes and text to and from a flat byte sequence. Both sides build
 * multi-byte values with shifts, so the layout does not depend on the byte order of the host. The
 * reader keeps a position that moves only after a successful length check, and fields must be read
 * in the order they were written because nothing in the bytes marks their type.
 */
#include "sim/turns/payload_io.h"

#include <cstring>

#include "base/text/utf.h"

namespace kestrum::sim::turns {

void PayloadWriter::u16(std::uint16_t v) {
  bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
  bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PayloadWriter::u32(std::uint32_t v) {
  // The lowest byte goes first: 0x12345678 is written as 78 56 34 12.
  for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}

void PayloadWriter::f64(double v) {
  std::uint64_t bits = 0;  // memcpy: the WebAssembly toolchain lacks std::bit_cast
  std::memcpy(&bits, &v, sizeof bits);
  for (int shift = 0; shift < 64; shift += 8) bytes_.push_back(static_cast<std::uint8_t>((bits >> shift) & 0xFF));
}

void PayloadWriter::cString(std::string_view text) {
  // Characters above U+00FF lose their high byte: U+0142 is written as 0x42 and reads back as "B".
  for (const char16_t unit : utf8ToUtf16(text)) bytes_.push_back(static_cast<std::uint8_t>(unit & 0xFF));
  bytes_.push_back(0);
}

// Checks without moving the position; each caller advances it. After one failure even a read that
// would fit is refused.
bool PayloadReader::take(std::size_t count) {
  if (failed_ || remaining() < count) {
    failed_ = true;
    return false;
  }
  return true;
}

std::uint8_t PayloadReader::u8() {
  if (!take(1)) return 0;
  return bytes_[position_++];
}

std::uint16_t PayloadReader::u16() {
  if (!take(2)) return 0;
  const auto v = static_cast<std::uint16_t>(bytes_[position_] | (bytes_[position_ + 1] << 8));
  position_ += 2;
  return v;
}

std::uint32_t PayloadReader::u32() {
  if (!take(4)) return 0;
  std::uint32_t v = 0;
  // Starts at the last byte, so each shift makes room for the next lower one.
  for (int i = 3; i >= 0; --i) v = (v << 8) | bytes_[position_ + static_cast<std::size_t>(i)];
  position_ += 4;
  return v;
}

double PayloadReader::f64() {
  if (!take(8)) return 0;
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes_[position_ + static_cast<std::size_t>(i)];
  position_ += 8;
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::span<const std::uint8_t> PayloadReader::raw(std::size_t count) {
  if (!take(count)) return {};
  // The result is a view into the borrowed bytes, not a copy, and must not outlive them.
  const auto out = bytes_.subspan(position_, count);
  position_ += count;
  return out;
}

std::string PayloadReader::cString() {
  if (failed_) return {};
  const auto rest = bytes_.subspan(position_);
  const auto* end = static_cast<const std::uint8_t*>(std::memchr(rest.data(), 0, rest.size()));
  if (rest.empty() || end == nullptr) {
    failed_ = true;
    return {};
  }
  const auto length = static_cast<std::size_t>(end - rest.data());
  // Steps over the terminator too: 41 42 00 yields "AB" and moves by 3.
  position_ += length + 1;
  return latin1ToUtf8(rest.first(length));
}

}  // namespace kestrum::sim::turns
