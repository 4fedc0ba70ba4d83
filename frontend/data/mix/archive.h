#pragma once
// The archive interface shared by every kind the virtual file system mounts:
// MIX archives (which hold only name hashes and so cannot list themselves),
// in-memory archives of loose files, and IDX/BAG sound banks.
//
// Names handed to an archive are already normalised game paths (see
// base/game_path.h); archives compare them ignoring letter case. A file
// opened from an archive is a window into bytes the archive already holds,
// never a copy, except where the archive has to synthesise the file (a WAV
// header in front of a sound's samples).
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/streams/byte_source.h"
#include "data/streams/virtual_file.h"

namespace kestrum::data {

// What an archive answers to, so that the virtual file system can index its
// names once at mount instead of asking every archive for every name.
struct ArchiveIndexKeys {
  // The archive holds a file for every name whose MIX hash (hashFilename) is
  // one of these, and for no other name.
  std::vector<std::uint32_t> hashes;
  // The archive holds a file for every name whose lookup key (gamePathKey) is
  // one of these, and for no other name.
  std::vector<std::string> names;
};

// Bytes that are not an archive of the expected kind (bad header, index out of
// the file); callers log it and leave the archive unmounted.
class InvalidArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Archive {
 public:
  virtual ~Archive() = default;

  virtual bool containsFile(std::string_view name) const = 0;
  // FileNotFoundError when the archive has no such file.
  virtual VirtualFile openFile(std::string_view name) const = 0;

  // The same lookups with the name's MIX hash (hashFilename) computed by the
  // caller: the virtual file system asks every mounted archive for one name,
  // and hashes it once for all of them.
  virtual bool containsFileHashed(std::string_view name, std::uint32_t) const { return containsFile(name); }
  virtual VirtualFile openFileHashed(std::string_view name, std::uint32_t) const { return openFile(name); }

  // A file as a range of bytes still outside the engine's memory, for an
  // archive that keeps its bytes there (a nested archive is then mounted
  // without reading it); nullptr when the archive holds its bytes itself,
  // and openFileHashed gives a window. FileNotFoundError when absent.
  virtual std::shared_ptr<const ByteSource> openSourceHashed(std::string_view, std::uint32_t) const { return nullptr; }

  // The keys of every file the archive holds; nothing for an archive that
  // cannot tell, which is then asked for every name. The set of files must not
  // change while the archive is mounted (unmount and mount it again instead).
  virtual std::optional<ArchiveIndexKeys> indexKeys() const { return std::nullopt; }

  // Archives that know their names list them; MIX archives cannot.
  virtual bool canListFiles() const { return false; }
  virtual std::vector<std::string> listFiles() const { return {}; }
};

}  // namespace kestrum::data
