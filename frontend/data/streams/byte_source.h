#pragma once
// ByteSource: bytes that stay where they are (the page's own buffers) and are
// read by range when something needs them.
//
// The page keeps game archives in JavaScript buffers rather than in the
// engine's memory: the WebAssembly heap is capped at 4 GB and a mounted game
// with mods can be larger, while a match reads a small part of it. An archive
// over a ByteSource reads its index at mount and each entry's range when the
// entry is opened, so the heap holds only what is open. Natively, directories
// hand out whole files instead and entries stay windows into them.
//
// Reads are synchronous. A source never changes its size or its bytes.
#include <cstdint>
#include <memory>
#include <span>

namespace kestrum::data {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Fills `out` from `offset`. IOError when the range is not there or the
  // bytes cannot be read.
  virtual void read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

// The range [offset, offset + length) of `parent`, which must lie inside it
// (std::out_of_range otherwise); shares the parent.
std::shared_ptr<const ByteSource> subSource(std::shared_ptr<const ByteSource> parent, std::uint64_t offset,
                                            std::uint64_t length);

}  // namespace kestrum::data
