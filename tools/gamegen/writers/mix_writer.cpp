/*
 * Packs entries into a MIX archive held in memory. writeMix gives every entry an offset in the
 * order received, sorts the index and builds the header from it. It then writes the header as the
 * layout asks, enciphered if need be, and appends the bodies in the order received. Offsets count
 * from the start of the body, so neither the sorting nor the size of the header changes them.
 */
#include "gamegen/writers/mix_writer.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "data/mix/blowfish.h"
#include "data/mix/mix_key.h"
#include "data/streams/hash_filename.h"

namespace kestrum::gamegen {
namespace {

// The private exponent matching the game's public MIX key (base64 of a DER INTEGER).
constexpr std::string_view kMixPrivateExponentBase64 = "AigKVje8mROcR8QixnxUEF5b29Curkq01DNDWCdOG99XBqH79OaCiTCB";

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

struct IndexEntry {
  std::uint32_t hash, offset, length;
};

// Stretches the seed into a key with xorshift steps, taking the top byte of each state. A state of
// zero would stay zero for good, so seed 0 is replaced by a constant. One seed gives one key,
// which the key block cache relies on.
std::vector<std::uint8_t> blowfishKeyFromSeed(std::uint32_t seed) {
  std::vector<std::uint8_t> key(data::kMixBlowfishKeySize);
  std::uint32_t x = seed ? seed : 0x9E3779B9u;
  for (auto& b : key) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = std::uint8_t(x >> 24);
  }
  return key;
}

}  // namespace

std::vector<std::uint8_t> makeMixKeyBlock(const std::vector<std::uint8_t>& blowfishKey) {
  if (blowfishKey.size() != data::kMixBlowfishKeySize) throw std::invalid_argument("MIX Blowfish key must be 56 bytes");
  static const data::BigUint privateExponent = data::decodeDerIntegerBase64(kMixPrivateExponentBase64);
  const auto& modulus = data::mixPublicModulus();
  const std::size_t pieceSize = data::rsaPieceSize(modulus);
  // One byte less than an enciphered piece, which keeps the number below the modulus.
  const std::size_t kept = pieceSize - 1;
  const std::size_t pieces = data::kMixKeyBlockSize / pieceSize;
  // The plain text is the key padded with zeros to fill every piece; each
  // piece is below the modulus, so the public step gives it back exactly.
  std::vector<std::uint8_t> plain(blowfishKey);
  plain.resize(pieces * kept, 0);
  std::vector<std::uint8_t> block;
  for (std::size_t i = 0; i < pieces; ++i) {
    auto piece = data::BigUint::fromLittleEndian(std::span<const std::uint8_t>(plain).subspan(i * kept, kept));
    // Written at full piece width, leading zeros included, so that each piece starts at a fixed
    // place.
    auto cipher = data::BigUint::powMod(piece, privateExponent, modulus).toLittleEndian(pieceSize);
    block.insert(block.end(), cipher.begin(), cipher.end());
  }
  block.resize(data::kMixKeyBlockSize, 0);
  return block;
}

std::vector<std::uint8_t> writeMix(const std::vector<MixWriterEntry>& entries, const MixWriterOptions& options) {
  if (entries.size() > 0xFFFF) throw std::invalid_argument("A MIX archive holds at most 65535 entries");
  std::vector<IndexEntry> index;
  // Summed in 64 bits so that the size check below sees the true total; the offsets are narrowed
  // before it, but the exception keeps wrapped ones from being written.
  std::uint64_t bodySize = 0;
  for (const auto& entry : entries) {
    std::uint32_t hash = entry.hash ? *entry.hash : data::hashFilename(entry.name);
    index.push_back({hash, std::uint32_t(bodySize), std::uint32_t(entry.bytes.size())});
    bodySize += entry.bytes.size();
  }
  if (bodySize > 0xFFFFFFFFu) throw std::invalid_argument("A MIX body is at most 4 GiB");
  if (!options.keepIndexOrder)
    std::stable_sort(index.begin(), index.end(), [](const IndexEntry& a, const IndexEntry& b) {
      return std::int32_t(a.hash) < std::int32_t(b.hash);
    });

  std::vector<std::uint8_t> header;
  put16(header, std::uint16_t(entries.size()));
  put32(header, std::uint32_t(bodySize));
  for (const auto& e : index) {
    put32(header, e.hash);
    put32(header, e.offset);
    put32(header, e.length);
  }

  std::vector<std::uint8_t> out;
  out.reserve(header.size() + 92 + bodySize + 20);
  // The old layout has no flags word to announce a digest, so the option has no effect there.
  const bool hasDigest = options.checksum && options.layout != MixWriterLayout::Old;
  switch (options.layout) {
    case MixWriterLayout::Old:
      out = std::move(header);
      break;
    case MixWriterLayout::Plain:
      put32(out, hasDigest ? kMixFlagChecksum : 0);
      out.insert(out.end(), header.begin(), header.end());
      break;
    case MixWriterLayout::Encrypted: {
      put32(out, kMixFlagEncrypted | (hasDigest ? kMixFlagChecksum : 0));
      auto key = blowfishKeyFromSeed(options.keySeed);
      // The private-key step is slow with the simple big-number code; every
      // archive made with one seed shares its key block.
      static std::map<std::uint32_t, std::vector<std::uint8_t>> keyBlocks;
      auto cached = keyBlocks.find(options.keySeed);
      if (cached == keyBlocks.end()) cached = keyBlocks.emplace(options.keySeed, makeMixKeyBlock(key)).first;
      const auto& keyBlock = cached->second;
      out.insert(out.end(), keyBlock.begin(), keyBlock.end());
      // Blowfish works on blocks of eight bytes, so the header is padded with zeros: one entry
      // makes 6 + 12 = 18 bytes, padded to 24. The body starts after the padding.
      header.resize((header.size() + 7) / 8 * 8, 0);
      data::Blowfish(key).encipher(header);
      out.insert(out.end(), header.begin(), header.end());
      break;
    }
  }
  // Must follow the order of the first loop, which set the offsets.
  for (const auto& entry : entries) out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
  // The engine never checks the digest; it is here so that readers see the
  // archive exactly as long as a checksummed one.
  if (hasDigest) out.insert(out.end(), 20, 0xA5);
  return out;
}

}  // namespace kestrum::gamegen
