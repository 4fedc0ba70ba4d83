/*
 * Reads and writes typed values, arrays and strings at a moving position_ in a shared byte buffer.
 * The stream sees byteLength_ bytes from byteOffset_, and capacityEnd_ marks how far it may grow
 * before it needs a new buffer. Scalar and string reads check their range through readPointer,
 * arrays through elementCount, and writes go through writePointer, which grows the stream or
 * throws. Several streams can share one buffer until growth or trim gives one of them its own.
 * Pointers and spans into the buffer should therefore be fetched again after a write or trim.
 */
#include "data/streams/data_stream.h"

#include <algorithm>
#include <cmath>

#include "base/text/utf.h"

namespace kestrum::data {
namespace {

template <typename T>
T byteSwap(T value) {
  // Going through a byte array lets the same code reverse integers, float and double: 0x1234
  // becomes 0x3412.
  std::uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  std::reverse(bytes, bytes + sizeof(T));
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

// Works on raw bytes, so the elements need not be aligned for their type.
void swapElementsInPlace(std::uint8_t* bytes, std::size_t count, std::size_t width) {
  for (std::size_t i = 0; i < count; ++i) std::reverse(bytes + i * width, bytes + (i + 1) * width);
}

enum class TextEncoding { Latin1, Utf8 };

std::string lowerCase(std::string_view encoding) {
  std::string lower;
  // Changes only ASCII letters, whose two cases lie 32 apart, so the result does not depend on the
  // locale.
  for (char c : encoding) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  return lower;
}

bool isAsciiEncoding(std::string_view encoding) {
  const std::string lower = lowerCase(encoding);
  // An empty name counts as ASCII for both reading and writing.
  return lower.empty() || lower == "ascii";
}

// Reading: Latin-1 or UTF-8; other decoders are not supported.
TextEncoding parseEncoding(std::string_view encoding) {
  if (isAsciiEncoding(encoding)) return TextEncoding::Latin1;
  const std::string lower = lowerCase(encoding);
  if (lower == "utf-8" || lower == "utf8") return TextEncoding::Utf8;
  throw std::invalid_argument("Unsupported text encoding: " + std::string(encoding));
}

}  // namespace

DataStream::DataStream(std::size_t capacity, Endianness endianness)
    : buffer_(std::make_shared<ByteBuffer>(capacity)), capacityEnd_(capacity), endianness_(endianness) {}

DataStream::DataStream(ByteBuffer bytes, Endianness endianness)
    : buffer_(std::make_shared<ByteBuffer>(std::move(bytes))), endianness_(endianness) {
  byteLength_ = capacityEnd_ = buffer_->size();
}

DataStream::DataStream(SharedBuffer buffer, std::size_t byteOffset, std::optional<std::size_t> byteLength,
                       Endianness endianness)
    : buffer_(buffer ? std::move(buffer) : std::make_shared<ByteBuffer>()), endianness_(endianness) {
  // A null buffer was replaced by an empty one, so only offset 0 with length 0 or no length passes
  // the checks. The offset is checked first because size - byteOffset would wrap otherwise.
  const std::size_t size = buffer_->size();
  if (byteOffset > size) throw std::out_of_range("DataStream view starts outside its buffer");
  const std::size_t length = byteLength.value_or(size - byteOffset);
  if (length > size - byteOffset) throw std::out_of_range("DataStream view ends outside its buffer");
  byteOffset_ = byteOffset;
  byteLength_ = length;
  // Capacity ends with the view, not with the buffer, so a view that grows moves to its own copy
  // instead of overwriting the bytes behind it.
  capacityEnd_ = byteOffset + length;
}

DataStream DataStream::copyOf(std::span<const std::uint8_t> bytes, Endianness endianness) {
  return DataStream(ByteBuffer(bytes.begin(), bytes.end()), endianness);
}

DataStream DataStream::view(std::size_t offset, std::optional<std::size_t> length) const {
  // Checked against the logical length, so unused capacity behind the data cannot be reached
  // through a view.
  if (offset > byteLength_) throw std::out_of_range("DataStream view starts outside its buffer");
  const std::size_t n = length.value_or(byteLength_ - offset);
  if (n > byteLength_ - offset) throw std::out_of_range("DataStream view ends outside its buffer");
  // The view shares the buffer without copying: writes in place show in both streams until one of
  // them changes buffers.
  return DataStream(buffer_, byteOffset_ + offset, n, endianness_);
}

void DataStream::setDynamicSize(bool dynamicSize) {
  // Drops the unused capacity as the stream becomes fixed, leaving a buffer of exactly byteLength_
  // bytes.
  if (!dynamicSize) trim();
  dynamicSize_ = dynamicSize;
}

const SharedBuffer& DataStream::buffer() {
  // Callers get a buffer with no offset and no spare bytes. This may replace buffer_, in which
  // case earlier views stay on the old one.
  trim();
  return buffer_;
}

std::span<const std::uint8_t> DataStream::bytes() const { return {buffer_->data() + byteOffset_, byteLength_}; }

std::span<std::uint8_t> DataStream::mutableBytes() { return {buffer_->data() + byteOffset_, byteLength_}; }

void DataStream::trim() {
  // A buffer that already fits exactly is kept, so it stays shared and nothing is copied.
  if (byteOffset_ == 0 && buffer_->size() == byteLength_) return;
  auto exact = std::make_shared<ByteBuffer>(bytes().begin(), bytes().end());
  buffer_ = std::move(exact);
  byteOffset_ = 0;
  capacityEnd_ = byteLength_;
}

DataStream& DataStream::bigEndian() {
  endianness_ = Endianness::Big;
  return *this;
}

DataStream& DataStream::littleEndian() {
  endianness_ = Endianness::Little;
  return *this;
}

void DataStream::seek(double position) {
  // NaN and both infinities go to the start, and they must be caught before the cast below, which
  // is undefined for them. Larger positions stop at the end and fractions are cut, so 3.7 becomes
  // 3. This keeps position_ within byteLength_, which the subtractions in the read and write
  // checks rely on.
  if (!std::isfinite(position) || position <= 0) {
    position_ = 0;
  } else if (position >= static_cast<double>(byteLength_)) {
    position_ = byteLength_;
  } else {
    position_ = static_cast<std::size_t>(position);
  }
}

const std::uint8_t* DataStream::readPointer(std::size_t width) const {
  // With 10 bytes and position_ 8, a width of 4 exceeds the 2 left and throws. The position is not
  // advanced here; callers do that after this check has passed.
  if (width > byteLength_ - position_) throw DataStreamReadError();
  return buffer_->data() + byteOffset_ + position_;
}

std::uint8_t* DataStream::writePointer(std::size_t width) {
  // A write that fits inside the current length overwrites in place; only one that passes the end
  // needs a dynamic stream.
  if (width > byteLength_ - position_) {
    if (!dynamicSize_) throw DataStreamOverflowError();
    const std::size_t required = position_ + width;  // logical length after the write
    // An unsigned sum that wrapped around comes out smaller than position_.
    if (required < position_) throw std::length_error("DataStream size overflow");
    // Spare capacity is used first, which only moves the logical end and keeps the buffer.
    if (byteOffset_ + required <= capacityEnd_) {
      byteLength_ = required;
    } else {
      // Starts from at least 1 because doubling 0 would never end. A capacity of 16 with 20 bytes
      // required becomes 32, so repeated small writes seldom reallocate.
      std::size_t capacity = std::max<std::size_t>(capacityEnd_ - byteOffset_, 1);
      while (capacity < required) capacity *= 2;
      auto grown = std::make_shared<ByteBuffer>(capacity);
      // byteLength_ still holds the old length here, so only existing data is copied; it must not
      // be raised before this line.
      std::copy_n(buffer_->data() + byteOffset_, byteLength_, grown->data());
      buffer_ = std::move(grown);
      byteOffset_ = 0;
      capacityEnd_ = capacity;
      byteLength_ = required;
    }
  }
  return buffer_->data() + byteOffset_ + position_;
}

template <typename T>
T DataStream::readScalar(std::optional<Endianness> e) {
  T value;
  // The copy allows an unaligned position_. readPointer throws before position_ moves, so a failed
  // read can be retried from the same place.
  std::memcpy(&value, readPointer(sizeof(T)), sizeof(T));
  position_ += sizeof(T);
  if (sizeof(T) > 1 && order(e) != kHostEndianness) value = byteSwap(value);
  return value;
}

template <typename T>
void DataStream::writeScalar(T value, std::optional<Endianness> e) {
  // The value is swapped before it is stored, so the buffer holds the requested byte order on any
  // host.
  if (sizeof(T) > 1 && order(e) != kHostEndianness) value = byteSwap(value);
  std::memcpy(writePointer(sizeof(T)), &value, sizeof(T));
  position_ += sizeof(T);
}

std::int8_t DataStream::readInt8() { return readScalar<std::int8_t>({}); }
std::uint8_t DataStream::readUint8() { return readScalar<std::uint8_t>({}); }
std::int16_t DataStream::readInt16(std::optional<Endianness> e) { return readScalar<std::int16_t>(e); }
std::uint16_t DataStream::readUint16(std::optional<Endianness> e) { return readScalar<std::uint16_t>(e); }
std::int32_t DataStream::readInt32(std::optional<Endianness> e) { return readScalar<std::int32_t>(e); }
std::uint32_t DataStream::readUint32(std::optional<Endianness> e) { return readScalar<std::uint32_t>(e); }
float DataStream::readFloat32(std::optional<Endianness> e) { return readScalar<float>(e); }
double DataStream::readFloat64(std::optional<Endianness> e) { return readScalar<double>(e); }

void DataStream::writeInt8(std::int8_t v) { writeScalar(v, {}); }
void DataStream::writeUint8(std::uint8_t v) { writeScalar(v, {}); }
void DataStream::writeInt16(std::int16_t v, std::optional<Endianness> e) { writeScalar(v, e); }
void DataStream::writeUint16(std::uint16_t v, std::optional<Endianness> e) { writeScalar(v, e); }
void DataStream::writeInt32(std::int32_t v, std::optional<Endianness> e) { writeScalar(v, e); }
void DataStream::writeUint32(std::uint32_t v, std::optional<Endianness> e) { writeScalar(v, e); }
void DataStream::writeFloat32(float v, std::optional<Endianness> e) { writeScalar(v, e); }
void DataStream::writeFloat64(double v, std::optional<Endianness> e) { writeScalar(v, e); }

std::size_t DataStream::elementCount(std::optional<std::size_t> count, std::size_t width) const {
  if (count) {
    // Dividing the bytes left avoids the overflow that count * width could have.
    if (*count > (byteLength_ - position_) / width) throw DataStreamReadError();
    return *count;
  }
  // Without a count, takes the whole elements that fit: 10 bytes at width 4 give 2, and the last 2
  // bytes stay unread.
  return (byteLength_ - position_) / width;
}

template <typename T>
MappedArray<T> DataStream::mapArray(std::optional<std::size_t> count, std::optional<Endianness> e) {
  const std::size_t n = elementCount(count, sizeof(T));
  auto* bytes = buffer_->data() + byteOffset_ + position_;
  // The swap changes the shared buffer itself, so the range is in host order afterwards, also for
  // other streams on that buffer. Use readArray when the stored bytes must stay as they are.
  if (sizeof(T) > 1 && order(e) != kHostEndianness) swapElementsInPlace(bytes, n, sizeof(T));
  position_ += n * sizeof(T);
  return MappedArray<T>(bytes, n);
}

template <typename T>
std::vector<T> DataStream::readArray(std::optional<std::size_t> count, std::optional<Endianness> e) {
  const std::size_t n = elementCount(count, sizeof(T));
  std::vector<T> out(n);
  // An empty vector may have a null data pointer, which memcpy must not be given.
  if (n) std::memcpy(out.data(), buffer_->data() + byteOffset_ + position_, n * sizeof(T));
  if (sizeof(T) > 1 && order(e) != kHostEndianness) {
    // Swaps the copy, so the stream's own bytes keep their order, unlike in mapArray.
    for (T& v : out) v = byteSwap(v);
  }
  position_ += n * sizeof(T);
  return out;
}

std::span<std::int8_t> DataStream::mapInt8Array(std::optional<std::size_t> count) {
  // Single bytes have no order to swap, so a plain span onto the buffer is enough; writing through
  // it changes the stream.
  const std::size_t n = elementCount(count, 1);
  auto* bytes = reinterpret_cast<std::int8_t*>(buffer_->data() + byteOffset_ + position_);
  position_ += n;
  return {bytes, n};
}
std::span<std::uint8_t> DataStream::mapUint8Array(std::optional<std::size_t> count) {
  const std::size_t n = elementCount(count, 1);
  auto* bytes = buffer_->data() + byteOffset_ + position_;
  position_ += n;
  return {bytes, n};
}
MappedArray<std::int16_t> DataStream::mapInt16Array(std::optional<std::size_t> c, std::optional<Endianness> e) {
  return mapArray<std::int16_t>(c, e);
}
MappedArray<std::uint16_t> DataStream::mapUint16Array(std::optional<std::size_t> c, std::optional<Endianness> e) {
  return mapArray<std::uint16_t>(c, e);
}
MappedArray<std::int32_t> DataStream::mapInt32Array(std::optional<std::size_t> c, std::optional<Endianness> e) {
  return mapArray<std::int32_t>(c, e);
}
MappedArray<std::uint32_t> DataStream::mapUint32Array(std::optional<std::size_t> c, std::optional<Endianness> e) {
  return mapArray<std::uint32_t>(c, e);
}
MappedArray<float> DataStream::mapFloat32Array(std::optional<std::size_t> c, std::optional<Endianness> e) {
  return mapArray<float>(c, e);
}
MappedArray<double> DataStream::mapFloat64Array(std::optional<std::size_t> c, std::optional<Endianness> e) {
  return mapArray<double>(c, e);
}

std::vector<std::int8_t> DataStream::readInt8Array(std::optional<std::size_t> c) {
  return readArray<std::int8_t>(c, {});
}
std::vector<std::uint8_t> DataStream::readUint8Array(std::optional<std::size_t> c) {
  return readArray<std::uint8_t>(c, {});
}
std::vector<std::int16_t> DataStream::readInt16Array(std::optional<std::size_t> c, std::optional<Endianness> e) {
  return readArray<std::int16_t>(c, e);
}
std::vector<std::uint16_t> DataStream::readUint16Array(std::optional<std::size_t> c, std::optional<Endianness> e) {
  return readArray<std::uint16_t>(c, e);
}
std::vector<std::int32_t> DataStream::readInt32Array(std::optional<std::size_t> c, std::optional<Endianness> e) {
  return readArray<std::int32_t>(c, e);
}
std::vector<std::uint32_t> DataStream::readUint32Array(std::optional<std::size_t> c, std::optional<Endianness> e) {
  return readArray<std::uint32_t>(c, e);
}
std::vector<float> DataStream::readFloat32Array(std::optional<std::size_t> c, std::optional<Endianness> e) {
  return readArray<float>(c, e);
}
std::vector<double> DataStream::readFloat64Array(std::optional<std::size_t> c, std::optional<Endianness> e) {
  return readArray<double>(c, e);
}

void DataStream::writeUint8Array(std::span<const std::uint8_t> bytes) {
  // Returning early keeps a null pointer from an empty span away from memcpy.
  if (bytes.empty()) return;
  // Room for the whole block is requested at once, so the stream grows at most once, and on
  // overflow nothing is written.
  std::memcpy(writePointer(bytes.size()), bytes.data(), bytes.size());
  position_ += bytes.size();
}

std::string DataStream::readString(std::optional<std::size_t> length, std::string_view encoding) {
  // Parsed before any byte is taken, so an unsupported encoding throws with position_ unchanged.
  const TextEncoding enc = parseEncoding(encoding);
  const std::size_t n = length.value_or(byteLength_ - position_);
  const std::uint8_t* p = readPointer(n);
  position_ += n;
  const std::span<const std::uint8_t> bytes(p, n);
  return enc == TextEncoding::Latin1 ? latin1ToUtf8(bytes) : decodeUtf8(bytes);
}

void DataStream::writeString(std::string_view text, std::string_view encoding, std::optional<std::size_t> length) {
  // Writing has one encoder besides "ASCII": any other encoding writes UTF-8.
  const std::u16string units = utf8ToUtf16(text);
  if (!isAsciiEncoding(encoding)) {
    // Here length limits UTF-16 units, not encoded bytes, and short text is not padded, so the
    // number of bytes written can differ from length.
    const std::size_t n = std::min(units.size(), length.value_or(units.size()));
    const std::string encoded = encodeUtf8(utf16ToUtf8(std::u16string_view(units).substr(0, n)));
    writeUint8Array({reinterpret_cast<const std::uint8_t*>(encoded.data()), encoded.size()});
    return;
  }
  // In ASCII mode length is the exact field size: "abc" with length 5 writes 97, 98, 99, 0, 0, and
  // longer text is cut. Units above 255 keep their low 8 bits.
  const std::size_t total = length.value_or(units.size());
  std::vector<std::uint8_t> out(total, 0);
  for (std::size_t i = 0; i < total && i < units.size(); ++i) out[i] = static_cast<std::uint8_t>(units[i] & 0xFF);
  writeUint8Array(out);
}

std::string DataStream::readCString(std::optional<std::size_t> length) {
  const std::size_t field = length.value_or(byteLength_ - position_);
  const std::uint8_t* p = readPointer(field);
  // Without a zero byte the search ends at p + field, and the whole field is the text.
  const std::uint8_t* end = std::find(p, p + field, std::uint8_t{0});
  const std::size_t textLength = static_cast<std::size_t>(end - p);
  // A given length is a fixed field and is skipped whole; otherwise the position stops just after
  // the terminator, if there is one. For "ab" and a zero in an 8-byte field that is 8 bytes
  // against 3.
  if (length) {
    position_ += field;
  } else {
    position_ += textLength + (textLength < field ? 1 : 0);
  }
  return latin1ToUtf8({p, textLength});
}

void DataStream::writeCString(std::string_view text) {
  const std::u16string units = utf8ToUtf16(text);
  // The extra element stays zero and becomes the terminator that readCString looks for.
  std::vector<std::uint8_t> out(units.size() + 1, 0);
  for (std::size_t i = 0; i < units.size(); ++i) out[i] = static_cast<std::uint8_t>(units[i] & 0xFF);
  writeUint8Array(out);
}

std::string DataStream::readUCS2String(std::optional<std::size_t> count, std::optional<Endianness> e) {
  // The count is in 16-bit units, not bytes; without one, an odd last byte is left unread.
  const std::vector<std::uint16_t> units = readUint16Array(count, e);
  return utf16ToUtf8(std::u16string(units.begin(), units.end()));
}

void DataStream::writeUCS2String(std::string_view text, std::optional<Endianness> e, std::optional<std::size_t> count) {
  const std::u16string units = utf8ToUtf16(text);
  const std::size_t total = count.value_or(units.size());
  // A count larger than the text pads with zero units, and a smaller one cuts it.
  for (std::size_t i = 0; i < total; ++i) writeUint16(i < units.size() ? units[i] : 0, e);
}

std::string DataStream::readUtf8WithLen() {
  // Kept so that a payload shorter than its prefix puts the position back before the prefix, not
  // between the two.
  const std::size_t start = position_;
  const std::uint16_t length = readUint16();
  if (length > byteLength_ - position_) {
    position_ = start;
    throw DataStreamReadError();
  }
  const std::span<const std::uint8_t> bytes(readPointer(length), length);
  position_ += length;
  return decodeUtf8(bytes);
}

void DataStream::writeUtf8WithLen(std::string_view text) {
  const std::string encoded = encodeUtf8(text);
  // The prefix is 16 bits wide and counts encoded bytes, not characters. Checking first means text
  // that is too long throws before anything is written.
  if (encoded.size() > 0xFFFF) throw std::length_error("writeUtf8WithLen: text longer than 65535 bytes");
  writeUint16(static_cast<std::uint16_t>(encoded.size()));
  writeUint8Array({reinterpret_cast<const std::uint8_t*>(encoded.data()), encoded.size()});
}

}  // namespace kestrum::data
