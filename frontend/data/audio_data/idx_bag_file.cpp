/*
 * Presents a bank of raw samples as an archive of WAV files. parseIdxFile decodes the index,
 * addEntries keys its entries by normalised file name, and openFile joins the header from
 * wavLayoutFor, the entry's sample range and the zero padding. Sample ranges and ADPCM block sizes
 * are checked only when a sound is opened, so one damaged entry does not stop the bank from
 * mounting.
 */
#include "data/audio_data/idx_bag_file.h"

#include <stdexcept>

#include "base/file_errors.h"
#include "base/game_path.h"
#include "base/log.h"
#include "base/text/utf.h"

namespace kestrum::data {
namespace {

constexpr std::size_t kIdxHeaderSize = 12;
constexpr std::size_t kIdxEntrySize = 36;

// Does no size check of its own: the caller must have made sure that at + 4 bytes exist.
std::uint32_t read32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
         (std::uint32_t(b[at + 3]) << 24);
}

// A WAV header of a known size, filled field by field in place. Each field
// lands in bytes that already exist, so nothing grows while it is written and
// a field list that does not add up to the size is caught by finish().
class WavHeaderWriter {
 public:
  explicit WavHeaderWriter(std::size_t size) : bytes_(size, 0) {}

  WavHeaderWriter& tag(const char (&text)[5]) {
    // The array's fifth character is the terminating NUL and is not written. A field past the end
    // makes at() throw std::out_of_range.
    for (std::size_t i = 0; i < 4; ++i) bytes_.at(next_ + i) = std::uint8_t(text[i]);
    next_ += 4;
    return *this;
  }
  WavHeaderWriter& u16(std::uint16_t value) { return little(value, 2); }
  WavHeaderWriter& u32(std::uint32_t value) { return little(value, 4); }

  std::vector<std::uint8_t> finish() {
    // Catches a header left short; one that runs over has already thrown in at().
    if (next_ != bytes_.size()) throw std::logic_error("WAV header fields do not fill the header");
    // The buffer moves out, so finish() has to be the last call on a writer.
    return std::move(bytes_);
  }

 private:
  WavHeaderWriter& little(std::uint32_t value, std::size_t width) {
    // Low byte first: u16(0x0102) writes 02, then 01.
    for (std::size_t i = 0; i < width; ++i) bytes_.at(next_ + i) = std::uint8_t(value >> (8 * i));
    next_ += width;
    return *this;
  }

  std::vector<std::uint8_t> bytes_;
  std::size_t next_ = 0;
};

constexpr std::size_t kPcmHeaderSize = 44;
constexpr std::size_t kAdpcmHeaderSize = 60;

}  // namespace

std::vector<IdxEntry> parseIdxFile(std::span<const std::uint8_t> bytes) {
  // The min lets a file shorter than four bytes reach the error below, which quotes whatever was
  // there.
  std::string magic = latin1ToUtf8(bytes.first(std::min<std::size_t>(4, bytes.size())));
  if (bytes.size() < 4 || magic != "GABA")
    throw InvalidArchiveError("Unable to load Idx file, did not find magic id \"GABA\", found \"" + magic +
                              "\" instead");
  if (bytes.size() < kIdxHeaderSize) throw InvalidArchiveError("Idx file header is truncated");
  auto version = static_cast<std::int32_t>(read32(bytes, 4));
  if (version != 2)
    throw InvalidArchiveError("Unable to load Idx file, did not find magic number 2, found " + std::to_string(version) +
                              " instead");
  auto count = static_cast<std::int32_t>(read32(bytes, 8));
  std::vector<IdxEntry> entries;
  // The count is signed. Zero or less means an empty bank, and returning here keeps a negative
  // count from becoming a huge size_t below.
  if (count <= 0) return entries;
  // Dividing the space avoids multiplying an unchecked count, and the test comes before reserve so
  // that a damaged count cannot ask for the memory. A file of 84 bytes has room for (84 - 12) / 36
  // = 2 entries, so a count of 3 throws. Bytes after the last entry are ignored.
  if ((bytes.size() - kIdxHeaderSize) / kIdxEntrySize < std::size_t(count))
    throw InvalidArchiveError("Idx file entries are truncated");
  entries.reserve(std::size_t(count));
  for (std::size_t i = 0; i < std::size_t(count); ++i) {
    auto at = kIdxHeaderSize + i * kIdxEntrySize;
    auto nameField = bytes.subspan(at, 16);
    // A name that fills all 16 bytes has no terminator, so the field's width ends the scan too.
    std::size_t nameLength = 0;
    while (nameLength < 16 && nameField[nameLength] != 0) ++nameLength;
    entries.push_back({latin1ToUtf8(nameField.first(nameLength)), read32(bytes, at + 16), read32(bytes, at + 20),
                       read32(bytes, at + 24), read32(bytes, at + 28), read32(bytes, at + 32)});
  }
  return entries;
}

// Pcm16 is tested first and wins when both encoding bits are set.
WavLayout wavLayoutFor(const IdxEntry& entry) {
  WavLayout layout;
  std::uint16_t channels = (entry.flags & IdxFlags::Stereo) ? 2 : 1;
  auto& h = layout.header;
  if (entry.flags & IdxFlags::Pcm16) {
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 plus the samples. For 1000
    // bytes of stereo at 22050 Hz that gives 1036, with 88200 bytes per second and 4 bytes per
    // frame.
    h = WavHeaderWriter(kPcmHeaderSize)
            .tag("RIFF")
            .u32(entry.length + 36)
            .tag("WAVE")
            .tag("fmt ")
            .u32(16)
            .u16(1)
            .u16(channels)
            .u32(entry.sampleRate)
            .u32(entry.sampleRate * channels * 2)
            .u16(std::uint16_t(channels * 2))
            .u16(16)
            .tag("data")
            .u32(entry.length)
            .finish();
    return layout;
  }
  if (entry.flags & IdxFlags::ImaAdpcm) {
    // The block size goes into a 16-bit field; anything larger (or zero) is
    // a damaged index, and zero-padding to it would allocate gigabytes.
    const std::uint32_t block = entry.chunkSize;
    if (block == 0 || block > kMaxAdpcmBlockSize) {
      layout.usable = false;
      return layout;
    }
    // Rounds up to whole blocks, in 64 bits so that a length near the 32-bit limit does not wrap.
    // With 512-byte blocks, 1000 bytes take 2 blocks and 24 bytes of padding; 300 bytes take 1,
    // raised to 2, and 724 of padding.
    std::uint64_t blocks = (std::uint64_t(entry.length) + block - 1) / block;
    if (blocks < 2) blocks = 2;
    const std::uint64_t paddedSize = blocks * block;
    // 52 is the 60-byte header without its first 8 bytes. The sum is the RIFF size and has to fit
    // 32 bits.
    if (paddedSize + 52 > 0xFFFFFFFFu) {
      layout.usable = false;
      return layout;
    }
    const auto dataSize = std::uint32_t(paddedSize);
    h = WavHeaderWriter(kAdpcmHeaderSize)
            .tag("RIFF")
            .u32(52 + dataSize)
            .tag("WAVE")
            .tag("fmt ")
            .u32(20)
            .u16(17)
            .u16(channels)
            .u32(entry.sampleRate)
            .u32(11100 * channels * (entry.sampleRate / 22050))
            .u16(std::uint16_t(block))
            .u16(4)
            .u16(2)
            .u16(1017)
            .tag("fact")
            .u32(4)
            .u32(std::uint32_t(1017 * blocks))
            .tag("data")
            .u32(dataSize)
            .finish();
    // The header already declares dataSize bytes, so openFile has to append exactly this many
    // zeros.
    layout.padding = dataSize > entry.length ? dataSize - entry.length : 0;
    return layout;
  }
  layout.known = false;
  return layout;
}

AudioBagFile AudioBagFile::fromVirtualFile(VirtualFile bag, std::vector<IdxEntry> idx) {
  AudioBagFile archive(std::move(bag), nullptr);
  archive.addEntries(std::move(idx));
  return archive;
}

AudioBagFile AudioBagFile::fromSource(std::shared_ptr<const ByteSource> bag, std::vector<IdxEntry> idx) {
  AudioBagFile archive(VirtualFile::fromBytes(ByteBuffer{}, "bag"), std::move(bag));
  archive.addEntries(std::move(idx));
  return archive;
}

void AudioBagFile::addEntries(std::vector<IdxEntry> idx) {
  for (auto& entry : idx) {
    std::string fileName = entry.name + ".wav";
    std::string key;
    try {
      key = gamePathKey(fileName);
    } catch (const InvalidGamePathError&) {
      logWarning("[AudioBagFile] Ignoring sound with an unusable name \"" + entry.name + "\".");
      continue;
    }
    // The layout is built here only to report unknown flags; the entry is kept either way.
    if (!wavLayoutFor(entry).known)
      logWarning("AudioBagFile: Unknown flags " + std::to_string(entry.flags) +
                 " for WAV header generation for entry referencing offset " + std::to_string(entry.offset) + ".");
    // On equal keys the later entry replaces the earlier one. Both strings are moved from here, so
    // this has to stay the last use of entry.
    entries_.insert_or_assign(std::move(key), Stored{std::move(fileName), std::move(entry)});
  }
}

std::vector<std::string> AudioBagFile::getFileList() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  // Names come in key order, not index order, which matches the order of indexKeys.
  for (const auto& [key, stored] : entries_) names.push_back(stored.fileName);
  return names;
}

std::optional<ArchiveIndexKeys> AudioBagFile::indexKeys() const {
  ArchiveIndexKeys keys;
  keys.names.reserve(entries_.size());
  for (const auto& [key, stored] : entries_) keys.names.push_back(key);
  return keys;
}

bool AudioBagFile::containsFile(std::string_view name) const {
  try {
    return entries_.count(gamePathKey(name)) > 0;
  } catch (const InvalidGamePathError&) {
    return false;
  }
}

VirtualFile AudioBagFile::openFile(std::string_view name) const {
  // Unlike containsFile, this lets InvalidGamePathError through for an unusable name.
  auto it = entries_.find(gamePathKey(name));
  if (it == entries_.end()) throw FileNotFoundError("File \"" + std::string(name) + "\" not found in AudioBagFile");
  const IdxEntry& entry = it->second.entry;
  const auto bag = bag_.getBytes();
  const std::uint64_t bagSize = source_ ? source_->size() : bag.size();
  // Subtracting avoids a 32-bit wrap: offset 4000000000 plus length 500000000 would come out as
  // 205032704 and could pass. The first test keeps the subtraction from going below zero.
  if (entry.offset > bagSize || entry.length > bagSize - entry.offset)
    throw InvalidArchiveError("Sound \"" + it->second.fileName + "\" passes the end of the BAG file");
  WavLayout layout = wavLayoutFor(entry);
  // An unusable layout has an empty header, so without this test the samples would go out bare.
  if (!layout.usable)
    throw InvalidArchiveError("Sound \"" + it->second.fileName + "\" has an ADPCM block size of " +
                              std::to_string(entry.chunkSize) + " bytes, which a WAV file cannot describe");
  std::vector<std::uint8_t> wav;
  wav.reserve(layout.header.size() + entry.length + layout.padding);
  wav.insert(wav.end(), layout.header.begin(), layout.header.end());
  if (source_) {
    // The buffer is grown first because read fills existing bytes, right behind the header.
    wav.resize(layout.header.size() + entry.length);
    source_->read(entry.offset, std::span(wav).subspan(layout.header.size()));
  } else {
    wav.insert(wav.end(), bag.begin() + entry.offset, bag.begin() + entry.offset + entry.length);
  }
  wav.resize(wav.size() + layout.padding, 0);
  return VirtualFile::fromBytes(std::move(wav), it->second.fileName);
}

}  // namespace kestrum::data
