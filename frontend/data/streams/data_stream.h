#pragma once
// DataStream: a positioned reader and writer over a byte buffer.
//
// Model
// - The bytes live in a shared buffer (SharedBuffer). A stream sees the logical
//   range [byteOffset, byteOffset + byteLength) of it; `position` counts bytes
//   from byteOffset. Several streams (and the windows of a VirtualFile) may share
//   one buffer: creating a stream over a view copies nothing, and a write through
//   one stream is seen by every stream over the same bytes.
// - Invariant: 0 <= position <= byteLength after every operation. Reads never
//   pass byteLength: a read that would throws DataStreamReadError and leaves the
//   cursor where it was.
// - Numeric reads and writes take an optional byte order; without one the
//   stream's default (`endianness`, little-endian unless asked otherwise) applies.
// - Writes make room first. With dynamicSize off, a write past byteLength throws
//   DataStreamOverflowError. With it on (the default) the logical length grows,
//   inside the stream's own capacity when it suffices, otherwise into a new buffer
//   of doubled capacity (so building n bytes costs O(n) copying). A stream over a
//   view never grows into the bytes that follow its view: those belong to someone
//   else (the next entry of an archive); it moves to a buffer of its own instead.
// - buffer() and setDynamicSize(false) trim: the logical bytes are copied into an
//   exactly sized buffer starting at offset 0, unless the buffer already is that.
//   bytes()/toUint8Array()/getBytes() return the logical bytes without copying;
//   such spans, like map views, stay valid until a write makes the stream move to
//   a new buffer.
// - Text: engine text is UTF-8 (see utf.h). The "ASCII" encoding (the default)
//   maps each byte to the character of the same code (Latin-1) and writes each
//   character's low byte; "utf-8" decodes and encodes UTF-8.
// - The byte-order constants are Endianness::Little / Endianness::Big (the C
//   library defines LITTLE_ENDIAN and BIG_ENDIAN as macros, so those names
//   cannot be used as identifiers); DataStream::kHostEndianness is the host's.
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::data {

enum class Endianness { Little, Big };

using ByteBuffer = std::vector<std::uint8_t>;
using SharedBuffer = std::shared_ptr<ByteBuffer>;

// A read that would pass the end of the stream's data.
class DataStreamReadError : public std::out_of_range {
 public:
  DataStreamReadError() : std::out_of_range("DataStream read past the end of the data") {}
};

// A write past the end of a stream whose dynamicSize is off.
class DataStreamOverflowError : public std::runtime_error {
 public:
  DataStreamOverflowError()
      : std::runtime_error("DataStream buffer overflow: dynamicSize is false and operation exceeds buffer limit.") {}
};

// A typed view of stream bytes in host order. Elements are loaded and stored
// with memcpy, so the view works at any alignment; it shares the stream's bytes.
template <typename T>
class MappedArray {
 public:
  MappedArray() = default;
  MappedArray(std::uint8_t* bytes, std::size_t count) : bytes_(bytes), count_(count) {}

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  T operator[](std::size_t i) const {
    T value;
    std::memcpy(&value, bytes_ + i * sizeof(T), sizeof(T));
    return value;
  }
  T at(std::size_t i) const {
    if (i >= count_) throw std::out_of_range("MappedArray index out of range");
    return (*this)[i];
  }
  void set(std::size_t i, T value) { std::memcpy(bytes_ + i * sizeof(T), &value, sizeof(T)); }
  std::span<std::uint8_t> bytes() const { return {bytes_, count_ * sizeof(T)}; }
  std::vector<T> toVector() const {
    std::vector<T> out(count_);
    if (count_) std::memcpy(out.data(), bytes_, count_ * sizeof(T));
    return out;
  }

 private:
  std::uint8_t* bytes_ = nullptr;
  std::size_t count_ = 0;
};

class DataStream {
 public:
  static constexpr Endianness kHostEndianness =
      std::endian::native == std::endian::little ? Endianness::Little : Endianness::Big;

  // An empty stream (byteLength 0) with room for `capacity` bytes.
  explicit DataStream(std::size_t capacity = 0, Endianness endianness = Endianness::Little);
  // A stream over bytes it takes ownership of (no copy).
  explicit DataStream(ByteBuffer bytes, Endianness endianness = Endianness::Little);
  // A stream over the view [byteOffset, byteOffset + byteLength) of a shared
  // buffer (default: to the buffer's end). Shares the bytes. Throws
  // std::out_of_range when the view does not lie inside the buffer.
  DataStream(SharedBuffer buffer, std::size_t byteOffset, std::optional<std::size_t> byteLength = {},
             Endianness endianness = Endianness::Little);
  // A stream over a copy of the bytes.
  static DataStream copyOf(std::span<const std::uint8_t> bytes, Endianness endianness = Endianness::Little);

  // A new stream over the view [offset, offset + length) of this stream's logical
  // bytes (default: to the end), sharing them, with this stream's byte order.
  DataStream view(std::size_t offset, std::optional<std::size_t> length = {}) const;

  std::size_t byteOffset() const { return byteOffset_; }
  std::size_t byteLength() const { return byteLength_; }
  std::size_t position() const { return position_; }
  Endianness endianness() const { return endianness_; }
  void setEndianness(Endianness endianness) { endianness_ = endianness; }
  bool dynamicSize() const { return dynamicSize_; }
  void setDynamicSize(bool dynamicSize);

  // The buffer after trimming (byteOffset becomes 0, size == byteLength).
  const SharedBuffer& buffer();
  // The shared buffer as it is, without trimming.
  const SharedBuffer& sharedBuffer() const { return buffer_; }
  // The logical bytes, without copying.
  std::span<const std::uint8_t> bytes() const;
  std::span<std::uint8_t> mutableBytes();

  DataStream& bigEndian();
  DataStream& littleEndian();

  // Clamps to [0, byteLength]; a value that is not a finite number sets 0.
  // A fractional position is truncated.
  void seek(double position);
  bool isEof() const { return position_ >= byteLength_; }

  std::int8_t readInt8();
  std::uint8_t readUint8();
  std::int16_t readInt16(std::optional<Endianness> e = {});
  std::uint16_t readUint16(std::optional<Endianness> e = {});
  std::int32_t readInt32(std::optional<Endianness> e = {});
  std::uint32_t readUint32(std::optional<Endianness> e = {});
  float readFloat32(std::optional<Endianness> e = {});
  double readFloat64(std::optional<Endianness> e = {});

  void writeInt8(std::int8_t v);
  void writeUint8(std::uint8_t v);
  void writeInt16(std::int16_t v, std::optional<Endianness> e = {});
  void writeUint16(std::uint16_t v, std::optional<Endianness> e = {});
  void writeInt32(std::int32_t v, std::optional<Endianness> e = {});
  void writeUint32(std::uint32_t v, std::optional<Endianness> e = {});
  void writeFloat32(float v, std::optional<Endianness> e = {});
  void writeFloat64(double v, std::optional<Endianness> e = {});

  // Views of `count` elements at the cursor (default: as many whole elements as
  // remain), sharing the bytes; when the requested order differs from the
  // host's, the bytes are converted to host order in place. Advance the cursor.
  std::span<std::int8_t> mapInt8Array(std::optional<std::size_t> count = {});
  std::span<std::uint8_t> mapUint8Array(std::optional<std::size_t> count = {});
  MappedArray<std::int16_t> mapInt16Array(std::optional<std::size_t> count = {}, std::optional<Endianness> e = {});
  MappedArray<std::uint16_t> mapUint16Array(std::optional<std::size_t> count = {}, std::optional<Endianness> e = {});
  MappedArray<std::int32_t> mapInt32Array(std::optional<std::size_t> count = {}, std::optional<Endianness> e = {});
  MappedArray<std::uint32_t> mapUint32Array(std::optional<std::size_t> count = {}, std::optional<Endianness> e = {});
  MappedArray<float> mapFloat32Array(std::optional<std::size_t> count = {}, std::optional<Endianness> e = {});
  MappedArray<double> mapFloat64Array(std::optional<std::size_t> count = {}, std::optional<Endianness> e = {});

  // Copies of `count` elements (default: as many whole elements as remain) in
  // host order. Advance the cursor.
  std::vector<std::int8_t> readInt8Array(std::optional<std::size_t> count = {});
  std::vector<std::uint8_t> readUint8Array(std::optional<std::size_t> count = {});
  std::vector<std::int16_t> readInt16Array(std::optional<std::size_t> count = {}, std::optional<Endianness> e = {});
  std::vector<std::uint16_t> readUint16Array(std::optional<std::size_t> count = {}, std::optional<Endianness> e = {});
  std::vector<std::int32_t> readInt32Array(std::optional<std::size_t> count = {}, std::optional<Endianness> e = {});
  std::vector<std::uint32_t> readUint32Array(std::optional<std::size_t> count = {}, std::optional<Endianness> e = {});
  std::vector<float> readFloat32Array(std::optional<std::size_t> count = {}, std::optional<Endianness> e = {});
  std::vector<double> readFloat64Array(std::optional<std::size_t> count = {}, std::optional<Endianness> e = {});

  void writeUint8Array(std::span<const std::uint8_t> bytes);

  // Without a length: to the end. Encoding "ASCII" (default): Latin-1; "utf-8"
  // (or "utf8", any case): decoded as UTF-8. Other encodings throw
  // std::invalid_argument.
  std::string readString(std::optional<std::size_t> length = {}, std::string_view encoding = "ASCII");
  // "ASCII": each UTF-16 unit's low byte; with a length, cut or zero-padded to
  // exactly that many bytes. Any other encoding ("utf-8"): the UTF-8 bytes (of
  // the first `length` UTF-16 units when a length is given).
  void writeString(std::string_view text, std::string_view encoding = "ASCII", std::optional<std::size_t> length = {});
  // Without a length: up to the first zero byte, which is consumed unless the
  // data ended first. With a length: up to the first zero within the field; the
  // cursor moves past the whole field.
  std::string readCString(std::optional<std::size_t> length = {});
  void writeCString(std::string_view text);
  // 16-bit code units (default count: as many as remain).
  std::string readUCS2String(std::optional<std::size_t> count = {}, std::optional<Endianness> e = {});
  // Writes the text's UTF-16 units (at most `count`), then zero units up to count.
  void writeUCS2String(std::string_view text, std::optional<Endianness> e = {}, std::optional<std::size_t> count = {});
  // An unsigned 16-bit byte length (stream order) and that many UTF-8 bytes.
  std::string readUtf8WithLen();
  // Throws std::length_error when the UTF-8 text is longer than 65535 bytes.
  void writeUtf8WithLen(std::string_view text);

  // The logical bytes as one contiguous array (no copy; see the header comment).
  std::span<const std::uint8_t> toUint8Array() const { return bytes(); }
  std::span<const std::uint8_t> getBytes() const { return bytes(); }

 private:
  const std::uint8_t* readPointer(std::size_t width) const;  // checks bounds
  std::uint8_t* writePointer(std::size_t width);             // makes room
  void trim();
  std::size_t elementCount(std::optional<std::size_t> count, std::size_t width) const;
  Endianness order(std::optional<Endianness> e) const { return e.value_or(endianness_); }

  template <typename T>
  T readScalar(std::optional<Endianness> e);
  template <typename T>
  void writeScalar(T value, std::optional<Endianness> e);
  template <typename T>
  MappedArray<T> mapArray(std::optional<std::size_t> count, std::optional<Endianness> e);
  template <typename T>
  std::vector<T> readArray(std::optional<std::size_t> count, std::optional<Endianness> e);

  SharedBuffer buffer_;
  std::size_t byteOffset_ = 0;
  std::size_t byteLength_ = 0;
  // End (in buffer bytes) of the region this stream may grow into in place.
  std::size_t capacityEnd_ = 0;
  std::size_t position_ = 0;
  Endianness endianness_ = Endianness::Little;
  bool dynamicSize_ = true;
};

}  // namespace kestrum::data
