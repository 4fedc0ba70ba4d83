/*
 * Recovers the Blowfish key that MixFile needs before it can read an enciphered header.
 * recoverMixBlowfishKey() runs the key block through rsaTransformPieces() with the public exponent
 * and the modulus, which is decoded from base64 DER on first use and then kept.
 */
#include "data/mix/mix_key.h"

#include <stdexcept>

#include "data/streams/binary_string.h"

namespace kestrum::data {

BigUint decodeDerIntegerBase64(std::string_view base64) {
  std::vector<std::uint8_t> der = base64ToBytes(base64);
  if (der.size() < 2 || der[0] != 0x02) throw std::invalid_argument("Key is not a DER INTEGER");
  std::size_t length = der[1];
  std::size_t pos = 2;
  // Long form: the low seven bits say how many length bytes follow, so 82 01 00 means 256. The
  // check above the loop also keeps pos within der, so the later subtraction cannot wrap.
  if (length & 0x80) {
    std::size_t lengthBytes = length & 0x7F;
    if (lengthBytes == 0 || lengthBytes > 4 || der.size() < 2 + lengthBytes)
      throw std::invalid_argument("Key has a bad DER length");
    length = 0;
    for (std::size_t i = 0; i < lengthBytes; ++i) length = (length << 8) | der[pos++];
  }
  if (der.size() - pos < length) throw std::invalid_argument("Key is shorter than its DER length");
  return BigUint::fromBigEndian(std::span<const std::uint8_t>(der).subspan(pos, length));
}

const BigUint& mixPublicModulus() {
  static const BigUint modulus = decodeDerIntegerBase64(kMixPublicModulusBase64);
  return modulus;
}

// For a 320-bit modulus b is 319, giving 318 / 8 + 1 = 40 bytes per piece, of which 39 are kept.
std::size_t rsaPieceSize(const BigUint& modulus) {
  std::size_t b = modulus.bitLength() - 1;
  return (b - 1) / 8 + 1;
}

std::vector<std::uint8_t> rsaTransformPieces(std::span<const std::uint8_t> input, const BigUint& exponent,
                                             const BigUint& modulus) {
  const std::size_t pieceSize = rsaPieceSize(modulus);
  const std::size_t kept = pieceSize - 1;
  std::vector<std::uint8_t> out;
  // A trailing partial piece is ignored.
  for (std::size_t offset = 0; offset + pieceSize <= input.size(); offset += pieceSize) {
    BigUint piece = BigUint::fromLittleEndian(input.subspan(offset, pieceSize));
    auto bytes = BigUint::powMod(piece, exponent, modulus).toLittleEndian(kept);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

std::vector<std::uint8_t> recoverMixBlowfishKey(std::span<const std::uint8_t> keyBlock) {
  static const BigUint exponent = BigUint::fromLittleEndian(std::vector<std::uint8_t>{
      std::uint8_t(kMixPublicExponent), std::uint8_t(kMixPublicExponent >> 8), std::uint8_t(kMixPublicExponent >> 16)});
  auto plain = rsaTransformPieces(keyBlock.first(kMixKeyBlockSize), exponent, mixPublicModulus());
  if (plain.size() < kMixBlowfishKeySize) throw std::runtime_error("Key block too short for a Blowfish key");
  // Two 40-byte pieces yield 78 bytes, of which the first 56 are the key.
  plain.resize(kMixBlowfishKeySize);
  return plain;
}

}  // namespace kestrum::data
