#pragma once
// File-system pieces shared by the game import and the mod import: the folder
// walk, the copy of one walked file, the operating system's error text and the
// clock that names generations, tokens and set-aside folders.
//
// A walk lists each folder whole before it descends (a deep tree holds one
// descriptor at a time), in the order the operating system lists it, reads
// every entry's metadata without following links, enters folders, refuses
// symbolic links and skips devices, sockets and pipes. It records what it saw
// of every regular file: its identity (device and inode) and its size.
//
// Between the walk and the copy the folder may change under us. The copy
// therefore trusts nothing the walk saw: it opens the name without following a
// link and without blocking (a pipe put in the file's place must not hang the
// import), checks on the open descriptor that it is still the same regular file
// of the same size, and copies exactly that many bytes. A file that changed in
// any of these ways fails its copy with one of the texts below; nothing outside
// the walked folder is ever read.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/expected.h"

namespace kestrum::host {

// The operating system's wording of an errno value.
std::string os_error_text(int error);

// Nanoseconds since the Unix epoch; 0 when the clock is before it.
std::uint64_t nanos_since_epoch();

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What a walk saw of one regular file.
struct WalkedFile {
  std::filesystem::path path;  // as found: the walked folder joined with the names listed
  FileIdentity identity;
};

// The caller's wording of the walk's own refusals.
struct WalkMessages {
  std::string_view entryFailure;  // a listing entry cannot be read: prefix + error text
  std::string_view linkRefused;   // prefix + the link's path
  // How a path is written into a message.
  std::function<std::string(const std::filesystem::path&)> showPath;
};

// Walks `folder` depth first and calls `onFile` for every regular file; the
// first error (the walk's or `onFile`'s) ends the walk. Messages of its own:
// "Could not read " + folder + ": " + error text when a folder cannot be
// listed, "Could not inspect " + path + ": " + error text when an entry's
// metadata cannot be read.
Expected<void> walk_folder(const std::filesystem::path& folder, const WalkMessages& messages,
                           const std::function<Expected<void>(const WalkedFile&)>& onFile);

// A copy's refusals of a source that is no longer what the walk saw.
inline constexpr std::string_view kCopySourceIsALink = "The file was replaced by a symbolic link";
inline constexpr std::string_view kCopySourceNotRegular = "The file is no longer a regular file";
inline constexpr std::string_view kCopySourceReplaced = "The file was replaced after the folder was read";
inline constexpr std::string_view kCopySourceChanged = "The file changed size while it was imported";

// Copies the walked file `from`, which must still be `size` bytes long, into
// the new file `to` (created with mode 0666 before the umask; an existing name
// or a link there fails). The kernel copies where it can. The error is the
// operating system's text or one of the refusals above.
Expected<void> copy_walked_file(const WalkedFile& from, std::uint64_t size, const std::filesystem::path& to);

}  // namespace kestrum::host
