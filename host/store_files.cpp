/*
 * Takes a request from encoded path to open file in separate steps. The path is first cut into
 * decoded segments, which the caller checks and joins again; the caller also resolves the root
 * folder. The last step resolves the joined path, tests it against that root and moves the opened
 * descriptor into the response.
 */
#include "host/store_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "host/fs_util.h"
#include "host/percent.h"
#include "host/text.h"

namespace kestrum::host {
namespace fs = std::filesystem;

namespace {

// With O_NOFOLLOW, open reports ELOOP when the last component is a link; ENOTDIR means a parent is
// not a directory. Both count as a missing file.
bool isNotFoundError(int error) { return error == ENOENT || error == ENOTDIR || error == ELOOP; }

}  // namespace

std::optional<std::vector<std::string>> decode_resource_path(std::string_view uriPath) {
  // The cut comes before decoding, so an encoded "%3F" stays part of a file name instead of
  // starting a query.
  if (const auto cut = uriPath.find_first_of("?#"); cut != std::string_view::npos) uriPath = uriPath.substr(0, cut);
  while (!uriPath.empty() && uriPath.front() == '/') uriPath.remove_prefix(1);
  // Decoding comes before the split, so "a%2Fb" gives two segments and no segment can hide a "/"
  // from the caller's checks.
  const std::string decoded = percent_decode(uriPath);
  if (!is_valid_utf8(decoded)) return std::nullopt;

  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= decoded.size()) {
    std::size_t end = decoded.find('/', start);
    if (end == std::string::npos) end = decoded.size();
    if (end > start) segments.push_back(decoded.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

bool is_forbidden_segment(std::string_view segment) {
  if (segment == "." || segment == "..") return true;
  // The explicit length 3 keeps the NUL in the set; built from the bare literal, the view would
  // end before it.
  return segment.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos;
}

std::optional<fs::path> canonical_folder(const fs::path& folder) {
  std::error_code error;
  fs::path resolved = fs::canonical(folder, error);
  if (error) return std::nullopt;
  return resolved;
}

// Walks both paths in step. For root "/a/store", "/a/store/x.ini" passes, while
// "/a/store-old/x.ini" fails at the second name and "/a/store" itself has nothing left over.
bool is_inside(const fs::path& root, const fs::path& path) {
  auto rootPart = root.begin();
  auto part = path.begin();
  for (; rootPart != root.end(); ++rootPart, ++part) {
    // A trailing separator of the root shows up as an empty last component.
    if (rootPart->empty() && std::next(rootPart) == root.end()) break;
    if (part == path.end() || *part != *rootPart) return false;
  }
  for (; part != path.end(); ++part) {
    if (!part->empty()) return true;
  }
  return false;
}

Response serve_store_file(const fs::path& canonicalRoot, std::string_view relativePath, std::string_view notFoundBody) {
  const auto notFound = [&] { return plain_response(404, kTextPlainUtf8, std::string(notFoundBody)); };

  std::error_code error;
  // Resolving follows links first, so a link inside the root that points elsewhere is judged by
  // its target. A missing file sets the error.
  const fs::path resolved = fs::canonical(canonicalRoot / fs::path(relativePath), error);
  if (error || !is_inside(canonicalRoot, resolved)) return notFound();

  // Look before opening: opening a pipe or a device could block or have effects.
  struct stat info {};
  if (::stat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return notFound();

  // O_NOFOLLOW and O_NONBLOCK keep a name swapped for a link or a pipe since the
  // check from reaching anything else; the descriptor is checked again below.
  UniqueFd fd(::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) {
    // Saved at once, because later calls may overwrite errno.
    const int openError = errno;
    if (isNotFoundError(openError)) return notFound();
    return plain_response(500, kTextPlainUtf8, os_error_text(openError));
  }
  // Asks the descriptor, not the name, so type and length belong to the file that was actually
  // opened.
  if (::fstat(fd.get(), &info) != 0) return plain_response(500, kTextPlainUtf8, os_error_text(errno));
  if (!S_ISREG(info.st_mode)) return notFound();
  // Non-blocking mode was wanted for the open alone; whoever streams the body gets ordinary
  // blocking reads.
  if (const int flags = ::fcntl(fd.get(), F_GETFL); flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

  Response response = plain_response(200, mime_type(resolved.native()), std::string());
  response.file = std::move(fd);
  response.fileLength = static_cast<std::uint64_t>(info.st_size);
  return response;
}

}  // namespace kestrum::host
