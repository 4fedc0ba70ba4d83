#pragma once
// Recovery of the Blowfish key of an enciphered MIX header.
//
// The 80-byte key block at offset 4 is RSA-transformed with the game's public
// key: a 40-byte modulus (stored as base64 of a DER INTEGER) and exponent
// 65537. With b = bit length of the modulus - 1 and s = floor((b - 1) / 8),
// the block is cut into pieces of s + 1 bytes; each piece, read little-endian,
// is raised to the exponent modulo the modulus, and the low s bytes of each
// result (little-endian) are concatenated. The first 56 bytes are the key.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "data/mix/big_uint.h"

namespace kestrum::data {

inline constexpr std::string_view kMixPublicModulusBase64 = "AihRvNoIbTn85FZRYNZRcT+i6KpU+maCsEqr3Q5q+LDB5tH7Tz2qQ38V";
inline constexpr std::uint32_t kMixPublicExponent = 65537;
inline constexpr std::size_t kMixKeyBlockSize = 80;
inline constexpr std::size_t kMixBlowfishKeySize = 56;

// The magnitude of a DER INTEGER (tag 2, short or long length form) given as base64.
BigUint decodeDerIntegerBase64(std::string_view base64);

const BigUint& mixPublicModulus();

// Bytes per piece of the key block (s + 1) and kept per piece (s) for a modulus.
std::size_t rsaPieceSize(const BigUint& modulus);

// The RSA step over whole pieces of `input`, as described above.
std::vector<std::uint8_t> rsaTransformPieces(std::span<const std::uint8_t> input, const BigUint& exponent,
                                             const BigUint& modulus);

// The 56-byte Blowfish key of an enciphered header from its 80-byte key block.
std::vector<std::uint8_t> recoverMixBlowfishKey(std::span<const std::uint8_t> keyBlock);

}  // namespace kestrum::data
