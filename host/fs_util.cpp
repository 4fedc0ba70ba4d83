/*
 * Walks a folder tree, hands its regular files to a callback, and later copies such a file through
 * descriptors that are checked after opening. walk_folder supplies a path with its device and
 * inode; the caller keeps these, adds a size it obtained itself, and gives them back to
 * copy_walked_file. Errors travel up as strings, and the copy returns bare text so that its caller
 * can put the file's name in front.
 */
#include "host/fs_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "host/response.h"

namespace kestrum::host {
namespace fs = std::filesystem;

namespace {

// Names of a folder's entries in listing order, "." and ".." left out.
Expected<std::vector<std::string>> listFolder(const fs::path& folder, const WalkMessages& messages) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return make_error("Could not read " + messages.showPath(folder) + ": " + os_error_text(errno));
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on failure, and leaves errno alone at the end.
    // Zeroing errno before the call is what tells the two apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      // Saved first because closedir may overwrite errno.
      const int error = errno;
      ::closedir(dir);
      if (error != 0) return make_error(std::string(messages.entryFailure) + os_error_text(error));
      return names;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
}

// write may take fewer bytes than it was given, so the pointer and the remaining length advance
// until nothing is left.
Expected<void> writeAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return make_error(os_error_text(errno));
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return {};
}

// Copies `size` bytes from the start of `in` to `out`: in the kernel with
// copy_file_range, or through a buffer where the file systems cannot do that.
// Ending early means the file shrank since it was checked.
Expected<void> copyBytes(int in, int out, std::uint64_t size) {
  // Upper bound of one request, 1 GiB: a 2.5 GiB file needs at least three rounds, of 1, 1 and 0.5
  // GiB.
  constexpr std::uint64_t kChunk = 1u << 30;
  off_t offset = 0;
  bool kernelCopy = true;
  std::vector<char> buffer;
  while (static_cast<std::uint64_t>(offset) < size) {
    const auto want = static_cast<std::size_t>(std::min(kChunk, size - static_cast<std::uint64_t>(offset)));
    ssize_t n;
    if (kernelCopy) {
      // This call advances offset itself and, given a null output offset, moves the file position
      // of `out`. The pread branch has to add n to offset by hand.
      n = ::copy_file_range(in, &offset, out, nullptr, want, 0);
      // The fallback is open only while nothing has been copied; the same errors after the first
      // bytes fail the copy. Once taken, it holds for the rest of this file.
      if (n < 0 && offset == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
        kernelCopy = false;
        buffer.resize(1u << 20);
        continue;
      }
    } else {
      n = ::pread(in, buffer.data(), std::min(want, buffer.size()), offset);
      if (n > 0) {
        if (auto written = writeAll(out, buffer.data(), static_cast<std::size_t>(n)); !written) return written;
        offset += n;
      }
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return make_error(os_error_text(errno));
    if (n == 0) return make_error(std::string(kCopySourceChanged));
  }
  // One byte more than the walk saw means the file grew.
  char probe;
  // An empty file skips the loop above and still gets this check.
  for (;;) {
    const ssize_t more = ::pread(in, &probe, 1, offset);
    if (more < 0 && errno == EINTR) continue;
    if (more < 0) return make_error(os_error_text(errno));
    if (more > 0) return make_error(std::string(kCopySourceChanged));
    return {};
  }
}

}  // namespace

std::string os_error_text(int error) { return std::generic_category().message(error); }

std::uint64_t nanos_since_epoch() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return nanos > 0 ? static_cast<std::uint64_t>(nanos) : 0;
}

Expected<void> walk_folder(const fs::path& folder, const WalkMessages& messages,
                           const std::function<Expected<void>(const WalkedFile&)>& onFile) {
  auto names = listFolder(folder, messages);
  if (!names) return make_error(names.error());
  for (const auto& name : names.value()) {
    const fs::path path = folder / name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      return make_error("Could not inspect " + messages.showPath(path) + ": " + os_error_text(errno));
    }
    if (S_ISDIR(info.st_mode)) {
      // The same callback goes down, and an error from below returns unchanged through each level.
      if (auto walked = walk_folder(path, messages, onFile); !walked) return walked;
      continue;
    }
    if (S_ISLNK(info.st_mode)) return make_error(std::string(messages.linkRefused) + messages.showPath(path));
    if (!S_ISREG(info.st_mode)) continue;  // devices, sockets, pipes
    if (auto taken = onFile({path, {info.st_dev, info.st_ino}}); !taken) return taken;
  }
  return {};
}

Expected<void> copy_walked_file(const WalkedFile& from, std::uint64_t size, const fs::path& to) {
  // O_NOFOLLOW covers only the last name of the path. Links among the parent folders are still
  // followed here and are left to the identity check.
  UniqueFd in(::open(from.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!in) return make_error(errno == ELOOP ? std::string(kCopySourceIsALink) : os_error_text(errno));
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return make_error(os_error_text(errno));
  if (!S_ISREG(info.st_mode)) return make_error(std::string(kCopySourceNotRegular));
  // Another inode under the same name: the file, or a folder above it, was
  // swapped since the walk; what it leads to now may lie anywhere.
  if (FileIdentity{info.st_dev, info.st_ino} != from.identity) return make_error(std::string(kCopySourceReplaced));
  if (static_cast<std::uint64_t>(info.st_size) != size) return make_error(std::string(kCopySourceChanged));

  // Created after the source passed its checks, so a refusal above leaves nothing at `to`. A
  // failure while bytes are copied leaves a partial file there, which the caller has to remove.
  UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!out) return make_error(os_error_text(errno));
  if (auto copied = copyBytes(in.get(), out.get(), size); !copied) return copied;
  // Closed by hand because close can report a delayed write error, which would otherwise go
  // unnoticed.
  if (::close(out.release()) != 0) return make_error(os_error_text(errno));
  return {};
}

}  // namespace kestrum::host
