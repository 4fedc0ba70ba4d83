/*
 * Turns the leading bytes of a MIX archive into an index and opens its entries by name or hash.
 * Both constructors end in parse(), which picks the layout, sets dataStart_ and passes the
 * readable header to parseIndex() to fill entries_ and byHash_. Opening an entry looks up its hash
 * with findEntry(), has checkedStart() turn the stored offset into an absolute position, then
 * windows file_ or reads from source_. Whether source_ is set decides between those two and what
 * byteSize() measures.
 */
#include "data/mix/mix_file.h"

#include <algorithm>
#include <cstdio>

#include "base/file_errors.h"
#include "base/log.h"
#include "data/mix/blowfish.h"
#include "data/mix/mix_key.h"
#include "data/streams/hash_filename.h"

namespace kestrum::data {
namespace {

constexpr std::size_t kKeyBlockOffset = 4;
constexpr std::size_t kEncryptedHeaderOffset = kKeyBlockOffset + kMixKeyBlockSize;  // 84
constexpr std::size_t kEntrySize = 12;

// No bounds check here: callers compare the size first. Bytes 34 12 give 0x1234.
std::uint16_t read16(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint16_t(b[at] | (b[at + 1] << 8));
}

// Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 as a signed
// int would run into the sign bit.
std::uint32_t read32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
         (std::uint32_t(b[at + 3]) << 24);
}

// Blowfish works on 8-byte blocks, so an enciphered header fills whole blocks: one entry needs 6 +
// 12 = 18 bytes and takes up 24.
std::size_t roundUp8(std::size_t n) { return (n + 7) / 8 * 8; }

std::string hexHash(std::uint32_t hash) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", hash);
  return text;
}

}  // namespace

std::string_view mixLayoutName(MixLayout layout) {
  switch (layout) {
    case MixLayout::Old:
      return "old";
    case MixLayout::Plain:
      return "plain";
    case MixLayout::Encrypted:
      return "encrypted";
  }
  return "old";
}

MixFile::MixFile(VirtualFile file) : file_(std::move(file)) { parse(); }

namespace {

// The length is clamped to the source, so a short source gives a short buffer and parse() reports
// the truncation.
ByteBuffer prefixOf(const ByteSource& source, std::uint64_t length) {
  ByteBuffer bytes(std::size_t(std::min(length, source.size())));
  source.read(0, bytes);
  return bytes;
}

// How many leading bytes parse() reads: the whole header, index included.
std::uint64_t headerBytes(const ByteSource& source) {
  // These 92 bytes reach through the first cipher block, enough to find the count in each of the
  // three layouts.
  const ByteBuffer head = prefixOf(source, kEncryptedHeaderOffset + 8);
  if (head.size() < 4) return head.size();
  const std::uint32_t first = read32(head, 0);
  // The layout test and sizes here must stay in step with parse(); too small a result would make a
  // complete archive look truncated.
  if ((first & ~(MixHeaderFlags::Checksum | MixHeaderFlags::Encrypted)) != 0)
    return head.size() < 6 ? head.size() : 6 + kEntrySize * read16(head, 0);
  if (!(first & MixHeaderFlags::Encrypted)) return head.size() < 10 ? head.size() : 10 + kEntrySize * read16(head, 4);
  if (head.size() < kEncryptedHeaderOffset + 8) return head.size();
  Blowfish blowfish(recoverMixBlowfishKey(std::span(head).subspan(kKeyBlockOffset, kMixKeyBlockSize)));
  std::uint8_t firstBlock[8];
  std::copy_n(head.begin() + kEncryptedHeaderOffset, 8, firstBlock);
  blowfish.decipher(firstBlock);
  // With 3 entries, 6 + 36 = 42 rounds up to 48, so 84 + 48 = 132 bytes are read.
  return kEncryptedHeaderOffset + roundUp8(6 + kEntrySize * read16(firstBlock, 0));
}

}  // namespace

// file_ is declared before source_ and so is initialised first, while `source` still holds its
// pointer. Swapping the two members would dereference a moved-from pointer.
MixFile::MixFile(std::shared_ptr<const ByteSource> source, std::string name)
    : file_(VirtualFile::fromBytes(prefixOf(*source, headerBytes(*source)), name)), source_(std::move(source)) {
  parse();
}

void MixFile::parse() {
  auto bytes = file_.getBytes();
  if (bytes.size() < 4) throw InvalidArchiveError("MIX header is truncated");
  std::uint32_t first = read32(bytes, 0);
  // An old archive starts with its count, so a count of 5 sets low bits that are not flags and
  // leads here. Its index starts at 6 and its body at 6 + 60 = 66.
  if ((first & ~(MixHeaderFlags::Checksum | MixHeaderFlags::Encrypted)) != 0) {
    layout_ = MixLayout::Old;
    if (bytes.size() < 6) throw InvalidArchiveError("MIX header is truncated");
    declaredCount_ = read16(bytes, 0);
    dataStart_ = 6 + kEntrySize * declaredCount_;
    parseIndex(bytes, 6);
    return;
  }
  flags_ = first;
  if (!(first & MixHeaderFlags::Encrypted)) {
    layout_ = MixLayout::Plain;
    if (bytes.size() < 10) throw InvalidArchiveError("MIX header is truncated");
    declaredCount_ = read16(bytes, 4);
    dataStart_ = 10 + kEntrySize * declaredCount_;
    // Dropping the flags word puts the count at 0 and the index at 6, as in the old layout.
    // dataStart_ still counts from the start of the archive, hence its 10.
    parseIndex(bytes.subspan(4), 6);
    return;
  }

  layout_ = MixLayout::Encrypted;
  if (bytes.size() < kEncryptedHeaderOffset + 8) throw InvalidArchiveError("MIX header is truncated");
  Blowfish blowfish(recoverMixBlowfishKey(bytes.subspan(kKeyBlockOffset, kMixKeyBlockSize)));
  // The number of enciphered blocks depends on the count, which is itself enciphered. One block is
  // deciphered in a copy to learn it, and the full pass below starts again from the stored bytes.
  std::uint8_t firstBlock[8];
  std::copy_n(bytes.begin() + kEncryptedHeaderOffset, 8, firstBlock);
  blowfish.decipher(firstBlock);
  declaredCount_ = read16(firstBlock, 0);
  const std::size_t headerLength = 6 + kEntrySize * declaredCount_;
  const std::size_t padded = roundUp8(headerLength);
  dataStart_ = kEncryptedHeaderOffset + padded;
  // A cut-off archive deciphers the whole blocks that are there; the index
  // parse then stops at the first incomplete entry.
  std::size_t available = std::min(padded, (bytes.size() - kEncryptedHeaderOffset) / 8 * 8);
  std::vector<std::uint8_t> header(bytes.begin() + kEncryptedHeaderOffset,
                                   bytes.begin() + kEncryptedHeaderOffset + available);
  blowfish.decipher(header);
  // Cuts the block padding, 24 bytes to 18 for one entry. The min() matters for a cut-off archive:
  // growing the vector would append zero bytes that parse as entries.
  header.resize(std::min(header.size(), headerLength));
  parseIndex(header, 6);
}

// `header` must start at the count and hold at least its two bytes. The declared count is only an
// upper limit, as the loop also stops where the bytes run out.
void MixFile::parseIndex(std::span<const std::uint8_t> header, std::size_t indexOffset) {
  std::uint16_t count = read16(header, 0);
  entries_.reserve(count);
  std::size_t at = indexOffset;
  for (std::size_t n = 1; n <= count; ++n) {
    // The first comparison keeps the unsigned subtraction in the second from wrapping.
    if (header.size() < at || header.size() - at < kEntrySize) {
      logWarning("[MixFile] Truncated index at entry " + std::to_string(n) + "; stopping parse.");
      break;
    }
    MixEntry entry{read32(header, at), read32(header, at + 4), read32(header, at + 8)};
    at += kEntrySize;
    // Taken before push_back, the size is the position the new entry is about to get.
    byHash_[entry.hash] = entries_.size();
    entries_.push_back(entry);
  }
}

// The pointer leads into entries_, which is filled only during construction. Null means the hash
// is absent.
const MixEntry* MixFile::findEntry(std::uint32_t hash) const {
  auto it = byHash_.find(hash);
  return it == byHash_.end() ? nullptr : &entries_[it->second];
}

std::optional<ArchiveIndexKeys> MixFile::indexKeys() const {
  ArchiveIndexKeys keys;
  keys.hashes.reserve(entries_.size());
  for (const auto& entry : entries_) keys.hashes.push_back(entry.hash);  // duplicates are harmless
  return keys;
}

bool MixFile::containsHash(std::uint32_t hash) const { return byHash_.count(hash) > 0; }

bool MixFile::containsFile(std::string_view name) const { return containsHash(hashFilename(name)); }

// Ruling out start > size first keeps size - start from wrapping. With dataStart_ 66, offset 10
// and length 20 in a 90-byte archive, start is 76, only 14 bytes remain, and the entry is refused.
std::uint64_t MixFile::checkedStart(const MixEntry& entry, std::string_view name) const {
  const std::uint64_t start = dataStart_ + entry.offset;
  const std::uint64_t size = byteSize();
  if (start > size || entry.length > size - start)
    throw InvalidArchiveError("Entry \"" + std::string(name) + "\" passes the end of the archive (" +
                              std::to_string(start) + " + " + std::to_string(entry.length) + " > " +
                              std::to_string(size) + " bytes)");
  return start;
}

VirtualFile MixFile::openEntry(const MixEntry& entry, std::string_view name) const {
  const std::uint64_t start = checkedStart(entry, name);
  if (source_) {
    ByteBuffer bytes(entry.length);
    source_->read(start, bytes);
    return VirtualFile::fromBytes(std::move(bytes), std::string(name));
  }
  return VirtualFile::factory(file_.stream, std::string(name), std::size_t(start), std::size_t(entry.length));
}

// Null means the archive has no source to share, not that the entry is missing; a missing entry
// throws.
std::shared_ptr<const ByteSource> MixFile::openSourceHashed(std::string_view name, std::uint32_t hash) const {
  if (!source_) return nullptr;
  const MixEntry* entry = findEntry(hash);
  if (!entry) throw FileNotFoundError("File \"" + std::string(name) + "\" not found");
  return subSource(source_, checkedStart(*entry, name), entry->length);
}

VirtualFile MixFile::openFile(std::string_view name) const {
  const MixEntry* entry = findEntry(hashFilename(name));
  if (!entry) throw FileNotFoundError("File \"" + std::string(name) + "\" not found");
  return openEntry(*entry, name);
}

// The lookup uses `hash` alone; `name` only labels the result and the errors, and is not checked
// against the hash.
VirtualFile MixFile::openFileHashed(std::string_view name, std::uint32_t hash) const {
  const MixEntry* entry = findEntry(hash);
  if (!entry) throw FileNotFoundError("File \"" + std::string(name) + "\" not found");
  return openEntry(*entry, name);
}

VirtualFile MixFile::openFileByHash(std::uint32_t hash, std::string_view name) const {
  const MixEntry* entry = findEntry(hash);
  if (!entry) throw FileNotFoundError("Hash 0x" + hexHash(hash) + " not found");
  return openEntry(*entry, name);
}

}  // namespace kestrum::data
