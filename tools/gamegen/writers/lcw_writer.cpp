/*
 * Compresses one block with a greedy encoder: at each position it tries a fill, then an earlier
 * match, then falls back to a literal byte. Literals wait in a buffer that has to be flushed
 * before another command is written, or the output order would break. run() moves the result out,
 * so an LcwWriter serves one input.
 */
#include "gamegen/writers/lcw_writer.h"

#include <stdexcept>

namespace kestrum::gamegen {
namespace {

constexpr std::size_t kMaxInput = 32767;
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kSearchWindow = 4095;  // the reach of a relative copy
constexpr std::size_t kMaxCandidates = 64;

void put16(std::vector<std::uint8_t>& out, std::size_t value) {
  out.push_back(std::uint8_t(value & 0xFF));
  out.push_back(std::uint8_t((value >> 8) & 0xFF));
}

class LcwWriter {
 public:
  explicit LcwWriter(std::span<const std::uint8_t> input) : in_(input) {}

  std::vector<std::uint8_t> run() {
    while (pos_ < in_.size()) {
      const std::size_t run = runLength();
      // A fill command takes four bytes, so shorter runs would gain nothing.
      if (run >= 4) {
        flushLiterals();
        const std::size_t count = std::min<std::size_t>(run, 0x7FFF);
        out_.push_back(0xFE);
        put16(out_, count);
        out_.push_back(in_[pos_]);
        pos_ += count;
        continue;
      }
      auto [source, length] = longestMatch();
      if (length >= kMinMatch) {
        flushLiterals();
        emitCopy(source, length);
        pos_ += length;
        continue;
      }
      literals_.push_back(in_[pos_++]);
      // 63 is the largest count that fits beside the 0x80 marker; 64 would turn the byte into
      // 0xC0, a copy command.
      if (literals_.size() == 63) flushLiterals();
    }
    flushLiterals();
    out_.push_back(0x80);
    return std::move(out_);
  }

 private:
  std::size_t runLength() const {
    std::size_t n = 1;
    while (pos_ + n < in_.size() && in_[pos_ + n] == in_[pos_]) ++n;
    return n;
  }

  std::pair<std::size_t, std::size_t> longestMatch() const {
    std::size_t best = 0, bestSource = 0, tried = 0;
    const std::size_t start = pos_ > kSearchWindow ? pos_ - kSearchWindow : 0;
    for (std::size_t s = pos_; s-- > start && tried < kMaxCandidates;) {
      if (in_[s] != in_[pos_]) continue;
      ++tried;
      // The match may run past pos_ into the bytes it is producing: in "abababab" position 2
      // matches position 0 for six bytes.
      std::size_t n = 0;
      while (pos_ + n < in_.size() && n < 0x7FFF && in_[s + n] == in_[pos_ + n]) ++n;
      if (n > best) {
        best = n;
        bestSource = s;
      }
    }
    return {bestSource, best};
  }

  void emitCopy(std::size_t source, std::size_t length) {
    const std::size_t offset = pos_ - source;
    // Length 5 at offset 0x123 gives the bytes 0x21 0x23.
    if (length <= 10 && offset <= 0x0FFF) {
      out_.push_back(std::uint8_t(((length - 3) << 4) | (offset >> 8)));
      out_.push_back(std::uint8_t(offset & 0xFF));
    } else if (length <= 64) {
      out_.push_back(std::uint8_t(0xC0 | (length - 3)));
      put16(out_, source);
    } else {
      out_.push_back(0xFF);
      put16(out_, length);
      put16(out_, source);
    }
  }

  void flushLiterals() {
    // A zero count would write 0x80, the end command.
    if (literals_.empty()) return;
    out_.push_back(std::uint8_t(0x80 | literals_.size()));
    out_.insert(out_.end(), literals_.begin(), literals_.end());
    literals_.clear();
  }

  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
  std::vector<std::uint8_t> literals_;
  std::vector<std::uint8_t> out_;
};

}  // namespace

std::vector<std::uint8_t> encodeLcw(std::span<const std::uint8_t> input) {
  if (input.size() > kMaxInput) throw std::invalid_argument("LCW block input must be shorter than 32768 bytes");
  return LcwWriter(input).run();
}

}  // namespace kestrum::gamegen
