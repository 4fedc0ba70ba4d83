/*
 * Provides a bounded window onto another ByteSource: subSource checks the range once, and each
 * read is then checked against the window and passed to the parent at a shifted offset.
 */
#include "data/streams/byte_source.h"

#include <stdexcept>
#include <string>

#include "base/file_errors.h"

namespace kestrum::data {
namespace {

class SubSource final : public ByteSource {
 public:
  SubSource(std::shared_ptr<const ByteSource> parent, std::uint64_t offset, std::uint64_t length)
      : parent_(std::move(parent)), offset_(offset), length_(length) {}

  std::uint64_t size() const override { return length_; }

  void read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    // Subtracting avoids the wrap that offset + size could have: in a 10-byte range, 3 bytes at 8
    // exceed the 2 left and throw.
    if (offset > length_ || out.size() > length_ - offset)
      throw IOError("Read of " + std::to_string(out.size()) + " bytes at " + std::to_string(offset) +
                    " passes the end of a " + std::to_string(length_) + "-byte range");
    parent_->read(offset_ + offset, out);
  }

 private:
  std::shared_ptr<const ByteSource> parent_;
  std::uint64_t offset_;
  std::uint64_t length_;
};

}  // namespace

std::shared_ptr<const ByteSource> subSource(std::shared_ptr<const ByteSource> parent, std::uint64_t offset,
                                            std::uint64_t length) {
  const std::uint64_t size = parent->size();
  // This check also keeps offset_ + offset in SubSource::read from overflowing.
  if (offset > size || length > size - offset) throw std::out_of_range("Range lies outside its source");
  return std::make_shared<SubSource>(std::move(parent), offset, length);
}

}  // namespace kestrum::data
