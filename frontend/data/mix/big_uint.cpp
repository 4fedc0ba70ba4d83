#include "data/mix/big_uint.h"

#include <stdexcept>

namespace kestrum::data {

BigUint BigUint::fromLittleEndian(std::span<const std::uint8_t> bytes) {
  BigUint v;
  v.limbs_.assign((bytes.size() + 3) / 4, 0);
  for (std::size_t i = 0; i < bytes.size(); ++i) v.limbs_[i / 4] |= std::uint32_t(bytes[i]) << (8 * (i % 4));
  v.trim();
  return v;
}

BigUint BigUint::fromBigEndian(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> reversed(bytes.rbegin(), bytes.rend());
  return fromLittleEndian(reversed);
}

std::vector<std::uint8_t> BigUint::toLittleEndian(std::size_t width) const {
  std::vector<std::uint8_t> out(width, 0);
  for (std::size_t i = 0; i < width && i / 4 < limbs_.size(); ++i)
    out[i] = std::uint8_t(limbs_[i / 4] >> (8 * (i % 4)));
  return out;
}

std::size_t BigUint::bitLength() const {
  if (limbs_.empty()) return 0;
  std::uint32_t top = limbs_.back();
  std::size_t bits = 0;
  while (top) {
    ++bits;
    top >>= 1;
  }
  return (limbs_.size() - 1) * 32 + bits;
}

bool BigUint::testBit(std::size_t bit) const {
  std::size_t limb = bit / 32;
  return limb < limbs_.size() && ((limbs_[limb] >> (bit % 32)) & 1u);
}

int compare(const BigUint& a, const BigUint& b) {
  if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
  for (std::size_t i = a.limbs_.size(); i-- > 0;) {
    if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
  }
  return 0;
}

void BigUint::trim() {
  while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}

void BigUint::shiftLeftOne() {
  std::uint32_t carry = 0;
  for (auto& limb : limbs_) {
    std::uint32_t next = limb >> 31;
    limb = (limb << 1) | carry;
    carry = next;
  }
  if (carry) limbs_.push_back(carry);
}

void BigUint::subtract(const BigUint& b) {
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < limbs_.size(); ++i) {
    std::int64_t d = std::int64_t(limbs_[i]) - borrow - (i < b.limbs_.size() ? std::int64_t(b.limbs_[i]) : 0);
    borrow = d < 0 ? 1 : 0;
    limbs_[i] = std::uint32_t(d + (borrow << 32));
  }
  trim();
}

void BigUint::add(const BigUint& b) {
  if (limbs_.size() < b.limbs_.size()) limbs_.resize(b.limbs_.size(), 0);
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < limbs_.size(); ++i) {
    std::uint64_t s = std::uint64_t(limbs_[i]) + carry + (i < b.limbs_.size() ? b.limbs_[i] : 0);
    limbs_[i] = std::uint32_t(s);
    carry = s >> 32;
  }
  if (carry) limbs_.push_back(std::uint32_t(carry));
}

BigUint BigUint::mod(const BigUint& a, const BigUint& modulus) {
  if (modulus.isZero()) throw std::invalid_argument("modulus is zero");
  // Bit by bit from the top: r = 2r + bit, reduced once per step.
  BigUint r;
  for (std::size_t bit = a.bitLength(); bit-- > 0;) {
    r.shiftLeftOne();
    if (a.testBit(bit)) {
      if (r.limbs_.empty()) r.limbs_.push_back(0);
      r.limbs_[0] |= 1u;
    }
    if (compare(r, modulus) >= 0) r.subtract(modulus);
  }
  return r;
}

BigUint BigUint::mulMod(const BigUint& a, const BigUint& b, const BigUint& modulus) {
  BigUint x = mod(a, modulus), y = mod(b, modulus);
  BigUint r;
  for (std::size_t bit = x.bitLength(); bit-- > 0;) {
    r.shiftLeftOne();
    if (compare(r, modulus) >= 0) r.subtract(modulus);
    if (x.testBit(bit)) {
      r.add(y);
      if (compare(r, modulus) >= 0) r.subtract(modulus);
    }
  }
  return r;
}

BigUint BigUint::powMod(const BigUint& base, const BigUint& exponent, const BigUint& modulus) {
  BigUint result = mod(fromLittleEndian(std::vector<std::uint8_t>{1}), modulus);
  BigUint b = mod(base, modulus);
  for (std::size_t bit = exponent.bitLength(); bit-- > 0;) {
    result = mulMod(result, result, modulus);
    if (exponent.testBit(bit)) result = mulMod(result, b, modulus);
  }
  return result;
}

}  // namespace kestrum::data
