#pragma once
// MixFile: the game's MIX archive (all integers little-endian).
//
//   [flags u32]              newer layouts only (see detection below)
//   count u16, body size u32 (the size is read and ignored)
//   count x {hash u32, offset u32, length u32}
//   body                     entry bytes at dataStart + offset
//
// Layout detection reads the first 32-bit word: if it has no bits other than
// Checksum (0x00010000) and Encrypted (0x00020000), the archive has the newer
// layout (with Encrypted, an 80-byte key block at offset 4 and the count,
// size and index enciphered with Blowfish from offset 84); any other bit means
// the older layout with the count at offset 0.
//
// The archive is parsed for its index only, at construction. Over bytes in
// memory, entries are windows into them; over a ByteSource (the page's
// buffers), only the header is read at construction and an entry's range is
// read when the entry is opened. An entry whose range passes the end of the
// archive fails when it is opened, not when the index is read. A truncated
// index keeps the entries that were complete. When two entries share a hash
// the later one wins.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/mix/archive.h"

namespace kestrum::data {

struct MixHeaderFlags {
  static constexpr std::uint32_t Checksum = 0x00010000;
  static constexpr std::uint32_t Encrypted = 0x00020000;
};

enum class MixLayout { Old, Plain, Encrypted };

std::string_view mixLayoutName(MixLayout layout);  // "old", "plain", "encrypted"

struct MixEntry {
  std::uint32_t hash = 0;
  std::uint32_t offset = 0;  // from dataStart
  std::uint32_t length = 0;
};

class MixFile : public Archive {
 public:
  // Parses the header of `file`, whose bytes the archive then shares.
  // InvalidArchiveError when the header cannot be read.
  explicit MixFile(VirtualFile file);
  // Reads the header of `source` now and entries when they are opened.
  MixFile(std::shared_ptr<const ByteSource> source, std::string name);

  bool containsFile(std::string_view name) const override;
  // FileNotFoundError "File "<name>" not found".
  VirtualFile openFile(std::string_view name) const override;

  bool containsFileHashed(std::string_view, std::uint32_t hash) const override { return containsHash(hash); }
  VirtualFile openFileHashed(std::string_view name, std::uint32_t hash) const override;
  std::shared_ptr<const ByteSource> openSourceHashed(std::string_view name, std::uint32_t hash) const override;

  std::optional<ArchiveIndexKeys> indexKeys() const override;

  bool containsHash(std::uint32_t hash) const;
  // FileNotFoundError "Hash 0x<hash in lower-case hex> not found"; the result carries `name`.
  VirtualFile openFileByHash(std::uint32_t hash, std::string_view name) const;

  MixLayout layout() const { return layout_; }
  std::uint32_t flags() const { return flags_; }
  std::uint64_t dataStart() const { return dataStart_; }
  std::uint16_t declaredCount() const { return declaredCount_; }
  // The index as stored, duplicates included.
  const std::vector<MixEntry>& entries() const { return entries_; }
  // The index ended before the declared count of entries.
  bool indexTruncated() const { return entries_.size() < declaredCount_; }
  const MixEntry* findEntry(std::uint32_t hash) const;
  // The archive's bytes in memory (over a ByteSource: only its header).
  const VirtualFile& file() const { return file_; }
  bool ranged() const { return source_ != nullptr; }

 private:
  void parse();
  void parseIndex(std::span<const std::uint8_t> header, std::size_t indexOffset);
  VirtualFile openEntry(const MixEntry& entry, std::string_view name) const;
  std::uint64_t checkedStart(const MixEntry& entry, std::string_view name) const;
  std::uint64_t byteSize() const { return source_ ? source_->size() : file_.getBytes().size(); }

  VirtualFile file_;
  std::shared_ptr<const ByteSource> source_;  // set when entries are read by range
  MixLayout layout_ = MixLayout::Old;
  std::uint32_t flags_ = 0;
  std::uint16_t declaredCount_ = 0;
  std::uint64_t dataStart_ = 0;
  std::vector<MixEntry> entries_;
  std::unordered_map<std::uint32_t, std::size_t> byHash_;
};

}  // namespace kestrum::data
