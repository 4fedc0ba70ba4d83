#pragma once
// A small unsigned big integer, just enough for the RSA step of enciphered MIX
// headers: a 320-bit modulus, raised to 65537 twice per archive. Limbs are
// 32-bit, least significant first; the value never carries leading zero limbs.
#include <cstdint>
#include <span>
#include <vector>

namespace kestrum::data {

class BigUint {
 public:
  BigUint() = default;

  static BigUint fromLittleEndian(std::span<const std::uint8_t> bytes);
  static BigUint fromBigEndian(std::span<const std::uint8_t> bytes);

  // The low `width` bytes, least significant first (zero-extended).
  std::vector<std::uint8_t> toLittleEndian(std::size_t width) const;

  bool isZero() const { return limbs_.empty(); }
  std::size_t bitLength() const;
  bool testBit(std::size_t bit) const;

  friend int compare(const BigUint& a, const BigUint& b);
  friend bool operator==(const BigUint& a, const BigUint& b) { return a.limbs_ == b.limbs_; }

  // (base ^ exponent) mod modulus; the modulus must not be zero.
  static BigUint powMod(const BigUint& base, const BigUint& exponent, const BigUint& modulus);
  static BigUint mulMod(const BigUint& a, const BigUint& b, const BigUint& modulus);
  static BigUint mod(const BigUint& a, const BigUint& modulus);

 private:
  void trim();
  void shiftLeftOne();
  void subtract(const BigUint& b);  // requires *this >= b
  void add(const BigUint& b);

  std::vector<std::uint32_t> limbs_;
};

}  // namespace kestrum::data
