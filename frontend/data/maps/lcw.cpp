/*
 * Unpacks a command stream with two cursors, pos_ in the input and dest_ in the output. Each turn
 * of run takes one command byte, picks the form by its top bits and reads the operands; the writes
 * then go through reserve, which throws before a byte could pass the end of the output. Bytes
 * written before a throw stay in the buffer.
 */
#include "data/maps/lcw.h"

#include <string>

#include "data/maps/map_errors.h"

namespace kestrum::data {
namespace {

class LcwReader {
 public:
  LcwReader(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) : in_(input), out_(output) {}

  std::size_t run() {
    while (pos_ < in_.size()) {
      const std::uint8_t command = in_[pos_++];
      if ((command & 0x80) == 0) {
        const int count = 3 + ((command >> 4) & 0x07);
        if (pos_ >= in_.size()) overrun();
        // The command's low four bits are the high part of the distance: 12 03 copies 3 + 1 = 4
        // bytes from 0x203 = 515 bytes back.
        const int offset = ((command & 0x0F) << 8) | in_[pos_++];
        const int source = int(dest_) - offset;
        if (source > int(dest_)) fail("srcIndex > destIndex ", source);
        copy(source, count);
      } else if ((command & 0x40) == 0) {
        const std::size_t count = command & 0x3F;
        if (count == 0) break;
        if (pos_ + count > in_.size()) overrun();
        reserve(int(count));
        for (std::size_t i = 0; i < count; ++i) out_[dest_++] = in_[pos_++];
      } else if (command == 0xFE) {
        const int count = readInt16();
        if (pos_ >= in_.size()) overrun();
        const std::uint8_t value = in_[pos_++];
        // The value byte is consumed before this test, so an empty fill still leaves pos_ on the
        // next command.
        if (count <= 0) continue;
        reserve(count);
        for (int i = 0; i < count; ++i) out_[dest_++] = value;
      } else {
        const int count = command == 0xFF ? readInt16() : 3 + (command & 0x3F);
        const int source = readInt16();
        if (source >= int(dest_)) fail("srcIndex >= destIndex ", source);
        copy(source, count);
      }
    }
    return dest_;
  }

 private:
  [[noreturn]] static void overrun() { throw MapFormatError("LCW block overruns its output"); }

  [[noreturn]] void fail(const char* text, int source) const {
    throw MapFormatError(text + std::to_string(source) + " " + std::to_string(dest_));
  }

  int readInt16() {
    if (pos_ + 2 > in_.size()) overrun();
    const auto value = std::int16_t(std::uint16_t(in_[pos_] | (in_[pos_ + 1] << 8)));
    pos_ += 2;
    return value;
  }

  void reserve(int count) const {
    // dest_ never passes out_.size(), so the subtraction cannot wrap.
    if (std::size_t(count) > out_.size() - dest_) overrun();
  }

  void copy(int source, int count) {
    if (count <= 0) return;
    if (source < 0) overrun();
    reserve(count);
    // Has to run forward one byte at a time: with source = dest_ - 1 and count 4 the last byte is
    // repeated four times.
    for (int i = 0; i < count; ++i) out_[dest_++] = out_[std::size_t(source + i)];
  }

  std::span<const std::uint8_t> in_;
  std::span<std::uint8_t> out_;
  std::size_t pos_ = 0;
  std::size_t dest_ = 0;
};

}  // namespace

std::size_t decodeLcwBlock(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
  return LcwReader(input, output).run();
}

}  // namespace kestrum::data
