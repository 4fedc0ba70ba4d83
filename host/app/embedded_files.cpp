/*
 * Finds a path in a sorted entry table and decompresses its window of one brotli blob anew on each
 * read. The table holds only a view of the entries and a pointer to the blob, so both must outlive
 * it.
 */
#include "host/app/embedded_files.h"

#include <brotli/decode.h>

#include <algorithm>

namespace kestrum::host {

EmbeddedFileTable::EmbeddedFileTable(std::span<const EmbeddedEntry> entries, const unsigned char* blob)
    : entries_(entries), blob_(blob) {}

const EmbeddedEntry* EmbeddedFileTable::find(std::string_view path) const {
  const auto it =
      std::lower_bound(entries_.begin(), entries_.end(), path,
                       [](const EmbeddedEntry& e, std::string_view p) { return std::string_view(e.path) < p; });
  // lower_bound stops at the first path not less than the wanted one, so a miss can land on a
  // neighbour: "/b" among "/a" and "/c" finds "/c".
  if (it == entries_.end() || std::string_view(it->path) != path) return nullptr;
  return &*it;
}

bool EmbeddedFileTable::contains(std::string_view path) const { return find(path) != nullptr; }

std::optional<std::string> EmbeddedFileTable::read(std::string_view path) const {
  const EmbeddedEntry* entry = find(path);
  if (!entry) return std::nullopt;
  std::string out(entry->size, '\0');
  // Goes in as the room in `out` and comes back as the bytes written.
  std::size_t decodedSize = out.size();
  const auto result = BrotliDecoderDecompress(entry->compressedSize, blob_ + entry->offset, &decodedSize,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  // The table is made by our own generator at build time; a mismatch means a
  // broken build, not bad input.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decodedSize != entry->size) return std::nullopt;
  return out;
}

}  // namespace kestrum::host
