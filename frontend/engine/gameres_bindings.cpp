// Bindings the game-resource import and the boot's loading step use: reading
// entries out of a MIX archive the page holds in memory, and CRC-32 over a
// file the page reads in chunks (the start-up mount with the engine's own
// files is in page_storage_bindings.cpp).
//
// Bytes cross as Uint8Array, copied once into the heap with one `set` (an
// element-by-element conversion costs seconds on an archive of a few hundred
// MB). Results that the page keeps are copies: a view over the heap goes stale
// when the heap grows.
//
//   readMixEntries(archive: Uint8Array, names: string[])
//       -> [Uint8Array | null, ...] one per name, null when the archive has no
//       such entry; InvalidArchiveError when the bytes are not a MIX archive.
//   crc32Continue(crc: number, chunk: Uint8Array) -> number
//       the CRC-32 of everything fed so far; start with 0.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/hash/crc32.h"
#include "data/mix/mix_file.h"
#include "data/streams/virtual_file.h"
#include "engine/door.h"

namespace {

using emscripten::val;
using kestrum::data::ByteBuffer;
using kestrum::data::MixFile;
using kestrum::data::VirtualFile;

ByteBuffer bytesFrom(const val& array) {
  ByteBuffer bytes(array["length"].as<std::size_t>());
  if (!bytes.empty()) val(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<void>("set", array);
  return bytes;
}

val copyOut(std::span<const std::uint8_t> bytes) {
  val out = val::global("Uint8Array").new_(bytes.size());
  if (!bytes.empty()) out.call<void>("set", val(emscripten::typed_memory_view(bytes.size(), bytes.data())));
  return out;
}

val readMixEntries(val archive, val names) {
  return kestrum::door::guard([&] {
    const MixFile mix(VirtualFile::fromBytes(bytesFrom(archive), "archive.mix"));
    val out = val::array();
    const auto count = names["length"].as<unsigned>();
    for (unsigned i = 0; i < count; ++i) {
      const auto name = names[i].as<std::string>();
      if (!mix.containsFile(name)) {
        out.call<void>("push", val::null());
        continue;
      }
      out.call<void>("push", copyOut(mix.openFile(name).getBytes()));
    }
    return out;
  });
}

val crc32Continue(double crc, val chunk) {
  return kestrum::door::guard([&] {
    const auto previous = static_cast<std::uint32_t>(static_cast<std::uint64_t>(crc) & 0xFFFFFFFFu);
    const auto bytes = bytesFrom(chunk);
    return val(static_cast<double>(~kestrum::Crc32::update(~previous, bytes)));
  });
}

}  // namespace

EMSCRIPTEN_BINDINGS(kestrum_gameres) {
  emscripten::function("readMixEntries", &readMixEntries);
  emscripten::function("crc32Continue", &crc32Continue);
}
