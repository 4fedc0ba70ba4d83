#pragma once
// IDX/BAG sound banks. The IDX names each sound and says where its samples lie
// in the BAG and how they are encoded; the BAG is the samples back to back.
//
// IDX (little-endian): "GABA", version 2 (signed), entry count (signed), then
// 36-byte entries: name (16 bytes, zero-padded, Latin-1), offset, length,
// sample rate, flags (bit 0 stereo, bit 1 16-bit PCM, bit 3 IMA ADPCM), chunk
// size (the ADPCM block size). Each sound is known as "<name>.wav".
//
// AudioBagFile exposes every sound as a complete WAV file. The BAG's bytes
// are held once: a sound's WAV (a synthesised header and the sound's
// samples) is built when the sound is opened, so mounting a bank of hundreds
// of megabytes copies nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/mix/archive.h"

namespace kestrum::data {

struct IdxEntry {
  std::string name;  // as stored, without ".wav"
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  std::uint32_t sampleRate = 0;
  std::uint32_t flags = 0;
  std::uint32_t chunkSize = 0;
};

struct IdxFlags {
  static constexpr std::uint32_t Stereo = 1;
  static constexpr std::uint32_t Pcm16 = 2;
  static constexpr std::uint32_t ImaAdpcm = 8;
};

// Fails with "Unable to load Idx file, did not find magic id "GABA", found
// "<text>" instead" or "Unable to load Idx file, did not find magic number 2,
// found <n> instead"; InvalidArchiveError when the entries are cut off.
std::vector<IdxEntry> parseIdxFile(std::span<const std::uint8_t> bytes);

// The WAV header for an entry (44 bytes for PCM, 60 for IMA ADPCM, none for
// unknown flags) and the number of zero bytes that follow the samples.
struct WavLayout {
  std::vector<std::uint8_t> header;
  std::uint32_t padding = 0;
  bool known = true;   // false: flags name no encoding; the samples go out bare
  bool usable = true;  // false: an ADPCM block size no WAV header can carry (0 or above 65535)
};
inline constexpr std::uint32_t kMaxAdpcmBlockSize = 0xFFFF;
WavLayout wavLayoutFor(const IdxEntry& entry);

class AudioBagFile : public Archive {
 public:
  // Shares the BAG's bytes. Logs "AudioBagFile: Unknown flags ..." once for
  // every entry whose flags name no encoding (those files carry no header).
  static AudioBagFile fromVirtualFile(VirtualFile bag, std::vector<IdxEntry> idx);
  // The same over a BAG kept outside the engine's memory: a sound's samples
  // are read when the sound is opened.
  static AudioBagFile fromSource(std::shared_ptr<const ByteSource> bag, std::vector<IdxEntry> idx);

  std::vector<std::string> getFileList() const;
  bool containsFile(std::string_view name) const override;
  // FileNotFoundError "File "<name>" not found in AudioBagFile".
  VirtualFile openFile(std::string_view name) const override;
  std::optional<ArchiveIndexKeys> indexKeys() const override;
  bool canListFiles() const override { return true; }
  std::vector<std::string> listFiles() const override { return getFileList(); }
  std::size_t size() const { return entries_.size(); }

 private:
  AudioBagFile(VirtualFile bag, std::shared_ptr<const ByteSource> source)
      : bag_(std::move(bag)), source_(std::move(source)) {}
  void addEntries(std::vector<IdxEntry> idx);

  struct Stored {
    std::string fileName;  // "<name>.wav"
    IdxEntry entry;
  };
  VirtualFile bag_;                           // the BAG in memory, or empty with a source
  std::shared_ptr<const ByteSource> source_;  // set when samples are read by range
  std::map<std::string, Stored> entries_;     // lower-cased file name -> entry
};

}  // namespace kestrum::data
